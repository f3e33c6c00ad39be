// Windows: LoadLibrary on a UTF-16 path. Paths arrive as UTF-8 from the command line and
// the tests, so a plug-in under any folder name loads.
#include "platform/DynamicLibrary.h"

#include "WideTextWindows.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace ffglhost::platform {
namespace {

// The system's message for an error code, on one line, with the code itself.
std::string ErrorText(DWORD code)
{
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text = length > 0 ? Narrow(message, static_cast<int>(length)) : std::string();
    if (message != nullptr)
        LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    char number[32];
    std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(code));
    return text.empty() ? std::string(number) : text + " (" + number + ")";
}

} // namespace

Expected<LibraryHandle> OpenLibrary(const std::string& path)
{
    std::wstring widePath = Widen(path);
    if (widePath.empty())
        return Expected<LibraryHandle>::Failure("the path cannot be converted to UTF-16");
    // LoadLibrary takes only backslashes as separators.
    for (wchar_t& c : widePath) {
        if (c == L'/')
            c = L'\\';
    }
    // A missing dependency must come back as an error, never as a message box, and the
    // plug-in's own dependencies are looked for beside it first.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr)
        return Expected<LibraryHandle>::Failure("LoadLibrary: " + ErrorText(error));
    return Expected<LibraryHandle>::Success(module);
}

void* FindExport(LibraryHandle library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(LibraryHandle library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace ffglhost::platform
