/*
 * Starts a child program with posix_spawn, optionally piped to this process on its standard input
 * and output, with its standard error collected in an unnamed temporary file. It supplies the
 * POSIX side of the calls in ChildProcessState.h. Start builds the pipes and file actions and
 * stores the descriptors and pid in a State. Write and Read loop over partial transfers,
 * WaitForChild closes our pipe ends before reaping, and ErrorTail reads the end of the error file.
 */
#include "ffglhost/ChildProcess.h"

#include "platform/ChildProcessState.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace ffglhost {
namespace {

void CloseDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

// Only a regular file that this process may execute counts, so directories on PATH are skipped.
bool IsExecutableFile(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::string> FindProgram(const std::string& name)
{
    // A name containing a slash is taken as a path and checked as given, without searching.
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? std::optional<std::string>(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Each colon-separated entry is tried in order, and an empty entry means the current
    // directory: PATH "/usr/bin::/bin" tries /usr/bin, then ., then /bin. Testing start <= size
    // keeps a trailing empty entry, so "a:" tries a and then .
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

namespace platform {

ChildHandles::~ChildHandles()
{
    CloseDescriptor(input);
    CloseDescriptor(output);
    if (errors != nullptr)
        std::fclose(errors);
}

} // namespace platform

Expected<ChildProcess> ChildProcess::Start(const std::vector<std::string>& arguments, ChildPipes pipes)
{
    using Result = Expected<ChildProcess>;
    if (arguments.empty())
        return Result::Failure("no program to start");
    // A child that exits while we write must give EPIPE, not kill this process.
    signal(SIGPIPE, SIG_IGN);

    auto state = std::make_unique<State>();
    // Every descriptor we keep is close-on-exec, so that a second child never holds the
    // first one's pipe open (its reader would then never see the end).
    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* descriptor : {&inputPipe[0], &inputPipe[1], &outputPipe[0], &outputPipe[1]})
            CloseDescriptor(*descriptor);
    };
    // pipe2 sets O_CLOEXEC on both ends atomically; the dup2 file actions below give the child
    // copies without it, so its standard streams survive exec.
    if ((pipes.input && pipe2(inputPipe, O_CLOEXEC) != 0) || (pipes.output && pipe2(outputPipe, O_CLOEXEC) != 0)) {
        const std::string reason = std::strerror(errno);
        closeAll();
        return Result::Failure("cannot make a pipe for " + arguments[0] + ": " + reason);
    }
    state->handles.errors = std::tmpfile();
    if (state->handles.errors == nullptr) {
        closeAll();
        return Result::Failure("cannot make a temporary file for " + arguments[0] + "'s messages");
    }
    fcntl(fileno(state->handles.errors), F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without an input pipe, shareInput leaves the child with this process's standard input;
    // otherwise the child reads /dev/null.
    if (pipes.input)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    else if (!pipes.shareInput)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (pipes.output)
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(state->handles.errors), STDERR_FILENO);

    // A process group of its own: Ctrl-C on the terminal reaches this process only, which
    // decides how its children end (an encoder must finish its file, not stop mid-way).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    // posix_spawn takes non-const char pointers, so the words are copied rather than pointing into
    // arguments.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&state->handles.pid, arguments[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends stay with the child.
    CloseDescriptor(inputPipe[0]);
    CloseDescriptor(outputPipe[1]);
    // These are stored before the failure check, so State's destructor closes them on that path
    // too; a stream that is not piped keeps -1.
    state->handles.input = inputPipe[1];
    state->handles.output = outputPipe[0];
    if (spawned != 0) {
        state->handles.pid = -1;
        return Result::Failure("cannot start " + arguments[0] + ": " + std::strerror(spawned));
    }
    return Result::Success(ChildProcess(std::move(state)));
}

bool ChildProcess::Write(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    // EINTR retries. Any other error, EPIPE included since SIGPIPE is ignored, or a closed input
    // returns false with bytes left unwritten.
    while (size > 0 && m_state->handles.input >= 0) {
        const ssize_t written = write(m_state->handles.input, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return size == 0;
}

size_t ChildProcess::Read(void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    size_t total = 0;
    // Stops early at end of output or on error, so a result below size means nothing more can be
    // read; with no output pipe it returns 0.
    while (total < size && m_state->handles.output >= 0) {
        const ssize_t got = read(m_state->handles.output, bytes + total, size - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    return total;
}

void ChildProcess::CloseInput()
{
    CloseDescriptor(m_state->handles.input);
}

namespace platform {

bool StopChild(ChildHandles& handles)
{
    return handles.pid > 0 && kill(handles.pid, SIGTERM) == 0;
}

std::optional<int> WaitForChild(ChildHandles& handles)
{
    // Our ends close first, so a child reading its input sees end-of-file and can exit instead of
    // waiting on us.
    CloseDescriptor(handles.input);
    CloseDescriptor(handles.output);
    if (handles.pid <= 0)
        return std::nullopt;
    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(handles.pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A child ended by a signal yields no exit code.
    if (waited == handles.pid && WIFEXITED(status))
        return WEXITSTATUS(status);
    return std::nullopt;
}

std::string ErrorTail(const ChildHandles& handles, size_t limit)
{
    std::FILE* file = handles.errors;
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0)
        return {};
    const long size = std::ftell(file);
    // With limit 4000 and 10000 bytes written, reading starts at 6000 and returns the last 4000.
    const long start = size > long(limit) ? size - long(limit) : 0;
    std::fseek(file, start, SEEK_SET);
    std::string text(static_cast<size_t>(size - start), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

} // namespace platform
} // namespace ffglhost
