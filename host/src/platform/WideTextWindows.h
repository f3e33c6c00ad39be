// UTF-8 text and the UTF-16 text the wide Windows functions take.
#pragma once

#include <windows.h>

#include <string>

namespace ffglhost::platform {

// Text that is not valid UTF-8 is taken in the ANSI code page, as a narrow argv has it.
std::wstring Widen(const std::string& text);
// `length` in wide characters; -1 for a NUL-terminated text.
std::string Narrow(const wchar_t* wide, int length);
inline std::string Narrow(const std::wstring& wide)
{
    return Narrow(wide.data(), static_cast<int>(wide.size()));
}

} // namespace ffglhost::platform
