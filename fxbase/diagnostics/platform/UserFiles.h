// What the diagnostics need from the operating system: the user's Documents folder, the
// environment, file status, append-mode writes and the local time. Paths are UTF-8; on
// Windows they are widened for the wide file functions, so any user name works.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace fx {

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
// UTF-8 to UTF-16; text that is not valid UTF-8 is taken as the ANSI code page, which is
// what narrow environment values and older callers hand over.
std::wstring WidenPath(const std::string& path);
#else
inline constexpr char kPathSeparator = '/';
#endif

// The user's Documents folder, without a trailing separator; nothing when the system does
// not know one. The system is asked once per process and the answer kept.
std::optional<std::string> DocumentsFolder();
// The value of an environment variable as UTF-8; nothing when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);
// True when a file or folder of that name exists.
bool PathExists(const std::string& path);
// Opens a file for appending bytes as they are; null when it cannot be opened. The folder
// must exist: it is never created.
std::FILE* OpenForAppend(const std::string& path);
// "%Y-%m-%d %H:%M:%S" of the current local time; empty when the time is unknown.
void FormatLocalTime(char (&stamp)[32]);

} // namespace platform

} // namespace fx
