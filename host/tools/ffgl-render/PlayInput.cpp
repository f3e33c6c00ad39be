#include "PlayInput.h"

#include "Ffmpeg.h"
#include "PlayOptions.h"

#include "ffglhost/ChildProcess.h"
#include "ffglhost/RgbaImage.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <thread>

namespace ffglrender {
namespace {

namespace fs = std::filesystem;
using ffglhost::Expected;

bool IsCamera(const std::string& path)
{
    std::error_code error;
    return path.rfind("/dev/", 0) == 0 && fs::is_character_file(path, error);
}

// The newest frame of a live decoder, read on a thread of its own so that its pipe never
// backs up: a plug-in slower than the camera sees the camera as it is now, not as it was
// seconds of queued frames ago.
class LiveSource : public FrameSource {
public:
    LiveSource(FrameSize size, ffglhost::ChildProcess decoder)
        : m_size(size), m_decoder(std::move(decoder)), m_latest(ffglhost::RgbaImage::Blank(size.width, size.height)),
          m_reader([this] { Pump(); })
    {
    }
    ~LiveSource() override
    {
        m_decoder.Stop();
        m_reader.join();
        m_decoder.Wait();
    }

    FrameSize Size() const override { return m_size; }

    // Waits for the first frame only; later calls take the newest one there is.
    ffglhost::Status Next(uint32_t, std::vector<uint8_t>& picture) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_arrived.wait(lock, [this] { return m_frames > 0 || m_ended; });
        if (m_ended && m_frames == m_taken) {
            // The reader is past its last use of the decoder once it has said it ended.
            lock.unlock();
            m_decoder.Wait();
            return ffglhost::Status::Failure("the live input stopped: " + ErrorReason(m_decoder.ErrorText(), "ffmpeg"));
        }
        m_taken = m_frames;
        picture = ffglhost::PremultipliedAlpha(m_latest).BottomUpRows();
        return ffglhost::Status::Ok();
    }

private:
    void Pump()
    {
        ffglhost::RgbaImage incoming = ffglhost::RgbaImage::Blank(m_size.width, m_size.height);
        while (m_decoder.Read(incoming.pixels.data(), incoming.pixels.size()) == incoming.pixels.size()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::swap(m_latest, incoming);
            ++m_frames;
            m_arrived.notify_all();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_arrived.notify_all();
    }

    FrameSize m_size;
    ffglhost::ChildProcess m_decoder;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    ffglhost::RgbaImage m_latest; // straight alpha
    uint64_t m_frames = 0;        // read so far
    uint64_t m_taken = 0;         // m_frames when Next last took one
    bool m_ended = false;
    std::thread m_reader; // last: starts once everything it uses is made
};

} // namespace

std::unique_ptr<FrameSource> OpenLiveFrames(FrameSize size, ffglhost::ChildProcess decoder)
{
    return std::make_unique<LiveSource>(size, std::move(decoder));
}

uint32_t LoopedFrame(uint64_t frame, std::optional<uint32_t> frameCount)
{
    if (!frameCount || *frameCount == 0)
        return static_cast<uint32_t>(std::min<uint64_t>(frame, UINT32_MAX));
    return static_cast<uint32_t>(frame % *frameCount);
}

Expected<std::unique_ptr<FrameSource>> OpenCamera(const std::string& device, double framesPerSecond)
{
    using Result = Expected<std::unique_ptr<FrameSource>>;
    auto ffprobe = FindFfmpegProgram("ffprobe", "reading a camera");
    if (!ffprobe)
        return Result::Failure(ffprobe.Error());
    auto ffmpeg = FindFfmpegProgram("ffmpeg", "reading a camera");
    if (!ffmpeg)
        return Result::Failure(ffmpeg.Error());
    // The device path starts with /dev/: no option or protocol can be read into it.
    auto probe = RunForOutput({*ffprobe, "-v", "error", "-f", "v4l2", "-select_streams", "v:0", "-show_entries",
                               "stream=width,height", "-of", "default=noprint_wrappers=1", device});
    if (!probe)
        return Result::Failure("cannot read the camera " + device + ": " + probe.Error());
    FrameSize size;
    std::istringstream lines(*probe);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("width=", 0) == 0)
            size.width = static_cast<uint32_t>(std::strtoul(line.c_str() + 6, nullptr, 10));
        else if (line.rfind("height=", 0) == 0)
            size.height = static_cast<uint32_t>(std::strtoul(line.c_str() + 7, nullptr, 10));
    }
    if (size.width == 0 || size.height == 0 || size.width > kMaximumSide || size.height > kMaximumSide)
        return Result::Failure("the camera " + device + " gives no picture size");
    auto decoder = ffglhost::ChildProcess::Start({*ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-f",
                                                  "v4l2", "-i", device, "-vf", "fps=" + RateText(framesPerSecond), "-f",
                                                  "rawvideo", "-pix_fmt", "rgba", "pipe:1"},
                                                 {false, true});
    if (!decoder)
        return Result::Failure(decoder.Error());
    return Result::Success(OpenLiveFrames(size, decoder.Take()));
}

