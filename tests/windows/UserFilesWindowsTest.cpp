// The Windows side of the diagnostics' file access, run under Wine: the Documents folder
// from the shell, the brand folder candidates with backslashes, UTF-8 paths through the wide
// file functions and the ANSI fallback. Prints one line per failed expectation and
// "N passed, M failed" at the end; the exit status is the number of failures (capped).
#include "fxbase/diagnostics/BrandFolders.h"
#include "fxbase/diagnostics/platform/UserFiles.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Counters shared by every check through Expect; main prints both at the end and turns the failure
// count into the exit status.
int g_passed = 0;
int g_failed = 0;

// Only failures print, so a clean run shows nothing but the final tally.
void Expect(bool condition, const std::string& what)
{
    if (condition) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// Converts in two calls: the first, with no buffer, returns the byte count, and the second fills a
// string of exactly that size. Empty input returns before either call.
std::string Utf8(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

// Quotes a present value so that an empty string can be told apart from an absent one in failure
// messages.
std::string Show(const std::optional<std::string>& value)
{
    return value ? "\"" + *value + "\"" : "nothing";
}

void PathWidening()
{
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring wide;
    };
    // The cases cover one-, two-, three- and four-byte UTF-8 sequences. The last becomes a
    // surrogate pair in the wide string.
    const Case cases[] = {
        {"empty", "", L""},
        {"ASCII", "C:\\Users\\ann\\Documents\\VorFX\\perf.log", L"C:\\Users\\ann\\Documents\\VorFX\\perf.log"},
        {"Latin and symbols", "C:\\Users\\Zo\xC3\xAB \xE2\x9C\x93", L"C:\\Users\\Zo\u00EB \u2713"},
        {"CJK", "D:\\\xE6\x97\xA5\xE6\x9C\xAC\\x", L"D:\\\u65E5\u672C\\x"},
        {"outside the BMP", "\xF0\x9F\x8E\xA8.log", L"\U0001F3A8.log"},
    };
    for (const Case& c : cases)
        Expect(fx::platform::WidenPath(c.utf8) == c.wide, std::string("WidenPath of valid UTF-8: ") + c.name);

    // Not UTF-8 (a lone Latin-1 byte, a truncated sequence): read in the ANSI code page as
    // the narrow C runtime would, rather than dropped or turned into replacement marks.
    for (const std::string& narrow : {std::string("caf\xE9"), std::string("x\xC3")}) {
        // The expected text comes from the system's own ANSI conversion, so the check holds
        // whatever code page Wine runs with. Sixteen wide characters is room for these short
        // inputs.
        wchar_t expected[16] = {};
        const int length = MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), expected, 16);
        const std::wstring widened = fx::platform::WidenPath(narrow);
        Expect(length > 0 && widened == std::wstring(expected, size_t(length)),
               "WidenPath falls back to the ANSI code page for invalid UTF-8");
        // This is kept separate from the comparison above so that a U+FFFD from a UTF-8 decoder is
        // reported by name.
        Expect(widened.find(L'\uFFFD') == std::wstring::npos, "WidenPath puts no replacement character in");
    }
}

void Environment()
{
    // The value is set through the wide API with non-ASCII characters, so EnvironmentValue must
    // read the wide environment to return these UTF-8 bytes.
    SetEnvironmentVariableW(L"VORFX_CHECK_VALUE", L"Zo\u00EB \u2713");
    Expect(fx::platform::EnvironmentValue("VORFX_CHECK_VALUE") == std::optional<std::string>("Zo\xC3\xAB \xE2\x9C\x93"),
           "EnvironmentValue gives a wide value as UTF-8, got " +
               Show(fx::platform::EnvironmentValue("VORFX_CHECK_VALUE")));
    // Passing null deletes the variable, which sets up the unset case below.
    SetEnvironmentVariableW(L"VORFX_CHECK_VALUE", nullptr);
    Expect(!fx::platform::EnvironmentValue("VORFX_CHECK_VALUE"), "EnvironmentValue of an unset variable is nothing");
}

