#include "Ffmpeg.h"
#include "FrameSource.h"

#include "ffglhost/ChildProcess.h"
#include "ffglhost/NumberText.h"
#include "ffglhost/RgbaImage.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace ffglrender {
namespace {

// The probed length rounds the clip's duration to frames: one frame fewer is still a whole
// clip.
constexpr uint32_t kFramesShortOfWhole = 1;

// What ParseProbe gathers from ffprobe's output. The size it returns is already swapped for a
// quarter-turn rotation.
struct VideoFacts {
    FrameSize size;
    std::string codec;
    bool alpha = false; // VP8/VP9 with an alpha channel beside the picture
    std::optional<double> seconds;
    std::string rate; // the average frame rate as ffprobe writes it, "30000/1001"; empty: none
};

// "25/1", "30000/1001" as a number; nothing for "0/0" (no rate known) or anything else.
std::optional<double> RateValue(const std::string& rate)
{
    // Without a slash, find gives npos, substr takes the whole text and the denominator is 1, so
    // "24" gives 24.0. "30000/1001" gives about 29.97.
    const size_t slash = rate.find('/');
    const std::optional<double> numerator = ParsePositiveNumber(rate.substr(0, slash));
    const std::optional<double> denominator =
        slash == std::string::npos ? std::optional<double>(1.0) : ParsePositiveNumber(rate.substr(slash + 1));
    if (!numerator || !denominator)
        return std::nullopt;
    return *numerator / *denominator;
}

// ffprobe's "key=value" lines for the first video stream and the file.
ffglhost::Expected<VideoFacts> ParseProbe(const std::string& text, const std::string& path)
{
    VideoFacts facts;
    // Rotation comes from either the side data or the tag and is applied only after the size
    // checks. A value of 90, -90 or 270 swaps width and height, since abs(270) % 180 is 90, while
    // 0 and 180 leave them as they are.
    int rotation = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        // strtoul gives 0 for text that is not a number, and the no-video check below catches
        // that.
        if (key == "width")
            facts.size.width = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "height")
            facts.size.height = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "codec_name")
            facts.codec = value;
        else if (key == "TAG:alpha_mode" || key == "TAG:ALPHA_MODE")
            facts.alpha = value == "1";
        else if (key == "rotation" || key == "TAG:rotate")
            rotation = std::atoi(value.c_str());
        else if (key == "avg_frame_rate" && RateValue(value))
            facts.rate = value;
        else if (key == "duration" && !facts.seconds)
            facts.seconds = ParsePositiveNumber(value);
    }
    if (facts.size.width == 0 || facts.size.height == 0)
        return ffglhost::Expected<VideoFacts>::Failure("cannot read " + path + ": it has no video");
    // Both sides share one limit, so checking before the rotation swap gives the same answer as
    // checking after it.
    if (facts.size.width > kMaximumSide || facts.size.height > kMaximumSide)
        return ffglhost::Expected<VideoFacts>::Failure(path + " is " + SizeText(facts.size.width, facts.size.height) +
                                                       ", larger than a texture can be");
    // ffmpeg turns the picture upright, as players do.
    if (std::abs(rotation) % 180 == 90)
        std::swap(facts.size.width, facts.size.height);
    return ffglhost::Expected<VideoFacts>::Success(facts);
}

// Owns the ffmpeg decoder process and two frame buffers of width*height*4 bytes each. m_current
// always holds the frame that Next hands out.
class VideoSource : public FrameSource {
public:
    // `arguments` start the decoder again for a loop.
    VideoSource(std::string path, FrameSize size, double framesPerSecond, std::optional<uint32_t> frameCount,
                std::vector<std::string> arguments, bool loop, ffglhost::ChildProcess decoder)
        : m_path(std::move(path)), m_size(size), m_framesPerSecond(framesPerSecond), m_frameCount(frameCount),
          m_arguments(std::move(arguments)), m_loop(loop), m_decoder(std::move(decoder)),
          m_current(ffglhost::RgbaImage::Blank(m_size.width, m_size.height)),
          m_incoming(ffglhost::RgbaImage::Blank(m_size.width, m_size.height))
    {
    }

    // The decoder is stopped whether it is still running, has ended or is on a later loop pass.
    ~VideoSource() override
    {
        m_decoder.Stop();
        m_decoder.Wait();
    }

    FrameSize Size() const override { return m_size; }
    std::optional<uint32_t> FrameCount() const override { return m_frameCount; }
    std::optional<double> FramesPerSecond() const override { return m_framesPerSecond; }
    std::optional<std::string> EndedEarly() const override { return m_endedEarly; }
    std::string TakeWarning() override { return std::exchange(m_warning, {}); }

