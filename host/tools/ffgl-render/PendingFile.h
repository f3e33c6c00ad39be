// A file that appears under its name only once it is complete: written under a temporary
// name in the same folder (so the rename cannot cross file systems) and renamed at the end.
// Dropped unfinished, the temporary file goes and an older file of the name stays as it was.
#pragma once

#include "ffglhost/Expected.h"

#include <filesystem>

namespace ffglrender {

class PendingFile {
public:
    explicit PendingFile(std::filesystem::path finalPath);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~PendingFile();

    // ".NAME.partial" beside the final name.
    const std::filesystem::path& TemporaryPath() const { return m_temporary; }
    const std::filesystem::path& FinalPath() const { return m_final; }

    // Renames the temporary file to the final name, replacing what was there.
    ffglhost::Status Commit();

private:
    std::filesystem::path m_final;
    std::filesystem::path m_temporary;
    bool m_committed = false;
};

} // namespace ffglrender
