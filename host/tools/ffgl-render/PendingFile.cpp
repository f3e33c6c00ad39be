/*
 * Writes to ".NAME.partial" beside the final path and renames it on Commit; for example,
 * "out/a.mp4" is written as "out/.a.mp4.partial".
 */
#include "PendingFile.h"

#include <system_error>

namespace ffglrender {

namespace fs = std::filesystem;

// m_temporary is built from m_final, so m_final must stay declared first.
PendingFile::PendingFile(fs::path finalPath)
    : m_final(std::move(finalPath)),
      m_temporary(m_final.parent_path() / ("." + m_final.filename().string() + ".partial"))
{
}

PendingFile::~PendingFile()
{
    if (!m_committed) {
        std::error_code ignored;
        fs::remove(m_temporary, ignored);
    }
}

ffglhost::Status PendingFile::Commit()
{
    std::error_code error;
    // On failure m_committed stays false, so the destructor still removes the temporary file.
    fs::rename(m_temporary, m_final, error);
    if (error)
        return ffglhost::Status::Failure("cannot rename " + m_temporary.string() + " to " + m_final.string() + ": " +
                                         error.message());
    m_committed = true;
    return ffglhost::Status::Ok();
}

} // namespace ffglrender
