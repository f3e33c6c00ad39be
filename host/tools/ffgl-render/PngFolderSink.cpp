#include "FrameSink.h"
#include "PendingFile.h"

#include "ffglhost/PngFile.h"

#include <cstdio>
#include <filesystem>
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
        return written ? file.Commit() : written;
    }

    ffglhost::Status Finish() override { return ffglhost::Status::Ok(); }

    std::string Describe(uint32_t frames) const override
    {
        return (m_folder / FrameFileName(0)).string() + " .. " + FrameFileName(frames - 1);
    }

private:
    fs::path m_folder;
};

} // namespace

std::string FrameFileName(uint32_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04u.png", frame);
    return name;
}

ffglhost::Expected<std::unique_ptr<FrameSink>> OpenPngFolder(const std::string& folder)
{
    using Result = ffglhost::Expected<std::unique_ptr<FrameSink>>;
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        return Result::Failure(folder + " is not a folder");
    fs::create_directories(folder, error);
    if (error)
        return Result::Failure("cannot create the folder " + folder + ": " + error.message());
    return Result::Success(std::make_unique<PngFolderSink>(folder));
}

} // namespace ffglrender
