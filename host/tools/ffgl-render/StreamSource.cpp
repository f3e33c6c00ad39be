// Video that arrives as it is made: this process's standard input (a pipe from another
// program) or a capture device. Nothing can be probed ahead without eating the stream, so
// ffmpeg sends each frame as a PAM picture, whose header tells the size, and its rate is
// read from the stream description ffmpeg prints before the first frame.
#include "Ffmpeg.h"
#include "FrameSource.h"

#include "ffglhost/ChildProcess.h"
#include "ffglhost/RgbaImage.h"

#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>

namespace ffglrender {
namespace {

// What a PAM header may hold at most; a stream that sends more is not PAM.
constexpr size_t kLongestPamHeader = 256;

struct PamHeader {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Reads up to and including "ENDHDR\n". Nothing at the end of the stream.
std::optional<std::string> ReadHeaderText(ffglhost::ChildProcess& decoder)
{
    std::string text;
    char c = 0;
    while (text.size() < kLongestPamHeader && decoder.Read(&c, 1) == 1) {
        text += c;
        if (c == '\n' && text.size() >= 7 && text.compare(text.size() - 7, 7, "ENDHDR\n") == 0)
            return text;
    }
    return std::nullopt;
}

} // namespace

ffglhost::Expected<FrameSize> ParsePamHeader(const std::string& text)
{
    using Result = ffglhost::Expected<FrameSize>;
    FrameSize size;
    std::string tupleType;
    uint32_t depth = 0;
    uint32_t maximum = 0;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    if (line != "P7")
        return Result::Failure("ffmpeg did not send PAM pictures");
    while (std::getline(lines, line) && line != "ENDHDR") {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "WIDTH")
            words >> size.width;
        else if (key == "HEIGHT")
            words >> size.height;
        else if (key == "DEPTH")
            words >> depth;
        else if (key == "MAXVAL")
            words >> maximum;
        else if (key == "TUPLTYPE")
            words >> tupleType;
    }
    if (depth != 4 || maximum != 255 || tupleType != "RGB_ALPHA")
        return Result::Failure("ffmpeg sent pictures other than 8-bit RGBA");
    if (size.width == 0 || size.height == 0 || size.width > kMaximumSide || size.height > kMaximumSide)
        return Result::Failure("the stream's pictures are " + SizeText(size.width, size.height) + ", not 1.." +
                               std::to_string(kMaximumSide) + " a side");
    return Result::Success(size);
}

std::optional<double> StreamRate(const std::string& description)
{
    static const std::regex kVideoStream(R"(Stream #0:[0-9]+[^\n]*: Video: [^\n]*?, ([0-9]+(\.[0-9]+)?) fps,)");
    std::smatch match;
    if (!std::regex_search(description, match, kVideoStream))
        return std::nullopt;
    return ParsePositiveNumber(match[1]);
}

std::vector<std::string> StreamDecoderArguments(const std::string& ffmpeg, const StreamInput& input,
                                                std::optional<double> framesPerSecond, double startSeconds)
{
    // At "info" ffmpeg describes the stream (its rate) before the first frame; -nostats keeps
    // the progress lines out. -nostdin stops it taking keys from a terminal; a pipe it reads
    // as its input all the same.
    std::vector<std::string> arguments = {ffmpeg, "-hide_banner", "-nostats", "-loglevel", "info", "-nostdin"};
    if (startSeconds > 0.0)
        arguments.insert(arguments.end(), {"-ss", RateText(startSeconds)});
    if (input.device.empty()) {
        arguments.insert(arguments.end(), {"-i", "pipe:0"});
    } else {
        // The device by its absolute path: nothing in it reads as an option.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(input.device, error);
        arguments.insert(arguments.end(), {"-f", kCaptureFormat, "-i", (error ? input.device : absolute.string())});
    }
    arguments.insert(arguments.end(), {"-map", "0:v:0"});
    if (framesPerSecond)
        arguments.insert(arguments.end(), {"-vf", "fps=" + RateText(*framesPerSecond)});
    else
        arguments.insert(arguments.end(), {"-fps_mode", "passthrough"});
    arguments.insert(arguments.end(), {"-f", "image2pipe", "-c:v", "pam", "-pix_fmt", "rgba", "pipe:1"});
    return arguments;
}

namespace {

class StreamSource : public FrameSource {
public:
    StreamSource(std::string name, ffglhost::ChildProcess decoder, ffglhost::RgbaImage first, double framesPerSecond)
        : m_name(std::move(name)), m_decoder(std::move(decoder)), m_size{first.width, first.height},
          m_current(std::move(first)), m_framesPerSecond(framesPerSecond)
    {
    }

    ~StreamSource() override
    {
        Stop();
        m_decoder.Wait();
    }

