// Windows: the C runtime's POSIX-style descriptor calls. _dup2 onto descriptor 2 also points
// the process's standard error handle at the pipe, so a plug-in with a C runtime of its own
// that starts after the capture writes into it as well. Dying is caught by an
// unhandled-exception filter, SIGABRT and atexit.
#include "platform/StandardStreams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace ffglhost::platform {
namespace {

constexpr unsigned kPipeBytes = 64 * 1024;

std::atomic<void (*)()> g_beforeDying{nullptr};
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;

void RunFlush()
{
    if (void (*flush)() = g_beforeDying.exchange(nullptr))
        flush();
}

// A crash: flush, then let the filter that was there before decide.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception)
{
    RunFlush();
    return g_previousFilter != nullptr ? g_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signalNumber)
{
    RunFlush();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void OnExit()
{
    RunFlush();
}

} // namespace

Expected<PipeEnds> MakePipe()
{
    int ends[2] = {-1, -1};
    if (_pipe(ends, kPipeBytes, _O_BINARY | _O_NOINHERIT) != 0)
        return Expected<PipeEnds>::Failure(std::strerror(errno));
    return Expected<PipeEnds>::Success(PipeEnds{ends[0], ends[1]});
}

int DuplicateDescriptor(int descriptor)
{
    return _dup(descriptor);
}

bool ReplaceDescriptor(int source, int target)
{
    return _dup2(source, target) == 0;
}

long ReadDescriptor(int descriptor, void* buffer, size_t size)
{
    // A pipe whose write ends are all closed reads as its end (0), as on POSIX.
    const int count = _read(descriptor, buffer, static_cast<unsigned>(size));
    return count < 0 && errno == EPIPE ? 0 : count;
}

bool WriteDescriptor(int descriptor, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const int count = _write(descriptor, bytes, static_cast<unsigned>(size));
        if (count <= 0)
            return false;
        bytes += count;
        size -= size_t(count);
    }
    return true;
}

void CloseDescriptor(int descriptor)
{
    if (descriptor >= 0)
        _close(descriptor);
}

bool IsTerminal(int descriptor)
{
    return _isatty(descriptor) != 0;
}

std::FILE* OpenWriteStream(int descriptor)
{
    return _fdopen(descriptor, "w");
}

void PauseBriefly()
{
    Sleep(10);
}

void RunBeforeDying(void (*flush)())
{
    static const bool s_installed = [] {
        g_previousFilter = SetUnhandledExceptionFilter(&OnUnhandledException);
        std::signal(SIGABRT, &OnAbort);
        std::atexit(&OnExit);
        return true;
    }();
    (void)s_installed;
    g_beforeDying.store(flush);
}

} // namespace ffglhost::platform
