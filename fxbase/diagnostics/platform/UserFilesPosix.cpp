// Linux and macOS.
#include "fxbase/diagnostics/platform/UserFiles.h"

#include "fxbase/diagnostics/BrandFolders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace fx {

namespace platform {

// The folder is worked out once, on the first call, by PosixDocumentsFolder. It is given an
// environment lookup and a reader that returns a file's whole contents, or nothing when the file
// cannot be opened.
std::optional<std::string> DocumentsFolder()
{
    static const std::optional<std::string> folder =
        PosixDocumentsFolder(EnvironmentValue, [](const std::string& path) -> std::optional<std::string> {
            std::ifstream file(path, std::ios::binary);
            if (!file)
                return std::nullopt;
            std::ostringstream text;
            text << file.rdbuf();
            return text.str();
        });
    return folder;
}

std::optional<std::string> EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool PathExists(const std::string& path)
{
    struct stat status;
    // An empty path is reported missing without calling stat.
    return !path.empty() && stat(path.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path)
{
    // Binary append mode writes the bytes without translation and always at the end of the file.
    return path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
}

void FormatLocalTime(char (&stamp)[32])
{
    stamp[0] = '\0';
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If localtime_r fails, the stamp stays empty from the reset above; a strftime result of 0
    // also leaves it empty.
    if (localtime_r(&now, &local) && std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0)
        stamp[0] = '\0';
}

} // namespace platform

} // namespace fx
