// Windows: a plug-in may read the environment through the system (GetEnvironmentVariable)
// or through a C runtime, and a runtime keeps its own copy, taken when it started. The
// system's block is set for plug-ins with a runtime of their own, which start later; the
// msvcrt copy for plug-ins that share this program's runtime, which started already.
#include "ffglhost/ProcessEnvironment.h"

#include "WideTextWindows.h"

#include <windows.h>

#include <cstdlib>

namespace ffglhost {

using platform::Widen;

bool SetEnvironmentValue(const std::string& name, const std::string& value)
{
    const std::wstring wideName = Widen(name);
    if (wideName.empty() || wideName.find(L'=') != std::wstring::npos)
        return false;
    const std::wstring wideValue = Widen(value);
    if (!SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str()))
        return false;
    // The runtime's copy cannot hold an empty value ("NAME=" removes the variable there).
    if (value.empty())
        return true;
    const std::wstring assignment = wideName + L"=" + wideValue;
    return _wputenv(assignment.c_str()) == 0;
}

bool RemoveEnvironmentValue(const std::string& name)
{
    const std::wstring wideName = Widen(name);
    if (wideName.empty() || wideName.find(L'=') != std::wstring::npos)
        return false;
    // Removing what is not there succeeds; the system says so with ERROR_ENVVAR_NOT_FOUND.
    if (!SetEnvironmentVariableW(wideName.c_str(), nullptr) && GetLastError() != ERROR_ENVVAR_NOT_FOUND)
        return false;
    // "NAME=" removes the variable from the runtime's copy.
    const std::wstring removal = wideName + L"=";
    return _wputenv(removal.c_str()) == 0;
}

std::optional<uint64_t> PhysicalMemoryBytes()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return static_cast<uint64_t>(status.ullTotalPhys);
}

} // namespace ffglhost
