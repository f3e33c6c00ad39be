/*
 * Checks output paths and frame sizes before a render, returning a message rather than throwing.
 * CheckWritable asks the filesystem about the path, walks up to the nearest folder that exists,
 * and proves that folder writable by creating and removing a probe file. FrameSizeProblem is plain
 * arithmetic on the size, the texture limit and the memory figure.
 */
#include "OutputChecks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace ffglrender {

namespace fs = std::filesystem;

ffglhost::Status CheckWritable(const fs::path& given, PathKind kind)
{
    using ffglhost::Status;
    // "out/" names the folder out.
    const fs::path path = given.has_filename() ? given : given.parent_path();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::exists(status) && kind == PathKind::Folder && !fs::is_directory(status))
        return Status::Failure(path.string() + " is a file, not a folder");
    if (fs::exists(status) && kind != PathKind::Folder && fs::is_directory(status))
        return Status::Failure(path.string() + " is a folder, not a file");

    // Where the first new entry will be made, and its name.
    fs::path folder = kind == PathKind::Folder && fs::exists(status) ? path : path.parent_path();
    fs::path entry = kind == PathKind::Folder && fs::exists(status) ? fs::path("frame") : path.filename();
    if (folder.empty())
        folder = ".";
    if (kind == PathKind::File && !fs::is_directory(folder, error))
        return Status::Failure("no folder " + folder.string() + " for " + path.string());
    // Walks up past folders still to be made, keeping the topmost missing one as the entry. For
    // a/b/c.mp4 with only a existing, the probe goes in a and is named after b; on a relative path
    // where nothing exists, the walk ends at ".".
    while (!fs::exists(folder, error)) {
        entry = folder.filename();
        folder = folder.parent_path();
        if (folder.empty()) {
            folder = ".";
            break;
        }
    }
    if (!fs::is_directory(folder, error))
        return Status::Failure("cannot make " + path.string() + ": " + folder.string() + " is not a folder");

    // The probe takes the ".NAME.partial" form that PendingFile uses; it is removed afterwards
    // with errors ignored, since the check is already answered by then.
    const fs::path probe = folder / ("." + entry.string() + ".partial");
    std::FILE* file = std::fopen(probe.string().c_str(), "wb");
    if (file == nullptr)
        return Status::Failure("cannot write " + path.string() + ": " + std::strerror(errno));
    std::fclose(file);
    fs::remove(probe, error);
    return Status::Ok();
}

std::optional<std::string> FrameSizeProblem(FrameSize size, uint32_t largestTexture,
                                            std::optional<uint64_t> memoryBytes)
{
    const std::string text = SizeText(size.width, size.height);
    if (size.width > largestTexture || size.height > largestTexture)
        return text + " is larger than this OpenGL's largest texture, " + std::to_string(largestTexture) +
               " pixels a side";
    // Widened to 64 bits before multiplying, so large sizes do not wrap. For example, 3840x2160
    // needs 3840*2160*4*8 = 265,420,800 bytes, shown as 253 MiB, and is refused when the machine
    // reports less than about 506 MiB.
    const uint64_t needed = uint64_t(size.width) * size.height * 4 * kFrameCopiesInFlight;
    if (memoryBytes && needed > *memoryBytes / 2)
        return "frames of " + text + " need about " + std::to_string(needed >> 20) +
               " MiB while rendering, more than " + "half of this machine's " + std::to_string(*memoryBytes >> 20) +
               " MiB";
    return std::nullopt;
}

} // namespace ffglrender