Expected<PlayInput> PlayInput::Open(const std::string& path, FrameSize performerSize,
                                    std::optional<double> framesPerSecond)
{
    using Result = Expected<PlayInput>;
    Expected<std::unique_ptr<FrameSource>> source =
        IsCamera(path) ? OpenCamera(path, HostFramesPerSecond(framesPerSecond, std::nullopt))
                       : OpenInput(SourceRequest{path, performerSize, framesPerSecond});
    if (!source)
        return Result::Failure(source.Error());
    return Result::Success(PlayInput(path, performerSize, framesPerSecond, source.Take()));
}

PlayInput::PlayInput(std::string path, FrameSize performerSize, std::optional<double> framesPerSecond,
                     std::unique_ptr<FrameSource> source)
    : m_path(std::move(path)), m_performerSize(performerSize), m_framesPerSecond(framesPerSecond),
      m_source(std::move(source))
{
}

PlayInput::PlayInput(PlayInput&&) noexcept = default;
PlayInput& PlayInput::operator=(PlayInput&&) noexcept = default;

PlayInput::~PlayInput() = default;

ffglhost::Status PlayInput::Reopen()
{
    m_source.reset(); // a video's decoder ends before the next starts
    auto source = OpenInput(SourceRequest{m_path, m_performerSize, m_framesPerSecond});
    if (!source)
        return ffglhost::Status::Failure(source.Error());
    m_source = source.Take();
    m_next = 0;
    return ffglhost::Status::Ok();
}

Expected<bool> PlayInput::PictureAt(uint64_t frame, std::vector<uint8_t>& picture)
{
    using Result = Expected<bool>;
    if (m_source->IsStill()) {
        if (m_shown)
            return Result::Success(false);
        const ffglhost::Status read = m_source->Next(0, picture);
        if (!read)
            return Result::Failure(read.Error());
        m_shown = 0;
        return Result::Success(true);
    }
    const std::optional<uint32_t> count = m_source->FrameCount();
    const uint32_t wanted = LoopedFrame(frame, count);
    if (m_shown && *m_shown == wanted)
        return Result::Success(false);
    if (!count) {
        // The performer draws any moment; a camera gives what it has now; a stream its next
        // frame, until it ends, when its last one stays.
        if (m_ended)
            return Result::Success(false);
        const ffglhost::Status read = m_source->Next(wanted, picture);
        if (!read)
            return Result::Failure(read.Error());
        if (const std::optional<std::string> ended = m_source->EndedEarly()) {
            m_ended = true;
            m_warning = *ended;
        }
        m_shown = wanted;
        return Result::Success(true);
    }
    if (wanted < m_cache.size()) {
        picture = m_cache[wanted];
        m_shown = wanted;
        return Result::Success(true);
    }
    // A clip decodes in order: back to its start after the end, through the frames between.
    if (wanted < m_next) {
        const ffglhost::Status reopened = Reopen();
        if (!reopened)
            return Result::Failure(reopened.Error());
    }
    while (m_next <= wanted) {
        const ffglhost::Status read = m_source->Next(m_next, picture);
        if (!read)
            return Result::Failure(read.Error());
        if (m_next == m_cache.size() && m_cacheBytes + picture.size() <= kLoopCacheBytes) {
            m_cache.push_back(picture);
            m_cacheBytes += picture.size();
        }
        ++m_next;
    }
    m_shown = wanted;
    return Result::Success(true);
}

} // namespace ffglrender
