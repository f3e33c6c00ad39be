/*
 * POSIX descriptor calls for routing a standard stream through a pipe, plus hooks that run a flush
 * before the process dies. Pipe ends and duplicates are close-on-exec, and reads and dup2 retry
 * when interrupted. The first RunBeforeDying installs handlers for the fatal signals, an atexit
 * callback and, in sanitized builds, the sanitizer death callback; all of them share one stored
 * flush pointer. RunFlush swaps that pointer to null, so the flush runs at most once whichever
 * hook fires first.
 */
#include "platform/StandardStreams.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define FFGLHOST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FFGLHOST_SANITIZED 1
#endif
#if defined(FFGLHOST_SANITIZED)
#include <sanitizer/common_interface_defs.h>
#endif

namespace ffglhost::platform {
namespace {

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Holds each signal's earlier action at the same index as kFatalSignals.
struct sigaction g_previousActions[std::size(kFatalSignals)];
std::atomic<void (*)()> g_beforeDying{nullptr};

void RunFlush()
{
    if (void (*flush)() = g_beforeDying.exchange(nullptr))
        flush();
}

void OnFatalSignal(int signalNumber, siginfo_t* info, void*)
{
    RunFlush();
    // The signal goes on to whoever had it before: a fault comes back when the instruction
    // runs again, a sent signal (abort) is sent again.
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (kFatalSignals[i] == signalNumber)
            sigaction(signalNumber, &g_previousActions[i], nullptr);
    }
    // A positive si_code marks a fault, which recurs when the instruction runs again; zero or
    // below marks a sent signal, which is raised again so the restored action receives it.
    if (info == nullptr || info->si_code <= 0)
        raise(signalNumber);
}

void OnExitOrDeath()
{
    RunFlush();
}

void InstallHooks()
{
    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &action, &g_previousActions[i]);
    std::atexit(&OnExitOrDeath);
#if defined(FFGLHOST_SANITIZED)
    __sanitizer_set_death_callback(&OnExitOrDeath);
#endif
}

} // namespace

Expected<PipeEnds> MakePipe()
{
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return Expected<PipeEnds>::Failure(std::strerror(errno));
    return Expected<PipeEnds>::Success(PipeEnds{ends[0], ends[1]});
}

int DuplicateDescriptor(int descriptor)
{
    return fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

bool ReplaceDescriptor(int source, int target)
{
    for (;;) {
        // Retried on EINTR and EBUSY; any other error gives false.
        if (dup2(source, target) >= 0)
            return true;
        if (errno != EINTR && errno != EBUSY)
            return false;
    }
}

long ReadDescriptor(int descriptor, void* buffer, size_t size)
{
    for (;;) {
        const ssize_t count = read(descriptor, buffer, size);
        // Only EINTR repeats the read; other errors return -1 and end of file returns 0.
        if (count >= 0 || errno != EINTR)
            return static_cast<long>(count);
    }
}

bool WriteDescriptor(int descriptor, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t count = write(descriptor, bytes, size);
        if (count < 0 && errno == EINTR)
            continue;
        // A write of zero bytes with data left counts as failure, so the loop cannot spin forever.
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
        close(descriptor);
}

bool IsTerminal(int descriptor)
{
    return isatty(descriptor) == 1;
}

std::FILE* OpenWriteStream(int descriptor)
{
    return fdopen(descriptor, "w");
}

void PauseBriefly()
{
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

void RunBeforeDying(void (*flush)())
{
    // The static initializer installs the hooks once, even with concurrent callers; later calls
    // only replace the pointer.
    static const bool s_installed = [] {
        InstallHooks();
        return true;
    }();
    (void)s_installed;
    g_beforeDying.store(flush);
}

} // namespace ffglhost::platform
