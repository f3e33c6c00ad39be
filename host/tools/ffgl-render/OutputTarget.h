// Where a render goes, told by the --out path: a video file by its extension, else a
// folder of PNG files.
#pragma once

#include "ffglhost/Expected.h"

#include <string>
#include <vector>

namespace ffglrender {

struct VideoFormat {
    const char* extension; // ".mp4"
    const char* muxer;     // ffmpeg's name for the container
    bool alpha;            // keeps transparency; else frames are flattened over a background
    const char* description;
};

// .mp4 (H.264), .mov (ProRes 4444 with alpha), .webm (VP9 with alpha), .gif.
const std::vector<VideoFormat>& VideoFormats();

struct OutputTarget {
    std::string path;
    const VideoFormat* video = nullptr; // null: a folder of PNG files
};

// Failure for extensions of pictures or videos this tool does not write (".avi", ".png"),
// naming what it does write.
ffglhost::Expected<OutputTarget> ParseOutputTarget(const std::string& path);

// ffmpeg's arguments after the program, for raw frames of width x height on standard
// input (rgba when the format keeps alpha, else rgb24) and the file at outputPath.
std::vector<std::string> EncoderArguments(const VideoFormat& format, uint32_t width, uint32_t height,
                                          double framesPerSecond, const std::string& outputPath);

} // namespace ffglrender
