// Windows: CreateProcess with anonymous pipes. Arguments are quoted so that the child's C
// runtime splits its command line back into exactly the same words; standard error goes to
// a temporary file that deletes itself.
#include "ffglhost/ChildProcess.h"

#include "platform/ChildProcessState.h"
#include "WideTextWindows.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ffglhost {
namespace {

using platform::Narrow;
using platform::Widen;

std::string ErrorCode(DWORD code)
{
    char text[32];
    std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(code));
    return text;
}

void CloseHandleOnce(HANDLE& handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = nullptr;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file itself, or with ".exe" added when the name has no extension of its own.
std::optional<std::wstring> ExistingProgram(const std::wstring& path)
{
    if (IsFile(path))
        return path;
    const size_t lastPart = path.find_last_of(L"\\/:") + 1; // npos + 1 == 0
    if (path.find(L'.', lastPart) == std::wstring::npos && IsFile(path + L".exe"))
        return path + L".exe";
    return std::nullopt;
}

// One word as the Microsoft C runtime's argument splitting reads it back: in quotes when
// it is empty or holds blanks or quotes; a quote gets a backslash, and the backslashes
// before a quote (or before the closing quote) are doubled.
void AppendQuoted(std::wstring& line, const std::wstring& word)
{
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// A handle the child inherits, opened on the null device.
HANDLE OpenNullDevice(DWORD access)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_EXISTING, 0, nullptr);
}

// A temporary file for the child's standard error, inheritable, gone when the last
// handle to it is closed.
HANDLE OpenErrorFile()
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t path[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"ffg", 0, path) == 0)
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &security, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// A pipe whose child end is inheritable and whose parent end is not.
bool MakePipe(HANDLE& childEnd, HANDLE& parentEnd, bool childReads)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &security, 0))
        return false;
    childEnd = childReads ? readEnd : writeEnd;
    parentEnd = childReads ? writeEnd : readEnd;
    SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);
    return true;
}

} // namespace

std::optional<std::string> FindProgram(const std::string& name)
{
    const std::wstring wideName = Widen(name);
    if (wideName.empty())
        return std::nullopt;
    if (wideName.find_first_of(L"\\/:") != std::wstring::npos) {
        const std::optional<std::wstring> found = ExistingProgram(wideName);
        return found ? std::optional<std::string>(Narrow(*found)) : std::nullopt;
    }
    const DWORD capacity = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring folders(capacity, L'\0');
    folders.resize(capacity > 0 ? GetEnvironmentVariableW(L"PATH", folders.data(), capacity) : 0);
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(L';', start), folders.size());
        std::wstring folder = folders.substr(start, end - start);
        folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
        start = end + 1;
        if (folder.empty())
            continue;
        if (folder.back() != L'\\' && folder.back() != L'/')
            folder += L'\\';
        if (const std::optional<std::wstring> found = ExistingProgram(folder + wideName))
            return Narrow(*found);
    }
    return std::nullopt;
}

namespace platform {

ChildHandles::~ChildHandles()
{
    CloseHandleOnce(input);
    CloseHandleOnce(output);
    CloseHandleOnce(errors);
    CloseHandleOnce(process);
}

} // namespace platform

