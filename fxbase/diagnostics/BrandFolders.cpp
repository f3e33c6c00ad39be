/*
 * Builds the ordered list of brand folders, each ending in a separator. The platform Documents
 * folder comes first, then Documents under the OneDrive, USERPROFILE and PUBLIC roots from the
 * environment. The POSIX Documents lookup tries XDG_DOCUMENTS_DIR from the environment, then the
 * last such line of user-dirs.dirs under XDG_CONFIG_HOME or HOME/.config, expanding $HOME; it
 * falls back to HOME/Documents. Environment and file access come in as callables, so every lookup
 * can run against given values. Only BrandFolderCandidates reaches the platform, and it keeps its
 * result in a function-local static.
 */
#include "fxbase/diagnostics/BrandFolders.h"

#include "fxbase/diagnostics/platform/UserFiles.h"

namespace fx {

namespace {

// An empty value is treated like an unset one, so no path is ever built from it.
std::optional<std::string> NonEmpty(const EnvironmentLookup& environment, const char* name)
{
    std::optional<std::string> value = environment(name);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

void TrimTrailingSeparators(std::string& path, char separator)
{
    // Stops at one character, so "/" stays "/" rather than becoming empty, while "/home/u//"
    // becomes "/home/u".
    while (path.size() > 1 && path.back() == separator)
        path.pop_back();
}

// folder + separator + rest, without doubling a separator the folder already ends in.
std::string JoinUnder(std::string folder, char separator, const std::string& rest)
{
    TrimTrailingSeparators(folder, separator);
    // A root folder would otherwise give "//rest"; clearing it makes JoinUnder("/", '/',
    // "Documents") return "/Documents".
    if (folder.size() == 1 && folder[0] == separator)
        folder.clear();
    return folder + separator + rest;
}

// A value as user-dirs.dirs writes it: "$HOME/Docs" in double quotes with backslash
// escapes, or an absolute path. Anything else (a relative path, $HOME without a home)
// is no answer.
std::optional<std::string> ExpandUserDir(std::string value, const std::optional<std::string>& home)
{
    if (!value.empty() && value.front() == '"') {
        std::string unquoted;
        size_t i = 1;
        for (; i < value.size() && value[i] != '"'; ++i) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // value.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unquoted += value[i];
        }
        if (i == value.size()) // no closing quote
            return std::nullopt;
        value = unquoted;
    }
    for (const char* homeWord : {"$HOME", "${HOME}"}) {
        const std::string word = homeWord;
        // The word must be followed by '/' or the end, so "$HOMEDIR/x" is not expanded; with home
        // "/home/u", "$HOME/Docs" becomes "/home/u/Docs".
        if (value.compare(0, word.size(), word) == 0 && (value.size() == word.size() || value[word.size()] == '/')) {
            if (!home)
                return std::nullopt;
            value = *home + value.substr(word.size());
            break;
        }
    }
    // Rejects relative values and variables left unexpanded, such as "Docs" or "$USER/Docs".
    if (value.empty() || value.front() != '/')
        return std::nullopt;
    TrimTrailingSeparators(value, '/');
    // A documents directory set to the home folder itself means "none" to xdg-user-dirs.
    if (home) {
        std::string homeFolder = *home;
        TrimTrailingSeparators(homeFolder, '/');
        if (value == homeFolder)
            return std::nullopt;
    }
    return value;
}

// The last XDG_DOCUMENTS_DIR assignment of a user-dirs.dirs text (it is sourced by shells,
// so the last one wins), as written.
std::optional<std::string> DocumentsAssignment(const std::string& text)
{
    static const std::string kKey = "XDG_DOCUMENTS_DIR=";
    std::optional<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Moving past each line feed means a text ending in '\n' ends the loop without an extra
        // empty line.
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, kKey.size(), kKey) != 0)
            continue;
        line.erase(0, first + kKey.size());
        // Drops trailing blanks, tabs and the carriage return of CRLF files; the quotes stay for
        // ExpandUserDir to handle.
        const size_t last = line.find_last_not_of(" \t\r");
        line.erase(last == std::string::npos ? 0 : last + 1);
        found = line;
    }
    return found;
}

} // namespace

std::vector<std::string> BrandFolderCandidatesFrom(const std::optional<std::string>& documentsFolder,
                                                   const EnvironmentLookup& environment, char separator)
{
    const std::string brand = std::string(kBrandFolderName) + separator;
    std::vector<std::string> candidates;
    // An empty Documents folder is skipped, just like an empty environment value.
    if (documentsFolder && !documentsFolder->empty())
        candidates.push_back(JoinUnder(*documentsFolder, separator, brand));
    for (const char* name : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
        if (std::optional<std::string> root = NonEmpty(environment, name))
            candidates.push_back(JoinUnder(*root, separator, "Documents" + (separator + brand)));
    }
    return candidates;
}

std::optional<std::string> PosixDocumentsFolder(const EnvironmentLookup& environment, const TextFileReader& readFile)
{
    const std::optional<std::string> home = NonEmpty(environment, "HOME");
    if (std::optional<std::string> configured = NonEmpty(environment, "XDG_DOCUMENTS_DIR")) {
        // A value that does not expand to an absolute path falls through to user-dirs.dirs rather
        // than ending the search.
        if (std::optional<std::string> folder = ExpandUserDir(*configured, home))
            return folder;
    }
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    std::string configHome = NonEmpty(environment, "XDG_CONFIG_HOME").value_or("");
    if (!configHome.empty() && configHome.front() != '/')
        configHome.clear();
    if (configHome.empty() && home)
        configHome = *home + "/.config";
    if (!configHome.empty()) {
        if (std::optional<std::string> text = readFile(configHome + "/user-dirs.dirs")) {
            if (std::optional<std::string> assignment = DocumentsAssignment(*text)) {
                if (std::optional<std::string> folder = ExpandUserDir(*assignment, home))
                    return folder;
            }
        }
    }
    // Also reached when the configured directory equals the home folder, because ExpandUserDir
    // rejects that.
    if (home)
        return JoinUnder(*home, '/', "Documents");
    return std::nullopt;
}

const std::vector<std::string>& BrandFolderCandidates()
{
    static std::vector<std::string> candidates;
    // An empty result is not kept, so the whole lookup runs again at the next call.
    if (candidates.empty())
        candidates = BrandFolderCandidatesFrom(platform::DocumentsFolder(), platform::EnvironmentValue,
                                               platform::kPathSeparator);
    return candidates;
}

} // namespace fx
