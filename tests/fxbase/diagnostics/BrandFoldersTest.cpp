// Where the performance log looks for its marker and writes: the brand folder candidates
// built from a user's environment.
#include "fxbase/diagnostics/BrandFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using TextMap = std::map<std::string, std::string>;

// Adapts a map into the lookup the builder reads. A name absent from the map reads as an unset
// variable (nullopt), while a name mapped to "" is a set but empty variable; the last Posix case
// relies on that difference.
fx::EnvironmentLookup LookupIn(const TextMap& environment)
{
    // The lambda holds the map by reference, so the map must outlive the returned lookup.
    // PosixCandidates uses both within one call, and the Windows test keeps its environment alive
    // across both expectations.
    return [&environment](const char* name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// Same shape as LookupIn but keyed by full path: a path missing from the map is a file that cannot
// be read, as in every case whose files map is empty.
fx::TextFileReader ReaderOf(const TextMap& files)
{
    return [&files](const std::string& path) -> std::optional<std::string> {
        const auto found = files.find(path);
        return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// The list as Linux and macOS build it.
Strings PosixCandidates(const TextMap& environment, const TextMap& files)
{
    // The one lookup feeds both PosixDocumentsFolder and the builder, so the Documents folder and
    // the later OneDrive, USERPROFILE and PUBLIC candidates all read the same map.
    const fx::EnvironmentLookup lookup = LookupIn(environment);
    // The Documents folder, or nullopt, comes first. '/' is the separator that joins each folder
    // to Documents and the brand name and ends the result, so "/home/ada/" and "/home/ada" both
    // give "/home/ada/Documents/VorFX/".
    return fx::BrandFolderCandidatesFrom(fx::PosixDocumentsFolder(lookup, ReaderOf(files)), lookup, '/');
}

// The path the reader is asked for when HOME is "/home/ada" and XDG_CONFIG_HOME is unset or
// relative. A case with another config home keys its file under that folder instead.
const char* const kDefaultUserDirs = "/home/ada/.config/user-dirs.dirs";

TEST(BrandFolders, PosixCandidatesFollowTheUsersEnvironment)
{
    struct Case {
        const char* name;
        TextMap environment;
        TextMap files;
        Strings expected;
    };
    // Cases to trace: with only XDG_CONFIG_HOME set, a "$HOME/Docs" line cannot expand, so there
    // is no Documents folder; no other variable is set, so the list is empty. In the duplicates
    // case the same folder appears three times in order.
    const Case cases[] = {
        {"no XDG configuration: Documents under HOME", {{"HOME", "/home/ada"}}, {}, {"/home/ada/Documents/VorFX/"}},
        {"HOME with a trailing slash", {{"HOME", "/home/ada/"}}, {}, {"/home/ada/Documents/VorFX/"}},
        {"XDG_DOCUMENTS_DIR in the environment, $HOME expanded",
         {{"HOME", "/home/ada"}, {"XDG_DOCUMENTS_DIR", "$HOME/Papers"}},
         {},
         {"/home/ada/Papers/VorFX/"}},
        {"the environment wins over user-dirs.dirs",
         {{"HOME", "/home/ada"}, {"XDG_DOCUMENTS_DIR", "/data/docs/"}},
         {{kDefaultUserDirs, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"}},
         {"/data/docs/VorFX/"}},
        {"user-dirs.dirs under ~/.config, comments and other folders skipped",
         {{"HOME", "/home/ada"}},
         {{kDefaultUserDirs, "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "  XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"  \r\n#XDG_DOCUMENTS_DIR=\"/wrong\"\n"}},
         {"/home/ada/Dokumente/VorFX/"}},
        {"user-dirs.dirs under XDG_CONFIG_HOME, not ~/.config",
         {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/cfg"}},
         {{"/cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/Docs/\"\n"},
          {kDefaultUserDirs, "XDG_DOCUMENTS_DIR=\"/wrong\"\n"}},
         {"/srv/Docs/VorFX/"}},
        {"a relative XDG_CONFIG_HOME is ignored",
         {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "cfg"}},
         {{kDefaultUserDirs, "XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"\n"}},
         {"/home/ada/Docs/VorFX/"}},
        {"the last assignment wins, as in a shell",
         {{"HOME", "/home/ada"}},
         {{kDefaultUserDirs, "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n"}},
         {"/home/ada/New/VorFX/"}},
        {"escapes inside the quotes",
         {{"HOME", "/home/ada"}},
         {{kDefaultUserDirs, "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"}},
         {"/home/ada/My \"Docs\"/VorFX/"}},
        {"documents set to HOME itself means none",
         {{"HOME", "/home/ada"}},
         {{kDefaultUserDirs, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n"}},
         {"/home/ada/Documents/VorFX/"}},
        {"a relative or unterminated value is no answer",
         {{"HOME", "/home/ada"}, {"XDG_DOCUMENTS_DIR", "Docs"}},
         {{kDefaultUserDirs, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n"}},
         {"/home/ada/Documents/VorFX/"}},
        {"no HOME: an absolute XDG folder still counts",
         {{"XDG_DOCUMENTS_DIR", "/abs/docs"}},
         {},
         {"/abs/docs/VorFX/"}},
        {"no HOME: $HOME cannot be expanded",
         {{"XDG_CONFIG_HOME", "/cfg"}},
         {{"/cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"}},
         {}},
        {"no HOME and nothing else: no candidate", {}, {}, {}},
        {"all three variables, in their fixed order after Documents",
         {{"HOME", "/home/ada"}, {"PUBLIC", "/pub"}, {"OneDrive", "/cloud/ada"}, {"USERPROFILE", "/profiles/ada"}},
         {},
         {"/home/ada/Documents/VorFX/", "/cloud/ada/Documents/VorFX/", "/profiles/ada/Documents/VorFX/",
          "/pub/Documents/VorFX/"}},
        {"only some variables set", {{"PUBLIC", "/pub/"}}, {}, {"/pub/Documents/VorFX/"}},
        {"duplicates are kept in place",
         {{"HOME", "/home/ada"}, {"USERPROFILE", "/home/ada"}, {"PUBLIC", "/home/ada"}},
         {},
         {"/home/ada/Documents/VorFX/", "/home/ada/Documents/VorFX/", "/home/ada/Documents/VorFX/"}},
        {"an empty variable is no folder: it would point at the root",
         {{"HOME", ""}, {"OneDrive", ""}, {"USERPROFILE", "/profiles/ada"}},
         {},
         {"/profiles/ada/Documents/VorFX/"}},
    };
    for (const Case& c : cases) {
        // Every case shares the one EXPECT below, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PosixCandidates(c.environment, c.files), c.expected);
    }
}

// The Windows layout uses the same builder with its own separator; the shell's Documents
// folder comes first.
TEST(BrandFolders, WindowsLayoutUsesBackslashes)
{
    // USERPROFILE ends with a backslash and the others do not; the expected lists show a single
    // separator either way.
    const TextMap environment = {
        {"OneDrive", "C:\\Users\\Ada\\OneDrive"}, {"USERPROFILE", "C:\\Users\\Ada\\"}, {"PUBLIC", "C:\\Users\\Public"}};
    // The first and third entries are equal, because the shell's folder and USERPROFILE's
    // Documents coincide, and both are kept.
    const Strings expected = {"C:\\Users\\Ada\\Documents\\VorFX\\", "C:\\Users\\Ada\\OneDrive\\Documents\\VorFX\\",
                              "C:\\Users\\Ada\\Documents\\VorFX\\", "C:\\Users\\Public\\Documents\\VorFX\\"};
    EXPECT_EQ(fx::BrandFolderCandidatesFrom(std::string("C:\\Users\\Ada\\Documents"), LookupIn(environment), '\\'),
              expected);
    // Without the shell's answer the environment's candidates remain.
    EXPECT_EQ(fx::BrandFolderCandidatesFrom(std::nullopt, LookupIn(environment), '\\'),
              Strings(expected.begin() + 1, expected.end()));
}

// The process's list comes from the real environment and is kept once it has entries.
TEST(BrandFolders, ProcessListIsBuiltOnceFromTheEnvironment)
{
    // These calls change the real environment of the whole test process, which
    // BrandFolderCandidates reads. XDG_CONFIG_HOME points at a folder meant not to exist, so no
    // user-dirs.dirs on the machine picks the Documents folder.
    setenv("HOME", "/home/first", 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("XDG_CONFIG_HOME", "/nonexistent-config-for-this-test", 1);
    unsetenv("OneDrive");
    unsetenv("USERPROFILE");
    setenv("PUBLIC", "/pub", 1);
    // HOME's Documents comes first, then PUBLIC; OneDrive and USERPROFILE are unset. The
    // expectation holds only if no earlier call in this process already kept a non-empty list.
    const Strings expected = {"/home/first/Documents/VorFX/", "/pub/Documents/VorFX/"};
    EXPECT_EQ(fx::BrandFolderCandidates(), expected);

    // The new HOME and OneDrive must not show: the list built by the first call is kept.
    setenv("HOME", "/home/second", 1);
    setenv("OneDrive", "/cloud", 1);
    EXPECT_EQ(fx::BrandFolderCandidates(), expected);
}

} // namespace