Expected<ChildProcess> ChildProcess::Start(const std::vector<std::string>& arguments, ChildPipes pipes)
{
    using Result = Expected<ChildProcess>;
    if (arguments.empty())
        return Result::Failure("no program to start");
    const std::wstring program = Widen(arguments[0]);
    std::wstring commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty())
            commandLine += L' ';
        AppendQuoted(commandLine, Widen(argument));
    }

    auto state = std::make_unique<State>();
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    const auto closeChildEnds = [&] {
        CloseHandleOnce(childInput);
        CloseHandleOnce(childOutput);
    };
    if ((pipes.input && !MakePipe(childInput, state->handles.input, true)) ||
        (pipes.output && !MakePipe(childOutput, state->handles.output, false))) {
        const std::string reason = ErrorCode(GetLastError());
        closeChildEnds();
        return Result::Failure("cannot make a pipe for " + arguments[0] + ": " + reason);
    }
    if (!pipes.input && pipes.shareInput &&
        !DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE), GetCurrentProcess(), &childInput, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        childInput = INVALID_HANDLE_VALUE;
    else if (!pipes.input && !pipes.shareInput)
        childInput = OpenNullDevice(GENERIC_READ);
    if (!pipes.output)
        childOutput = OpenNullDevice(GENERIC_WRITE);
    state->handles.errors = OpenErrorFile();
    if (childInput == INVALID_HANDLE_VALUE || childOutput == INVALID_HANDLE_VALUE ||
        state->handles.errors == INVALID_HANDLE_VALUE) {
        closeChildEnds();
        return Result::Failure("cannot open the null device or a temporary file for " + arguments[0]);
    }

    // Only these three handles go to the child, so that a second child never holds the
    // first one's pipe open (its reader would then never see the end).
    HANDLE inherited[] = {childInput, childOutput, state->handles.errors};
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<unsigned char> listMemory(listSize);
    auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &listSize) ||
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                   nullptr, nullptr)) {
        closeChildEnds();
        return Result::Failure("cannot start " + arguments[0] + ": " + ErrorCode(GetLastError()));
    }
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput;
    startup.StartupInfo.hStdOutput = childOutput;
    startup.StartupInfo.hStdError = state->handles.errors;
    startup.lpAttributeList = attributes;

    // A process group of its own: Ctrl-C on the console reaches this process only, which
    // decides how its children end (an encoder must finish its file, not stop mid-way).
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP,
                                        nullptr, nullptr, &startup.StartupInfo, &process);
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    // The child's ends stay with the child.
    closeChildEnds();
    if (!started)
        return Result::Failure("cannot start " + arguments[0] + ": " + ErrorCode(error));
    CloseHandle(process.hThread);
    state->handles.process = process.hProcess;
    return Result::Success(ChildProcess(std::move(state)));
}

// Writing into a pipe whose reader is gone fails with ERROR_NO_DATA; there is no signal.
bool ChildProcess::Write(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && m_state->handles.input != nullptr) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(m_state->handles.input, bytes, chunk, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return size == 0;
}

size_t ChildProcess::Read(void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    size_t total = 0;
    while (total < size && m_state->handles.output != nullptr) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - total, 1u << 30));
        DWORD got = 0;
        // ERROR_BROKEN_PIPE is the end of the output.
        if (!ReadFile(m_state->handles.output, bytes + total, chunk, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    return total;
}

void ChildProcess::CloseInput()
{
    CloseHandleOnce(m_state->handles.input);
}

namespace platform {

bool StopChild(ChildHandles& handles)
{
    return handles.process != nullptr && TerminateProcess(handles.process, 1);
}

std::optional<int> WaitForChild(ChildHandles& handles)
{
    CloseHandleOnce(handles.input);
    CloseHandleOnce(handles.output);
    DWORD status = 0;
    if (handles.process == nullptr || WaitForSingleObject(handles.process, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(handles.process, &status))
        return std::nullopt;
    // Ended by an exception (an NTSTATUS error such as 0xC0000005): no normal exit.
    if ((status & 0xC0000000u) == 0xC0000000u)
        return std::nullopt;
    return static_cast<int>(status);
}

std::string ErrorTail(const ChildHandles& handles, size_t limit)
{
    HANDLE file = handles.errors;
    LARGE_INTEGER size = {};
    if (file == nullptr || !GetFileSizeEx(file, &size))
        return {};
    LARGE_INTEGER start = {};
    start.QuadPart = std::max<LONGLONG>(size.QuadPart - static_cast<LONGLONG>(limit), 0);
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return {};
    std::string text(static_cast<size_t>(size.QuadPart - start.QuadPart), '\0');
    DWORD got = 0;
    if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr))
        got = 0;
    text.resize(got);
    return text;
}

} // namespace platform
} // namespace ffglhost
