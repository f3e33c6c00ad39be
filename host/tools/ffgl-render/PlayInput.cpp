#include "PlayInput.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ffglrender {
namespace {

using ffglhost::Expected;

// The newest frame of a live stream, read on a thread of its own so that its pipe never
// backs up: a plug-in slower than the camera sees the camera as it is now, not as it was
// seconds of queued frames ago.
class LiveSource : public FrameSource {
public:
    explicit LiveSource(std::unique_ptr<FrameSource> stream) : m_stream(std::move(stream)), m_reader([this] { Pump(); })
    {
    }
    ~LiveSource() override
    {
        m_stream->Stop();
        m_reader.join();
    }

    FrameSize Size() const override { return m_stream->Size(); }
    std::optional<double> FramesPerSecond() const override { return m_stream->FramesPerSecond(); }
    bool IsStream() const override { return true; }

    // Waits for the first frame only; later calls take the newest one there is.
    ffglhost::Status Next(uint32_t, std::vector<uint8_t>& picture) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_arrived.wait(lock, [this] { return m_frames > 0 || m_ended; });
        if (m_ended && m_frames == m_taken)
            return ffglhost::Status::Failure("the live input stopped" + m_why);
        m_taken = m_frames;
        picture = m_latest;
        return ffglhost::Status::Ok();
    }

private:
    void Pump()
    {
        std::vector<uint8_t> incoming;
        for (uint32_t frame = 0;; ++frame) {
            const ffglhost::Status read = m_stream->Next(frame, incoming);
            const std::optional<std::string> ended = read ? m_stream->EndedEarly() : std::nullopt;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!read || ended) {
                const std::string why = read ? *ended : read.Error();
                m_why = why.empty() ? std::string() : ": " + why;
                m_ended = true;
            } else {
                std::swap(m_latest, incoming);
                ++m_frames;
            }
            m_arrived.notify_all();
            if (m_ended)
                return;
        }
    }

    std::unique_ptr<FrameSource> m_stream;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<uint8_t> m_latest; // as the stream gives it
    uint64_t m_frames = 0;         // read so far
    uint64_t m_taken = 0;          // m_frames when Next last took one
    bool m_ended = false;
    std::string m_why;    // ": " and why the stream ended, when it said
    std::thread m_reader; // last: starts once everything it uses is made
};

} // namespace

std::unique_ptr<FrameSource> OpenLiveFrames(std::unique_ptr<FrameSource> stream)
{
    return std::make_unique<LiveSource>(std::move(stream));
}

uint32_t LoopedFrame(uint64_t frame, std::optional<uint32_t> frameCount)
{
    if (!frameCount || *frameCount == 0)
        return static_cast<uint32_t>(std::min<uint64_t>(frame, UINT32_MAX));
    return static_cast<uint32_t>(frame % *frameCount);
}

Expected<PlayInput> PlayInput::Open(const std::string& path, FrameSize performerSize,
                                    std::optional<double> framesPerSecond)
{
    using Result = Expected<PlayInput>;
    // Opened as render opens it; a capture device is then read for its newest frame.
    Expected<std::unique_ptr<FrameSource>> source = OpenInput(SourceRequest{path, performerSize, framesPerSecond});
    if (!source)
        return Result::Failure(source.Error());
    std::unique_ptr<FrameSource> opened = source.Take();
    if (opened->IsStream() && path != kStandardInputName)
        opened = OpenLiveFrames(std::move(opened));
    return Result::Success(PlayInput(path, performerSize, framesPerSecond, std::move(opened)));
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
