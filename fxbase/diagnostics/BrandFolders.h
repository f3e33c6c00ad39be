// The brand folders of the user's documents: where the performance log looks for its
// "perf_on" marker and writes "perf.log". Every candidate ends in a path separator.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fx {

inline constexpr const char* kBrandFolderName = "VorFX";

// Reads an environment variable; nothing when it is not set. An empty value counts as
// not set wherever a path is built from it: it would point at the root of a drive.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
// Reads a whole text file; nothing when it cannot be read.
using TextFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The process's list, built at the first call that finds it empty (so a user whose
// environment offers no folder at all is asked again at the next check). The platform's
// Documents folder is looked up at most once per process.
const std::vector<std::string>& BrandFolderCandidates();

// The list from a given Documents folder and environment, in the fixed order: the
// Documents folder, then OneDrive, USERPROFILE and PUBLIC, each with "Documents" added.
// Duplicates stay: the order decides which marker wins, and that is all that matters.
std::vector<std::string> BrandFolderCandidatesFrom(const std::optional<std::string>& documentsFolder,
                                                   const EnvironmentLookup& environment, char separator);

// The Documents folder of a Linux or macOS user: the XDG documents directory when one is
// configured (XDG_DOCUMENTS_DIR in the environment, else in user-dirs.dirs under
// $XDG_CONFIG_HOME or ~/.config), with $HOME expanded; else $HOME/Documents.
std::optional<std::string> PosixDocumentsFolder(const EnvironmentLookup& environment, const TextFileReader& readFile);

} // namespace fx
