// Windows. Paths travel as UTF-8 and are widened at the file functions, so folders under
// user names outside the ANSI code page work.
#include "fxbase/diagnostics/platform/UserFiles.h"

#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <ctime>
#include <wchar.h>

namespace fx {

namespace platform {
namespace {

std::string NarrowToUtf8(const wchar_t* wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string text(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.resize(size_t(length - 1));
    return text;
}

// shell32 is loaded by name rather than linked, so that a host without it (or a locked-
// down process) only loses this candidate.
std::optional<std::string> AskShellForDocuments()
{
    using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    constexpr int kPersonalFolder = 5; // CSIDL_PERSONAL
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell)
        return std::nullopt;
    std::optional<std::string> folder;
    if (FARPROC proc = GetProcAddress(shell, "SHGetFolderPathW")) {
        const auto getFolderPath = reinterpret_cast<GetFolderPathFn>(reinterpret_cast<void (*)()>(proc));
        wchar_t path[MAX_PATH] = {};
        if (getFolderPath(nullptr, kPersonalFolder, nullptr, 0, path) == S_OK && path[0] != L'\0')
            folder = NarrowToUtf8(path);
    }
    FreeLibrary(shell);
    return folder;
}

} // namespace

std::wstring WidenPath(const std::string& path)
{
    if (path.empty())
        return {};
    const int size = int(path.size());
    for (const UINT codePage : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int length = MultiByteToWideChar(codePage, flags, path.data(), size, nullptr, 0);
        if (length <= 0)
            continue;
        std::wstring wide(size_t(length), L'\0');
        if (MultiByteToWideChar(codePage, flags, path.data(), size, wide.data(), length) == length)
            return wide;
    }
    return {};
}

std::optional<std::string> DocumentsFolder()
{
    static const std::optional<std::string> folder = AskShellForDocuments();
    return folder;
}

// Read from the process's environment block as UTF-16: the C runtime's narrow copy is in
// the ANSI code page and may belong to another runtime than the host's.
std::optional<std::string> EnvironmentValue(const char* name)
{
    const std::wstring wideName = WidenPath(name);
    DWORD capacity = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (capacity == 0)
        return std::nullopt;
    std::wstring value(size_t(capacity), L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), capacity);
    if (length >= capacity) // changed between the two calls
        return std::nullopt;
    value.resize(length);
    return NarrowToUtf8(value.c_str());
}

bool PathExists(const std::string& path)
{
    if (path.empty())
        return false;
    struct _stat status;
    return _wstat(WidenPath(path).c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path)
{
    return path.empty() ? nullptr : _wfopen(WidenPath(path).c_str(), L"ab");
}

void FormatLocalTime(char (&stamp)[32])
{
    stamp[0] = '\0';
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_s(&local, &now) == 0 && std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0)
        stamp[0] = '\0';
}

} // namespace platform

} // namespace fx
