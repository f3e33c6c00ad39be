#include "ffglhost/ErrorStreamCapture.h"

#include "platform/StandardStreams.h"

#include <atomic>
#include <string_view>
#include <utility>

namespace ffglhost {
namespace {

using platform::kStandardErrorDescriptor;

constexpr size_t kReadBytes = 4096;

// Written through the pipe by Stop, after descriptor 2 is put back: once the reader meets
// it, everything written before has been read. Waiting for the end of the pipe instead
// would wait for ever on a plug-in that kept a copy of descriptor 2 or handed one to a
// process of its own. Control characters around it keep it out of any text.
constexpr std::string_view kEndMark = "\x1e\x1f"
                                      "ffglhost: end of captured output"
                                      "\x1f\x1e";

// How long a dying process waits for the reader to print what is left: long enough for a
// burst of lines, short enough that a reader that cannot go on (the crash was its own)
// does not hold the end up.
constexpr int kDyingPauses = 200; // of PauseBriefly, about 2 s

// The running capture, for a process that dies without unwinding: a crash, a sanitizer's
// report, exit() from inside a plug-in. Only what is safe in a signal handler is used.
std::atomic<int> g_dyingSavedDescriptor{-1};
std::atomic<int> g_dyingWriteEnd{-1};
std::atomic<bool> g_endMarkRead{false}; // and every line before it handed on

void FlushBeforeDying()
{
    const int saved = g_dyingSavedDescriptor.exchange(-1);
    if (saved < 0)
        return;
    // What comes after (a sanitizer's report of the crash) goes straight out; what came
    // before is printed by the reader up to the mark.
    platform::ReplaceDescriptor(saved, kStandardErrorDescriptor);
    if (!platform::WriteDescriptor(g_dyingWriteEnd.load(), kEndMark.data(), kEndMark.size()))
        return;
    for (int pause = 0; pause < kDyingPauses && !g_endMarkRead.load(); ++pause)
        platform::PauseBriefly();
}

} // namespace

Expected<std::unique_ptr<ErrorStreamCapture>> ErrorStreamCapture::Start()
{
    using Result = Expected<std::unique_ptr<ErrorStreamCapture>>;
    std::fflush(stderr);
    Expected<platform::PipeEnds> pipe = platform::MakePipe();
    if (!pipe)
        return Result::Failure("cannot make a pipe: " + pipe.Error());
    // Two copies of the original: one to put back, one owned by the stream written to
    // meanwhile, so that closing that stream never closes what is put back.
    const int saved = platform::DuplicateDescriptor(kStandardErrorDescriptor);
    const int forStream = saved >= 0 ? platform::DuplicateDescriptor(kStandardErrorDescriptor) : -1;
    std::FILE* original = forStream >= 0 ? platform::OpenWriteStream(forStream) : nullptr;
    if (original == nullptr || !platform::ReplaceDescriptor(pipe->writeEnd, kStandardErrorDescriptor)) {
        if (original != nullptr)
            std::fclose(original);
        else
            platform::CloseDescriptor(forStream);
        platform::CloseDescriptor(saved);
        platform::CloseDescriptor(pipe->readEnd);
        platform::CloseDescriptor(pipe->writeEnd);
        return Result::Failure("cannot lead standard error into a pipe");
    }
    const bool terminal = platform::IsTerminal(saved);
    g_endMarkRead.store(false);
    g_dyingWriteEnd.store(pipe->writeEnd);
    g_dyingSavedDescriptor.store(saved);
    platform::RunBeforeDying(&FlushBeforeDying);
    return Result::Success(std::unique_ptr<ErrorStreamCapture>(
        new ErrorStreamCapture(saved, original, terminal, pipe->readEnd, pipe->writeEnd)));
}

ErrorStreamCapture::ErrorStreamCapture(int savedDescriptor, std::FILE* original, bool originalIsTerminal, int readEnd,
                                       int writeEnd)
    : m_savedDescriptor(savedDescriptor), m_original(original), m_originalIsTerminal(originalIsTerminal),
      m_readEnd(readEnd), m_writeEnd(writeEnd)
{
}

ErrorStreamCapture::~ErrorStreamCapture()
{
    Stop();
    std::fclose(m_original);
}

void ErrorStreamCapture::ReadLines(LineHandler handler)
{
    if (m_stopped || m_reader.joinable())
        return;
    m_reader = std::thread([this, handler = std::move(handler)] { Pump(handler); });
}

void ErrorStreamCapture::Stop()
{
    if (m_stopped)
        return;
    // Without a handler the pipe is still emptied on a thread, or a full pipe would block
    // the end mark.
    ReadLines([this](const std::string& line) {
        std::fprintf(m_original, "%s\n", line.c_str());
        std::fflush(m_original);
    });
    m_stopped = true;
    platform::RunBeforeDying(nullptr);
    g_dyingSavedDescriptor.store(-1);
    std::fflush(stderr);
    platform::ReplaceDescriptor(m_savedDescriptor, kStandardErrorDescriptor);
    platform::CloseDescriptor(m_savedDescriptor);
    // Should the mark not go through, the end of the pipe ends the reader instead.
    if (!platform::WriteDescriptor(m_writeEnd, kEndMark.data(), kEndMark.size()))
        platform::CloseDescriptor(std::exchange(m_writeEnd, -1));
    m_reader.join();
    platform::CloseDescriptor(m_writeEnd);
    platform::CloseDescriptor(m_readEnd);
}

void ErrorStreamCapture::Pump(const LineHandler& handler)
{
    const auto handOn = [&handler](std::string line) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        handler(line);
    };
    std::string pending;
    char buffer[kReadBytes];
    bool ended = false;
    while (!ended) {
        const long count = platform::ReadDescriptor(m_readEnd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        pending.append(buffer, size_t(count));
        // A line break cannot be part of the mark, so lines before it are whole; the mark
        // (or the start of it) waits in what is left.
        const size_t mark = pending.find(kEndMark);
        ended = mark != std::string::npos;
        const size_t usable = ended ? mark : pending.size();
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) < usable; start = end + 1)
            handOn(pending.substr(start, end - start));
        pending = pending.substr(start, usable - start);
    }
    if (!pending.empty())
        handOn(std::move(pending));
    // Only now is everything before the mark out: a dying process may go.
    g_endMarkRead.store(true);
}

} // namespace ffglhost