// Files under a folder whose name is outside any ANSI code page.
void WideFiles(const std::wstring& scratch)
{
    // The name mixes Latin, a symbol and CJK, which no single ANSI code page holds, so narrow file
    // functions could not reach it.
    const std::wstring folder = scratch + L"\\Zo\u00EB \u2713 \u65E5\u672C";
    // The result is ignored; a folder that already exists serves as well.
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::string folderUtf8 = Utf8(folder);
    const std::string log = folderUtf8 + "\\perf.log";
    // Removes any earlier log so the append check starts from no file.
    DeleteFileW((folder + L"\\perf.log").c_str());

    Expect(fx::platform::PathExists(folderUtf8), "PathExists finds a folder with a non-ANSI name");
    Expect(!fx::platform::PathExists(log), "PathExists of a missing file is false");
    Expect(!fx::platform::PathExists(""), "PathExists of the empty path is false");

    // Two separate opens, so the second line surviving after the first proves appending rather
    // than truncation.
    for (const char* line : {"one\n", "two\n"}) {
        std::FILE* file = fx::platform::OpenForAppend(log);
        Expect(file != nullptr, "OpenForAppend opens a file under a non-ANSI folder");
        if (file) {
            std::fputs(line, file);
            std::fclose(file);
        }
    }
    // Read back through the wide API: appended, and bytes as written (no CR added).
    char content[32] = {};
    DWORD read = 0;
    HANDLE handle = CreateFileW((folder + L"\\perf.log").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        // Reads at most 31 bytes, keeping the buffer's last zero. "one\ntwo\n" is 8 bytes; a CR
        // added before each newline would make 10 and fail the comparison.
        ReadFile(handle, content, sizeof content - 1, &read, nullptr);
        CloseHandle(handle);
    }
    Expect(std::string(content, read) == "one\ntwo\n",
           "OpenForAppend appends bytes untranslated, got \"" + std::string(content, read) + "\"");
    Expect(fx::platform::PathExists(log), "PathExists finds the file written");

    // The log never creates folders.
    const std::string missing = folderUtf8 + "\\missing\\perf.log";
    std::FILE* none = fx::platform::OpenForAppend(missing);
    Expect(none == nullptr, "OpenForAppend into a missing folder fails");
    if (none)
        std::fclose(none);
    Expect(!fx::platform::PathExists(folderUtf8 + "\\missing"), "OpenForAppend creates no folder");
    Expect(fx::platform::OpenForAppend("") == nullptr, "OpenForAppend of the empty path fails");

    // The missing subfolder was never created, so the folder is empty again and can be removed.
    DeleteFileW((folder + L"\\perf.log").c_str());
    RemoveDirectoryW(folder.c_str());
}

void Documents()
{
    wchar_t shell[MAX_PATH] = {};
    // The shell's personal folder is the reference. If the shell cannot answer, known is false and
    // the check fails rather than comparing against an empty path.
    const bool known = SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, shell) == S_OK;
    const std::optional<std::string> documents = fx::platform::DocumentsFolder();
    Expect(known && documents == std::optional<std::string>(Utf8(shell)),
           "DocumentsFolder is the shell's personal folder \"" + Utf8(shell) + "\", got " + Show(documents));
    // A second call must give the same answer as the first.
    Expect(fx::platform::DocumentsFolder() == documents, "DocumentsFolder keeps its answer");

    // The candidates: Documents, then OneDrive, USERPROFILE and PUBLIC, each with the
    // brand folder and a trailing backslash.
    SetEnvironmentVariableW(L"OneDrive", L"C:\\Users\\Zo\u00EB\\OneDrive");
    // Expected order: the shell's Documents, then the OneDrive root with Documents appended, then
    // USERPROFILE and PUBLIC when set.
    std::vector<std::string> expected = {Utf8(shell) + "\\VorFX\\",
                                         "C:\\Users\\Zo\xC3\xAB\\OneDrive\\Documents\\VorFX\\"};
    for (const char* name : {"USERPROFILE", "PUBLIC"}) {
        if (std::optional<std::string> root = fx::platform::EnvironmentValue(name))
            expected.push_back(*root + "\\Documents\\VorFX\\");
    }
    const std::vector<std::string>& candidates = fx::BrandFolderCandidates();
    std::string shown;
    for (const std::string& candidate : candidates)
        shown += " \"" + candidate + "\"";
    Expect(candidates == expected, "brand folder candidates in order, got" + shown);
    // The list comparison passes even when a variable is unset, so this flags that case on its
    // own.
    Expect(expected.size() == 4, "Wine sets USERPROFILE and PUBLIC");
}

void LocalTime()
{
    char stamp[32];
    fx::platform::FormatLocalTime(stamp);
    // Checking the length first keeps the loop from reading past the terminator.
    bool shaped = std::strlen(stamp) == 19;
    for (int i = 0; shaped && i < 19; ++i) {
        // Positions 4 and 7 hold '-', 10 a space, and 13 and 16 ':'. Every other position must be
        // a digit; '0' only marks a digit slot.
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
        shaped = expected == '0' ? (stamp[i] >= '0' && stamp[i] <= '9') : stamp[i] == expected;
    }
    Expect(shaped, std::string("FormatLocalTime gives YYYY-MM-DD HH:MM:SS, got \"") + stamp + "\"");
}

} // namespace

int main(int argc, char** argv)
{
    // Unbuffered output keeps each FAILED line in order and visible even if the process stops
    // partway.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 2) {
        std::printf("usage: userfiles-check SCRATCH_FOLDER\n");
        return 2;
    }
    PathWidening();
    Environment();
    // The scratch path arrives as narrow bytes and is widened the same way as the paths under
    // test.
    WideFiles(fx::platform::WidenPath(argv[1]));
    Documents();
    LocalTime();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    // The exit status is capped at 100, so a large failure count still gives a small nonzero code.
    return g_failed > 100 ? 100 : g_failed;
}
