/*
 * Writes a render's frames as numbered PNG files in a folder and removes the files of an earlier
 * render. Each frame goes through PendingFile to a temporary path and is committed only after the
 * PNG write succeeds. OpenPngFolder makes sure the folder exists and returns the sink.
 * RemoveOldFrames deletes only names that IsOwnFrameFile accepts.
 */
#include "FrameSink.h"
#include "PendingFile.h"

#include "ffglhost/PngFile.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <system_error>

namespace ffglrender {
namespace {

namespace fs = std::filesystem;

class PngFolderSink : public FrameSink {
public:
    explicit PngFolderSink(fs::path folder) : m_folder(std::move(folder)) {}

    ffglhost::Status Write(uint32_t frame, const ffglhost::RgbaImage& picture) override
    {
        PendingFile file(m_folder / FrameFileName(frame));
        // Writing at zlib's default effort would take longer than many plug-ins take to
        // draw the frame.
        const ffglhost::Status written =
            ffglhost::WritePng(file.TemporaryPath().string(), picture, ffglhost::PngCompression::Fast);
        // A failed write skips Commit and returns the write's own error.
        return written ? file.Commit() : written;
    }

    ffglhost::Status Finish() override { return ffglhost::Status::Ok(); }

    std::string Describe(uint32_t frames) const override
    {
        // For 48 frames this reads DIR/frame_0000.png .. frame_0047.png.
        return (m_folder / FrameFileName(0)).string() + " .. " + FrameFileName(frames - 1);
    }

private:
    fs::path m_folder;
};

} // namespace

const char* const kContactSheetName = "contact_sheet.png";

bool IsOwnFrameFile(const std::string& name)
{
    // Matches frames, the .partial form of frame names and the contact sheet, so that every other
    // file in the folder is left in place.
    static const std::regex kOwnName(R"(frame_[0-9]{4,}\.png|\.frame_[0-9]{4,}\.png\.partial|contact_sheet\.png)");
    return std::regex_match(name, kOwnName);
}

ffglhost::Expected<uint32_t> RemoveOldFrames(const std::string& folder)
{
    using Result = ffglhost::Expected<uint32_t>;
    std::error_code error;
    std::vector<fs::path> old;
    // Paths are collected first and removed only after the listing ends; an iteration error stops
    // the loop and is handled below.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code kind;
        if (!entry->is_directory(kind) && IsOwnFrameFile(entry->path().filename().string()))
            old.push_back(entry->path());
    }
    std::error_code missing;
    // A folder that does not exist has nothing to clear and counts 0 frames.
    if (error)
        return fs::exists(folder, missing)
                   ? Result::Failure("cannot read the folder " + folder + ": " + error.message())
                   : Result::Success(0);
    uint32_t frames = 0;
    for (const fs::path& path : old) {
        fs::remove(path, error);
        if (error)
            return Result::Failure("cannot remove " + path.string() + " of an earlier render: " + error.message());
        // Only frame files are counted; partials and the contact sheet are removed but not
        // counted.
        if (path.filename().string().rfind("frame_", 0) == 0)
            ++frames;
    }
    return Result::Success(frames);
}

std::string FrameFileName(uint32_t frame)
{
    char name[32];
    // %04u pads to four digits and wider numbers grow: 7 becomes frame_0007.png, 12345 becomes
    // frame_12345.png.
    std::snprintf(name, sizeof name, "frame_%04u.png", frame);
    return name;
}

ffglhost::Expected<std::unique_ptr<FrameSink>> OpenPngFolder(const std::string& folder)
{
    using Result = ffglhost::Expected<std::unique_ptr<FrameSink>>;
    std::error_code error;
    // A path that exists but is not a folder is refused before create_directories is tried.
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        return Result::Failure(folder + " is not a folder");
    fs::create_directories(folder, error);
    if (error)
        return Result::Failure("cannot create the folder " + folder + ": " + error.message());
    return Result::Success(std::make_unique<PngFolderSink>(folder));
}

} // namespace ffglrender
