// The part of ChildProcess that is the same on every platform; the platform's own calls are
// in platform/ChildProcessPosix.cpp and platform/ChildProcessWindows.cpp.
#include "ffglhost/ChildProcess.h"

#include "platform/ChildProcessState.h"

#include <utility>

namespace ffglhost {

// Takes over the state the platform code built; a moved-from ChildProcess holds null state, which
// the destructor and move assignment check, while Stop, Wait and ErrorText need an object that
// still holds its state.
ChildProcess::ChildProcess(std::unique_ptr<State> state) : m_state(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

// Waits for the child this object already holds before taking over the other's, so reassigning
// blocks until that child has ended and its exit code is read.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        if (m_state)
            Wait();
        m_state = std::move(other.m_state);
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    if (m_state)
        Wait();
}

// Does nothing once an exit code is known; `stopped` is set only when the platform reports the
// stop succeeded, and it makes the later Wait report -1.
void ChildProcess::Stop()
{
    if (!m_state->exitCode && platform::StopChild(m_state->handles))
        m_state->stopped = true;
}

int ChildProcess::Wait()
{
    if (!m_state->exitCode) {
        const std::optional<int> code = platform::WaitForChild(m_state->handles);
        // A child that was stopped, or whose wait gave no code, counts as -1; the code is kept, so
        // later calls return it without waiting again.
        m_state->exitCode = code && !m_state->stopped ? *code : -1;
    }
    return *m_state->exitCode;
}

std::string ChildProcess::ErrorText() const
{
    std::string text = platform::ErrorTail(m_state->handles, platform::kErrorTextLimit);
    // Trailing newlines, carriage returns and spaces are trimmed, so "failed\r\n" comes back as
    // "failed".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace ffglhost