    ffglhost::Status Next(uint32_t, std::vector<uint8_t>& picture) override
    {
        // Once m_ended is set, no more reads happen and the held frame is returned on every call.
        if (!m_ended && !ReadFrame()) {
            const int code = m_decoder.Wait();
            // This pass can have zero frames only on the very first read, because a restart reads
            // a frame before it returns. A clip that yields nothing is therefore an error, not an
            // empty clip.
            if (m_decodedThisPass == 0)
                return ffglhost::Status::Failure(
                    "ffmpeg could not decode " + m_path + " (exit code " + std::to_string(code) +
                    "): " + ReasonAbout(ErrorReason(m_decoder.ErrorText(), "ffmpeg"), FfmpegPath(m_path), m_path));
            // Only the first pass is judged, and only when a length is known. With 100 frames
            // promised, 99 decoded still counts as whole and 98 counts as early.
            const bool early = m_passes == 0 && m_frameCount && m_decodedThisPass + kFramesShortOfWhole < *m_frameCount;
            if (m_loop) {
                if (early)
                    m_warning = EarlyEndWarning("--loop starts it again from there");
                // A restart replaces m_decoder with a fresh process built from the saved
                // arguments.
                const ffglhost::Status restarted = StartAgain();
                if (!restarted)
                    return restarted;
                // Each loop pass must begin with a new frame, so a file that decodes once and then
                // gives nothing is a failure, not an endless held frame.
                if (!ReadFrame())
                    return ffglhost::Status::Failure("ffmpeg gave no frame of " + m_path + " the second time");
            } else {
                // A clip shorter than the render holds its last frame; a cut-off one ends it.
                m_ended = true;
                // m_endedEarly is read through EndedEarly and leaves the held frame in place.
                // m_warning, by contrast, is handed out once through TakeWarning.
                if (early)
                    m_endedEarly = EarlyEndWarning("the render stops there");
            }
        }
        // Video keeps straight alpha; FFGL textures hold premultiplied colour.
        picture = ffglhost::PremultipliedAlpha(m_current).BottomUpRows();
        return ffglhost::Status::Ok();
    }

private:
    // A frame is swapped in only when the read filled it completely, so a partial read at the end
    // of the stream never reaches m_current.
    bool ReadFrame()
    {
        const size_t got = m_decoder.Read(m_incoming.pixels.data(), m_incoming.pixels.size());
        if (got != m_incoming.pixels.size())
            return false;
        std::swap(m_current, m_incoming);
        ++m_decodedThisPass;
        return true;
    }

    ffglhost::Status StartAgain()
    {
        // The same command runs again, including its -ss start point. Resetting m_decodedThisPass
        // and raising m_passes keeps later passes out of the early-end check.
        auto decoder = ffglhost::ChildProcess::Start(m_arguments, {false, true});
        if (!decoder)
            return ffglhost::Status::Failure(decoder.Error());
        m_decoder = decoder.Take();
        m_decodedThisPass = 0;
        ++m_passes;
        return ffglhost::Status::Ok();
    }

    // This is only called when early is true, and early requires m_frameCount to hold a value.
    std::string EarlyEndWarning(const std::string& consequence) const
    {
        std::string warning = m_path + " ended after " + std::to_string(m_decodedThisPass) + " frames of the " +
                              std::to_string(*m_frameCount) + " its length promises";
        // The decoder's first error line, if it has one, explains the cut.
        const std::string firstError = ReasonAbout(FirstErrorLine(m_decoder.ErrorText()), FfmpegPath(m_path), m_path);
        if (!firstError.empty())
            warning += " (ffmpeg: " + firstError + ")";
        return warning + "; " + consequence;
    }

    std::string m_path;
    FrameSize m_size;
    double m_framesPerSecond;
    // This is empty when ffprobe reports no duration. Then no early-end check runs, and the frame
    // count stays unknown to callers.
    std::optional<uint32_t> m_frameCount;
    std::vector<std::string> m_arguments;
    bool m_loop;
    ffglhost::ChildProcess m_decoder;
    ffglhost::RgbaImage m_current; // the last whole frame, straight alpha
    ffglhost::RgbaImage m_incoming;
    uint32_t m_decodedThisPass = 0;
    uint32_t m_passes = 0; // loops done
    bool m_ended = false;
    std::optional<std::string> m_endedEarly;
    std::string m_warning;
};

} // namespace

