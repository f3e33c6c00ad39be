// Where finished frames go, one after another: a folder of PNG files or a video file
// encoded by ffmpeg. A sink dropped before Finish leaves nothing half-written.
#pragma once

#include "OutputTarget.h"

#include "ffglhost/Expected.h"
#include "ffglhost/RgbaImage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ffglrender {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Frames come in order, rows top to bottom, straight alpha (opaque when flattened).
    virtual ffglhost::Status Write(uint32_t frame, const ffglhost::RgbaImage& picture) = 0;
    // After the last frame: completes the output.
    virtual ffglhost::Status Finish() = 0;
    // What was written, for the closing line.
    virtual std::string Describe(uint32_t frames) const = 0;
};

// frame_0000.png, ... in the folder, made (with its parents) if missing.
ffglhost::Expected<std::unique_ptr<FrameSink>> OpenPngFolder(const std::string& folder);

// Starts ffmpeg on a temporary file beside the target. Frames for formats without alpha
// must come flattened.
ffglhost::Expected<std::unique_ptr<FrameSink>> OpenVideoFile(const OutputTarget& target, uint32_t width,
                                                             uint32_t height, double framesPerSecond);

// "frame_0007.png"
std::string FrameFileName(uint32_t frame);

// Whether a file name is one this tool writes into a folder of frames: a frame
// ("frame_0007.png", four digits or more), its temporary name (".frame_0007.png.partial")
// or the contact sheet.
bool IsOwnFrameFile(const std::string& name);
// The name of the contact sheet in a folder of frames.
extern const char* const kContactSheetName;

// Removes what an earlier render left in the folder (IsOwnFrameFile), so that the new run's
// frames are not mixed with older ones; nothing else is touched. The number of old frames
// removed.
ffglhost::Expected<uint32_t> RemoveOldFrames(const std::string& folder);

} // namespace ffglrender
