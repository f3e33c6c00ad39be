// The play window's input: the same sources as render (FrameSource.h) plus a camera, clips
// looped, and asked for by frame of the clock rather than in turn.
#pragma once

#include "FrameSource.h"

#include "ffglhost/Expected.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ffglrender {

// How much of a clip's pictures the play window keeps for looping: 64 frames of 1920x1080.
inline constexpr size_t kLoopCacheBytes = size_t(64) * 1920 * 1080 * 4;

// Which of a looped clip's frames shows at the clock's frame `frame`.
uint32_t LoopedFrame(uint64_t frame, std::optional<uint32_t> frameCount);

class PlayInput {
public:
    // path as --input takes it: empty for the performer, a picture, folder or video file,
    // a camera (a character device such as /dev/video0), or "-" for a stream on standard
    // input, read as it comes, as render reads it.
    // framesPerSecond: --fps, which clips are sampled at; empty: their own rate.
    static ffglhost::Expected<PlayInput> Open(const std::string& path, FrameSize performerSize,
                                              std::optional<double> framesPerSecond);

    PlayInput(PlayInput&&) noexcept;
    PlayInput& operator=(PlayInput&&) noexcept;
    PlayInput(const PlayInput&) = delete;
    PlayInput& operator=(const PlayInput&) = delete;
    ~PlayInput();

    FrameSize Size() const { return m_source->Size(); }
    // The input's own rate (FrameSource::FramesPerSecond).
    std::optional<double> FramesPerSecond() const { return m_source->FramesPerSecond(); }

    // The picture at the clock's frame `frame` into `picture` (premultiplied RGBA, rows
    // bottom to top); false when it is the picture handed out last, which then stays as it
    // is. A clip starts again after its last frame; a camera gives its newest frame.
    ffglhost::Expected<bool> PictureAt(uint64_t frame, std::vector<uint8_t>& picture);
    // After a PictureAt: why a stream ended when its sender did not simply stop, once; empty
    // when there is nothing to say.
    std::string TakeWarning() { return std::exchange(m_warning, {}); }

private:
    PlayInput(std::string path, FrameSize performerSize, std::optional<double> framesPerSecond,
              std::unique_ptr<FrameSource> source);
    ffglhost::Status Reopen();

    std::string m_path;
    FrameSize m_performerSize;
    std::optional<double> m_framesPerSecond;
    std::unique_ptr<FrameSource> m_source;
    std::optional<uint32_t> m_shown; // the source frame handed out last
    uint32_t m_next = 0;             // the next frame the source gives
    bool m_ended = false;            // a stream that ended: its last picture stays
    std::string m_warning;
    // A clip's first frames as decoded, as many as kLoopCacheBytes hold: a short clip loops
    // from memory instead of being decoded again from its start every time.
    std::vector<std::vector<uint8_t>> m_cache;
    size_t m_cacheBytes = 0;
};

// A stream (a capture device) read on a thread of its own: each Next gives the newest frame
// that arrived, so that a slow reader drops frames instead of falling behind.
std::unique_ptr<FrameSource> OpenLiveFrames(std::unique_ptr<FrameSource> stream);

} // namespace ffglrender