// The probe must succeed before the decoder starts. The expected frame count uses the same rate
// text that goes into ffmpeg's fps filter, so the count and the decoded frames agree.
ffglhost::Expected<std::unique_ptr<FrameSource>> OpenVideo(const SourceRequest& request)
{
    const std::string& path = request.path;
    using Result = ffglhost::Expected<std::unique_ptr<FrameSource>>;
    auto ffprobe = FindFfmpegProgram("ffprobe", "reading video");
    if (!ffprobe)
        return Result::Failure(ffprobe.Error());
    auto ffmpeg = FindFfmpegProgram("ffmpeg", "reading video");
    if (!ffmpeg)
        return Result::Failure(ffmpeg.Error());

    // Both programs get the name FfmpegPath gives. Messages pass it through ReasonAbout so that
    // they show the path as the user typed it.
    const std::string file = FfmpegPath(path);
    // Only the first video stream is asked about, together with the file's duration, each as one
    // key=value line.
    auto probe =
        RunForOutput({*ffprobe, "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=width,height,codec_name,avg_frame_rate:stream_tags=alpha_mode:stream_side_data=rotation:"
                      "format=duration",
                      "-of", "default=noprint_wrappers=1", file});
    if (!probe) {
        // ffprobe names the file as it was given to it; the user knows it by its own name.
        return Result::Failure("cannot read " + path +
                               " as a picture or a video: " + ReasonAbout(probe.Error(), file, path));
    }
    auto facts = ParseProbe(*probe, path);
    if (!facts)
        return Result::Failure(facts.Error());

    // Without --fps the clip keeps its own rate; a stream that tells none gets the default.
    const std::string rate = request.framesPerSecond ? RateText(*request.framesPerSecond)
                             : !facts->rate.empty()  ? facts->rate
                                                     : RateText(kDefaultFramesPerSecond);
    // A rate text that RateValue cannot read falls back to kDefaultFramesPerSecond for counting
    // and timing, while the decoder still gets the text.
    const double rateValue = RateValue(rate).value_or(kDefaultFramesPerSecond);
    std::optional<uint32_t> frameCount;
    // Example: a 10 s clip read from --start 2 at 25 fps gives lround(8 * 25) = 200 frames. A
    // sliver of 0.01 s at 25 fps rounds to 0 and is raised to 1.
    if (facts->seconds) {
        // A start at or past the end is refused here, because the decoder would give no frame.
        if (request.startSeconds >= *facts->seconds)
            return Result::Failure("--start " + ffglhost::NumberText(request.startSeconds) + " is past the end of " +
                                   path + ", " + ffglhost::NumberText(*facts->seconds) + " s long");
        frameCount = std::max<uint32_t>(
            1, static_cast<uint32_t>(std::lround((*facts->seconds - request.startSeconds) * rateValue)));
    }

    // With -nostdin, ffmpeg does not read the terminal, and -loglevel error keeps its error text
    // short enough for ErrorReason.
    std::vector<std::string> arguments = {*ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin"};
    // ffmpeg's own VP8/VP9 decoders drop the alpha channel; libvpx's keep it.
    if (facts->alpha && facts->codec == "vp9")
        arguments.insert(arguments.end(), {"-c:v", "libvpx-vp9"});
    else if (facts->alpha && facts->codec == "vp8")
        arguments.insert(arguments.end(), {"-c:v", "libvpx"});
    // Before the input: a seek to the nearest key frame, then decoding up to the time.
    if (request.startSeconds > 0.0)
        arguments.insert(arguments.end(), {"-ss", RateText(request.startSeconds)});
    // The fps filter makes ffmpeg emit frames at exactly the chosen rate. Raw RGBA on pipe:1 gives
    // width*height*4 bytes per frame, the size of m_incoming. ffmpeg turns the picture upright,
    // which matches the swapped size.
    arguments.insert(arguments.end(), {"-i", file, "-map", "0:v:0", "-vf", "fps=" + rate, "-f", "rawvideo", "-pix_fmt",
                                       "rgba", "pipe:1"});
    auto decoder = ffglhost::ChildProcess::Start(arguments, {false, true});
    if (!decoder)
        return Result::Failure(decoder.Error());
    // The full command is moved in and kept so that StartAgain can run it again for --loop.
    return Result::Success(std::make_unique<VideoSource>(path, facts->size, rateValue, frameCount, std::move(arguments),
                                                         request.loop, decoder.Take()));
}

} // namespace ffglrender
