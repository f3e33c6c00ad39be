// Pictures for the plug-in's input, one a frame: the built-in performer, a picture file, a
// folder of numbered pictures or a video file read through ffmpeg.
#pragma once

#include "CommandLine.h"

#include "ffglhost/Expected.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ffglrender {

class FrameSource {
public:
    virtual ~FrameSource() = default;

    // The size of every picture.
    virtual FrameSize Size() const = 0;
    // How many frames the source holds (folder, video), or nothing when any number will do.
    virtual std::optional<uint32_t> FrameCount() const { return std::nullopt; }
    // The rate the source was made at when it has one of its own (a video), else nothing.
    virtual std::optional<double> FramesPerSecond() const { return std::nullopt; }
    // True for a stream (a pipe, a capture device): no length of its own, it ends when its
    // sender stops (EndedEarly gives an empty warning then).
    virtual bool IsStream() const { return false; }
    // True when every frame is the same picture: it is uploaded once.
    virtual bool IsStill() const { return false; }
    // Frame 0, 1, 2, ... in order: premultiplied RGBA, rows bottom to top (as textures take
    // them), into `picture` (resized). Past its last frame a source repeats its last one.
    virtual ffglhost::Status Next(uint32_t frame, std::vector<uint8_t>& picture) = 0;
    // After a Next (on the same thread): set when the source ran out before the length it
    // announced (a cut-off video), the warning that says so. That Next's picture is not a
    // new frame; a render stops there.
    virtual std::optional<std::string> EndedEarly() const { return std::nullopt; }
    // After a Next (on the same thread): a warning for the user that does not stop the run
    // (a looped video that was cut off), once; empty when there is none.
    virtual std::string TakeWarning() { return {}; }
    // A stream: ends it early from another thread, so that a Next waiting for its sender
    // returns as at its end.
    virtual void Stop() {}
};

// The --input that names this process's standard input.
constexpr const char* kStandardInputName = "-";

struct SourceRequest {
    std::string path;        // empty: the built-in performer
    FrameSize performerSize; // the performer's picture size (the output's)
    // The clock the performer moves by and videos are sampled at; empty: a video keeps its
    // own rate, the performer moves at kDefaultFramesPerSecond.
    std::optional<double> framesPerSecond;
    double startSeconds = 0.0; // videos only
    bool loop = false;         // a video or a folder starts again after its last frame
};

// The host clock's rate for inputs without one of their own: the performer, pictures.
constexpr double kDefaultFramesPerSecond = 24.0;

// The host clock's rate of a run, render's and play's alike: the rate asked for (--fps),
// else the input's own (FrameSource::FramesPerSecond: a video's or a stream's), else
// kDefaultFramesPerSecond.
double HostFramesPerSecond(std::optional<double> asked, std::optional<double> inputOwn);

// The performer.
std::unique_ptr<FrameSource> OpenPerformer(FrameSize size, double framesPerSecond);
// The performer held at one moment of its walk: the same picture on every frame.
std::unique_ptr<FrameSource> OpenStillPerformer(FrameSize size, double seconds);
// One picture file (PNG or JPEG).
ffglhost::Expected<std::unique_ptr<FrameSource>> OpenPicture(const std::string& path);
// The PNG and JPEG files of a folder in the order of the last number in their names.
ffglhost::Expected<std::unique_ptr<FrameSource>> OpenPictureFolder(const std::string& folder, bool loop);
// A video file, sampled at the request's rate (none: the video's average rate) from its
// start or the request's start, alpha kept where it has one.
ffglhost::Expected<std::unique_ptr<FrameSource>> OpenVideo(const SourceRequest& request);

// A stream: this process's standard input (no device) or a capture device.
struct StreamInput {
    std::string device; // empty: the standard input
};
// ffmpeg's input format for capture devices.
constexpr const char* kCaptureFormat = "v4l2";

// The stream, its first frame already read to learn the size.
ffglhost::Expected<std::unique_ptr<FrameSource>> OpenStream(const StreamInput& input, const SourceRequest& request);
// ffmpeg's full command for a stream: PAM pictures on its standard output, at
// framesPerSecond or else at the stream's own pace.
std::vector<std::string> StreamDecoderArguments(const std::string& ffmpeg, const StreamInput& input,
                                                std::optional<double> framesPerSecond, double startSeconds);
// The size a PAM header ("P7\nWIDTH 64\n...ENDHDR\n") gives, for 8-bit RGBA only.
ffglhost::Expected<FrameSize> ParsePamHeader(const std::string& text);
// The rate in ffmpeg's description of its input ("Stream #0:0: Video: ..., 25 fps, ...").
std::optional<double> StreamRate(const std::string& description);

// Which of the above the path is ("-" is the standard input), with errors a user can act on: no such file, an
// unreadable picture, a file ffmpeg cannot read, ffmpeg missing.
ffglhost::Expected<std::unique_ptr<FrameSource>> OpenInput(const SourceRequest& request);

} // namespace ffglrender
