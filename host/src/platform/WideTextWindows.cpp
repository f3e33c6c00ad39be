/*
 * Converts between UTF-8 and UTF-16 with the Windows conversion calls. Each conversion measures
 * the length with a first call and fills the buffer with a second.
 */
#include "WideTextWindows.h"

namespace ffglhost::platform {

std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // UTF-8 is tried strictly first, so invalid bytes fail it and fall through to the ANSI code
    // page; an empty result means the input was empty or neither code page converted it.
    for (const UINT codePage : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
        if (length <= 0)
            continue;
        std::wstring wide(static_cast<size_t>(length), L'\0');
        if (MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length) == length)
            return wide;
    }
    return {};
}

std::string Narrow(const wchar_t* wide, int length)
{
    if (length == 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace ffglhost::platform