    void Stop() override
    {
        std::lock_guard<std::mutex> lock(m_stopping);
        m_decoder.Stop();
    }

    FrameSize Size() const override { return m_size; }
    std::optional<double> FramesPerSecond() const override { return m_framesPerSecond; }
    bool IsStream() const override { return true; }
    std::optional<std::string> EndedEarly() const override { return m_ended; }

    ffglhost::Status Next(uint32_t frame, std::vector<uint8_t>& picture) override
    {
        if (frame > 0 && !m_ended) {
            auto read = ReadFrame();
            if (!read)
                return ffglhost::Status::Failure(read.Error());
            if (!*read)
                m_ended = EndWarning(frame);
        }
        picture = ffglhost::PremultipliedAlpha(m_current).BottomUpRows();
        return ffglhost::Status::Ok();
    }

    // False at the end of the stream.
    ffglhost::Expected<bool> ReadFrame()
    {
        using Result = ffglhost::Expected<bool>;
        const std::optional<std::string> header = ReadHeaderText(m_decoder);
        if (!header)
            return Result::Success(false);
        auto size = ParsePamHeader(*header);
        if (!size)
            return Result::Failure(size.Error());
        if (size->width != m_size.width || size->height != m_size.height)
            return Result::Failure(m_name + " changed its size from " + SizeText(m_size.width, m_size.height) + " to " +
                                   SizeText(size->width, size->height));
        ffglhost::RgbaImage image = ffglhost::RgbaImage::Blank(m_size.width, m_size.height);
        if (m_decoder.Read(image.pixels.data(), image.pixels.size()) != image.pixels.size())
            return Result::Success(false);
        m_current = std::move(image);
        return Result::Success(true);
    }

private:
    // A stream ends when its sender stops: quietly, unless ffmpeg gave up on it.
    std::string EndWarning(uint32_t frames)
    {
        int code = 0;
        {
            // Stop may come from another thread meanwhile; the decoder has closed its output.
            std::lock_guard<std::mutex> lock(m_stopping);
            code = m_decoder.Wait();
        }
        if (code == 0)
            return {};
        return "ffmpeg stopped reading " + m_name + " after " + std::to_string(frames) +
               " frames: " + ErrorReason(m_decoder.ErrorText(), "ffmpeg");
    }

    std::string m_name;
    ffglhost::ChildProcess m_decoder;
    FrameSize m_size;
    ffglhost::RgbaImage m_current; // straight alpha
    double m_framesPerSecond;
    std::optional<std::string> m_ended;
    std::mutex m_stopping; // between Stop and the Wait at the end of the stream
};

} // namespace

ffglhost::Expected<std::unique_ptr<FrameSource>> OpenStream(const StreamInput& input, const SourceRequest& request)
{
    using Result = ffglhost::Expected<std::unique_ptr<FrameSource>>;
    if (request.loop)
        return Result::Failure("--loop cannot start a stream again");
    auto ffmpeg = FindFfmpegProgram("ffmpeg", "reading video");
    if (!ffmpeg)
        return Result::Failure(ffmpeg.Error());
    const std::string name = input.device.empty() ? "the standard input" : input.device;
    auto decoder = ffglhost::ChildProcess::Start(
        StreamDecoderArguments(*ffmpeg, input, request.framesPerSecond, request.startSeconds),
        ffglhost::ChildPipes{false, true, input.device.empty()});
    if (!decoder)
        return Result::Failure(decoder.Error());

    // The first frame tells the size, which everything after depends on.
    const std::optional<std::string> header = ReadHeaderText(*decoder);
    auto size = header ? ParsePamHeader(*header) : ffglhost::Expected<FrameSize>::Failure("");
    if (!header || !size) {
        const int code = decoder->Wait();
        std::string reason = header      ? size.Error()
                             : code == 0 ? "it held no frame"
                                         : ErrorReason(decoder->ErrorText(), "ffmpeg");
        // ffmpeg names the input by its own name for it; the user knows it as `name`.
        for (const std::string& own : {std::string("pipe:0: "), input.device + ": "}) {
            if (reason.rfind(own, 0) == 0)
                reason.erase(0, own.size());
        }
        return Result::Failure("cannot read " + name + " as a video: " + reason);
    }
    ffglhost::RgbaImage first = ffglhost::RgbaImage::Blank(size->width, size->height);
    if (decoder->Read(first.pixels.data(), first.pixels.size()) != first.pixels.size())
        return Result::Failure("cannot read " + name + " as a video: its first frame is cut off");
    const double framesPerSecond =
        request.framesPerSecond.value_or(StreamRate(decoder->ErrorText()).value_or(kDefaultFramesPerSecond));
    return Result::Success(std::make_unique<StreamSource>(name, decoder.Take(), std::move(first), framesPerSecond));
}

} // namespace ffglrender
