/*
 * Writes rendered frames into a video file by piping raw pixels to an ffmpeg child process, which
 * encodes into a temporary file. OpenVideoFile finds ffmpeg, checks the output path and its
 * folder, starts the encoder and wraps it in a FrameSink. Each Write sends one frame, as RGBA or
 * stripped to RGB when the target has no alpha. Finish closes the encoder's input and waits for
 * it, and commits the pending file under its final path only when ffmpeg exits with 0. A failed
 * write or a non-zero exit becomes a failure message built from the encoder's error text.
 */
#include "Ffmpeg.h"
#include "FrameSink.h"
#include "PendingFile.h"

#include "ffglhost/ChildProcess.h"

#include <optional>
#include <vector>

namespace ffglrender {
namespace {

namespace fs = std::filesystem;

class VideoFileSink : public FrameSink {
public:
    VideoFileSink(const OutputTarget& target, ffglhost::ChildProcess encoder, std::unique_ptr<PendingFile> file)
        : m_alpha(target.video->alpha), m_file(std::move(file)), m_encoder(std::move(encoder))
    {
    }

    // The encoder is stopped and waited for even after Finish has already waited, and also when
    // the render failed midway.
    ~VideoFileSink() override
    {
        if (m_encoder) {
            m_encoder->Stop();
            m_encoder->Wait();
        }
    }

    ffglhost::Status Write(uint32_t, const ffglhost::RgbaImage& picture) override
    {
        bool written = false;
        if (m_alpha) {
            written = m_encoder->Write(picture.pixels.data(), picture.pixels.size());
        } else {
            // Four bytes per RGBA pixel become three, and the alpha byte is dropped: a 640x360
            // frame of 921600 bytes gives 691200.
            m_rgb.resize(picture.pixels.size() / 4 * 3);
            for (size_t from = 0, to = 0; from < picture.pixels.size(); from += 4, to += 3) {
                m_rgb[to] = picture.pixels[from];
                m_rgb[to + 1] = picture.pixels[from + 1];
                m_rgb[to + 2] = picture.pixels[from + 2];
            }
            written = m_encoder->Write(m_rgb.data(), m_rgb.size());
        }
        if (written)
            return ffglhost::Status::Ok();
        // The encoder is waited for before EncoderFailure reads its error text.
        m_encoder->Wait();
        return EncoderFailure();
    }

    ffglhost::Status Finish() override
    {
        m_encoder->CloseInput();
        if (m_encoder->Wait() != 0)
            return EncoderFailure();
        // Commit is reached only when ffmpeg has exited with 0.
        return m_file->Commit();
    }

    std::string Describe(uint32_t) const override { return m_file->FinalPath().string(); }

private:
    // Once the encoder has ended, with its own words.
    ffglhost::Status EncoderFailure() const
    {
        const std::string path = m_file->FinalPath().string();
        return ffglhost::Status::Failure(
            "ffmpeg could not write " + path + ": " +
            ReasonAbout(ErrorReason(m_encoder->ErrorText(), "ffmpeg"), FfmpegPath(m_file->TemporaryPath()), path));
    }

    bool m_alpha;
    // Before the encoder: the encoder ends, and lets go of the file, before the file goes.
    std::unique_ptr<PendingFile> m_file;
    std::optional<ffglhost::ChildProcess> m_encoder;
    std::vector<uint8_t> m_rgb;
};

} // namespace

ffglhost::Expected<std::unique_ptr<FrameSink>> OpenVideoFile(const OutputTarget& target, uint32_t width,
                                                             uint32_t height, double framesPerSecond)
{
    using Result = ffglhost::Expected<std::unique_ptr<FrameSink>>;
    auto ffmpeg = FindFfmpegProgram("ffmpeg", std::string("writing ") + target.video->extension + " files");
    if (!ffmpeg)
        return Result::Failure(ffmpeg.Error());
    const fs::path path(target.path);
    std::error_code error;
    // A folder at the output path is refused. With an error code, is_directory answers false when
    // it cannot tell, so such a path goes on to the encoder.
    if (fs::is_directory(path, error))
        return Result::Failure(target.path + " is a folder");
    // A bare file name has no parent path and skips this check.
    if (path.has_parent_path() && !fs::is_directory(path.parent_path(), error))
        return Result::Failure("no folder " + path.parent_path().string() + " for " + target.path);

    auto file = std::make_unique<PendingFile>(path);
    std::vector<std::string> arguments = {*ffmpeg};
    const std::vector<std::string> encoder =
        EncoderArguments(*target.video, width, height, framesPerSecond, FfmpegPath(file->TemporaryPath()));
    arguments.insert(arguments.end(), encoder.begin(), encoder.end());
    auto child = ffglhost::ChildProcess::Start(arguments, {true, false});
    if (!child)
        return Result::Failure(child.Error());
    return Result::Success(std::make_unique<VideoFileSink>(target, child.Take(), std::move(file)));
}

} // namespace ffglrender
