/*
 * Maps an --out path to either a video container or a folder of PNG frames, and turns a chosen
 * container into an ffmpeg command line. ParseOutputTarget matches the lowercased extension
 * against the VideoFormats table, a static table, so OutputTarget can keep a pointer into it.
 * EncoderArguments then describes raw frames on standard input, followed by that format's codec
 * settings and the output file.
 */
#include "OutputTarget.h"

#include "CommandLine.h"
#include "Ffmpeg.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ffglrender {
namespace {

// Names that look like a file the user wants but that this tool would otherwise make a
// folder of.
const char* const kUnwrittenExtensions[] = {".avi", ".mkv", ".m4v",  ".flv",  ".wmv", ".mpg",  ".mpeg", ".ogv",
                                            ".png", ".jpg", ".jpeg", ".webp", ".tif", ".tiff", ".bmp",  ".apng"};

// The extension with its dot, lowercased, so "Clip.MOV" matches ".mov"; it is empty when the name
// has no extension.
std::string LowerExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

const std::vector<VideoFormat>& VideoFormats()
{
    static const std::vector<VideoFormat> kFormats = {
        {".mp4", "mp4", false, "H.264, no alpha"},
        {".mov", "mov", true, "ProRes 4444 with alpha"},
        {".webm", "webm", true, "VP9 with alpha"},
        {".gif", "gif", false, "GIF, no alpha"},
    };
    return kFormats;
}

ffglhost::Expected<OutputTarget> ParseOutputTarget(const std::string& path)
{
    using Result = ffglhost::Expected<OutputTarget>;
    if (path.empty())
        return Result::Failure("--out needs a folder or a video file");
    const std::string extension = LowerExtension(path);
    // A path whose extension is neither a video format nor in the refused list stays a folder, so
    // "renders" or "take.1" become folders of PNG files.
    OutputTarget target{path, nullptr};
    for (const VideoFormat& format : VideoFormats()) {
        if (extension == format.extension)
            target.video = &format;
    }
    const bool unwritten = std::any_of(std::begin(kUnwrittenExtensions), std::end(kUnwrittenExtensions),
                                       [&](const char* other) { return extension == other; });
    // The refusal lists every video extension after the folder choice, as "... (PNG files), .mp4,
    // .mov, .webm, .gif".
    if (target.video == nullptr && unwritten) {
        std::string known;
        for (const VideoFormat& format : VideoFormats())
            known += std::string(", ") + format.extension;
        return Result::Failure("cannot write " + extension + " files; --out takes a folder (PNG files)" + known);
    }
    return Result::Success(target);
}

std::vector<std::string> EncoderArguments(const VideoFormat& format, uint32_t width, uint32_t height,
                                          double framesPerSecond, const std::string& outputPath)
{
    // Options before -i describe the pipe. rgba is 4 bytes a pixel and rgb24 is 3, so the frames
    // written to the pipe must match the format's alpha flag; -y lets ffmpeg replace an existing
    // file at outputPath.
    std::vector<std::string> arguments = {"-hide_banner",
                                          "-loglevel",
                                          "error",
                                          "-nostdin",
                                          "-y",
                                          "-f",
                                          "rawvideo",
                                          "-pix_fmt",
                                          format.alpha ? "rgba" : "rgb24",
                                          "-s",
                                          SizeText(width, height),
                                          "-framerate",
                                          RateText(framesPerSecond),
                                          "-i",
                                          "pipe:0",
                                          "-an"};
    const std::string extension = format.extension;
    std::vector<std::string> encoder;
    // The -pix_fmt in each branch sets the encoded format, apart from the input format above. For
    // .mp4 the pad filter rounds each side up to even, so 641x361 is encoded as 642x362.
    if (extension == ".mp4") {
        // 4:2:0 needs even sides: odd ones get one black row or column.
        encoder = {"-vf",       "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                   "-c:v",      "libx264",
                   "-preset",   "medium",
                   "-crf",      "18",
                   "-pix_fmt",  "yuv420p",
                   "-movflags", "+faststart"};
    } else if (extension == ".mov") {
        // ProRes profile 4444 with a 10-bit 4:4:4 pixel format that has an alpha plane, so
        // transparency is kept.
        encoder = {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"};
    } else if (extension == ".webm") {
        // The alternate reference frames of libvpx cannot carry alpha.
        encoder = {"-c:v",    "libvpx-vp9", "-pix_fmt",  "yuva420p", "-crf",      "30", "-b:v",          "0",
                   "-row-mt", "1",          "-deadline", "good",     "-cpu-used", "4",  "-auto-alt-ref", "0"};
    } else if (extension == ".gif") {
        // One palette for the whole clip, made from the clip.
        encoder = {"-filter_complex",
                   "[0:v]split[frames][sample];[sample]palettegen[palette];"
                   "[frames][palette]paletteuse",
                   "-loop", "0"};
    }
    // Codec options go after the input and before -f and the file name, so they apply to the
    // output file, which ends the list.
    arguments.insert(arguments.end(), encoder.begin(), encoder.end());
    arguments.insert(arguments.end(), {"-f", format.muxer, outputPath});
    return arguments;
}

} // namespace ffglrender
