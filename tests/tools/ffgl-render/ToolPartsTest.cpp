// The tool's parts that decide something on their own: backgrounds, output targets,
// ramps, the progress bar, frame-time figures and files that appear only when complete.
#include "Background.h"
#include "ContactSheet.h"
#include "Ffmpeg.h"
#include "FrameSource.h"
#include "MaskSourceHint.h"
#include "OutputChecks.h"
#include "OutputTarget.h"
#include "ParameterSetting.h"
#include "PendingFile.h"
#include "RenderProgress.h"
#include "ToolTestSupport.h"

#include "ffglhost/FrameTiming.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tooltest {
namespace {

using ffglrender::Background;

// The colour is checked only when checker is false.
struct BackgroundCase {
    std::string text;
    bool checker;
    std::array<uint8_t, 3> colour;
};

class BackgroundText : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(BackgroundText, NamesAColourOrTheCheckerboard)
{
    auto background = ffglrender::ParseBackground(GetParam().text);
    ASSERT_TRUE(background) << background.Error();
    EXPECT_EQ(background->checker, GetParam().checker);
    if (!GetParam().checker) {
        EXPECT_EQ(background->colour, GetParam().colour);
    }
}

// The checkerboard word and colour names are accepted in any letter case, and hex colours with or
// without '#'. For example, "#FF8000" gives 255, 128, 0 and "0a0b0c" gives 10, 11, 12.
INSTANTIATE_TEST_SUITE_P(Forms, BackgroundText,
                         ::testing::Values(BackgroundCase{"checker", true, {}}, BackgroundCase{"Checker", true, {}},
                                           BackgroundCase{"#FF8000", false, {255, 128, 0}},
                                           BackgroundCase{"0a0b0c", false, {10, 11, 12}},
                                           BackgroundCase{"white", false, {255, 255, 255}},
                                           BackgroundCase{"Gray", false, {128, 128, 128}}));

TEST(BackgroundText, RejectsWhatIsNoColour)
{
    // These are refused: an empty string, five or seven hex digits, a non-hex digit, an unknown
    // name, and "checkers", which shows that only the whole word "checker" is taken.
    for (const char* text : {"", "#12345", "#1234567", "#gg0000", "purple", "checkers"})
        EXPECT_FALSE(ffglrender::ParseBackground(text)) << text;
}

// Premultiplied colour over the background: colour + background * (1 - alpha), opaque.
TEST(Flatten, LaysThePictureOverTheBackground)
{
    // Traced for the first pixel, with alpha 128: 1 - 128/255 ≈ 0.498, so red is 100 + 200 × 0.498
    // ≈ 200, green is 50 + 200 × 0.498 ≈ 150 and blue is 0 + 100 × 0.498 ≈ 50. The transparent
    // pixel becomes the bare background, the opaque one is left as it is, and every alpha ends at
    // 255.
    ffglhost::RgbaImage picture = ffglhost::RgbaImage::Blank(3, 1);
    picture.pixels = {100, 50, 0, 128, /**/ 0, 0, 0, 0, /**/ 10, 20, 30, 255};
    Background background;
    background.colour = {200, 200, 100};
    ffglrender::Flatten(picture, background);
    EXPECT_EQ(picture.pixels, (std::vector<uint8_t>{200, 150, 50, 255, /**/ 200, 200, 100, 255, /**/ 10, 20, 30, 255}));
}

TEST(Flatten, ColourAboveItsAlphaSaturates)
{
    // 250 + 255 × (1 - 10/255) = 495, which must clamp to 255 rather than wrap around.
    ffglhost::RgbaImage picture = ffglhost::RgbaImage::Blank(1, 1);
    picture.pixels = {250, 0, 0, 10};
    ffglrender::Flatten(picture, Background{false, {255, 255, 255}});
    EXPECT_EQ(picture.pixels[0], 255);
}

// Frame n is opaque with red n, so each cell tells which frame it shows.
TEST(ContactSheet, ShowsALongRunAsFramesSpreadFromFirstToLast)
{
    // The arguments are an 8 × 4 cell for each of 200 frames. Only 64 cells are kept, so the
    // frames shown are spread over the run.
    ffglrender::ContactSheet sheet(8, 4, 200);
    for (uint32_t frame = 0; frame < 200; ++frame)
        sheet.Add(Filled(8, 4, {uint8_t(frame), 0, 0, 255}));
    const ffglhost::RgbaImage& image = sheet.Image();
    // 64 cells of 8 x 4, four to a row, 4 pixels apart and around.
    ASSERT_EQ(image.width, 4u * 12u + 4u);
    // Four columns of 8 + 4 pixels plus a 4-pixel margin give a width of 52, and 16 rows of 4 + 4
    // pixels plus 4 give a height of 132.
    ASSERT_EQ(image.height, 16u * 8u + 4u);
    const auto cellRed = [&](uint32_t cell) {
        // Samples a point 3 pixels in and 2 pixels down inside the cell, well clear of the gaps,
        // so it reads the frame's own red.
        return int(image.Pixel(4 + (cell % 4) * 12 + 3, 4 + (cell / 4) * 8 + 2)[0]);
    };
    EXPECT_EQ(cellRed(0), 0);
    // Cell i shows about frame i × 199 / 63: cell 1 gives 3.16, so frame 3, and cell 32 gives
    // 101.1, so frame 101. The last cell lands exactly on frame 199.
    EXPECT_EQ(cellRed(1), 3);
    EXPECT_EQ(cellRed(32), 101);
    EXPECT_EQ(cellRed(63), 199);
}

struct TargetCase {
    std::string path;
    const char* video; // the extension, or null for a folder
};

class OutputTargetPath : public ::testing::TestWithParam<TargetCase> {};

TEST_P(OutputTargetPath, IsAVideoByItsExtensionElseAFolder)
{
    auto target = ffglrender::ParseOutputTarget(GetParam().path);
    ASSERT_TRUE(target) << target.Error();
    if (GetParam().video == nullptr) {
        EXPECT_EQ(target->video, nullptr);
        return;
    }
    ASSERT_NE(target->video, nullptr) << GetParam().path;
    EXPECT_STREQ(target->video->extension, GetParam().video);
}

// The extension is read case-insensitively, so "CLIP.MOV" gives ".mov", and a dot in a folder name
// such as "a.b/" is ignored. "renders.v2" is taken as a folder, while the extensions in the next
// test are refused outright.
INSTANTIATE_TEST_SUITE_P(Paths, OutputTargetPath,
                         ::testing::Values(TargetCase{"renders", nullptr}, TargetCase{"renders.v2", nullptr},
                                           TargetCase{"out/clip.mp4", ".mp4"}, TargetCase{"CLIP.MOV", ".mov"},
                                           TargetCase{"a.b/clip.webm", ".webm"}, TargetCase{"loop.gif", ".gif"}));

TEST(OutputTargetPath, RefusesPicturesAndVideosItDoesNotWrite)
{
    for (const char* path : {"clip.avi", "clip.MKV", "frame.png", "still.jpg"}) {
        auto target = ffglrender::ParseOutputTarget(path);
        ASSERT_FALSE(target) << path;
        // The refusal lists the accepted video extensions, so the user learns what to use instead.
        EXPECT_NE(target.Error().find(".mp4, .mov, .webm, .gif"), std::string::npos) << target.Error();
    }
}

struct RampCase {
    float from;
    float to;
    bool wholeNumbers;
    double along;
    float expected;
};

class ParameterRamp : public ::testing::TestWithParam<RampCase> {};

// ValueAt takes the fraction of the run, from 0 at the first frame to 1 at the last. For example,
// from 10 to -10 at 0.75 gives 10 + (-20) × 0.75 = -5.
TEST_P(ParameterRamp, IsAStraightLineFromFirstToLastFrame)
{
    ffglrender::ParameterSetting setting;
    setting.value = GetParam().from;
    setting.rampEnd = GetParam().to;
    setting.wholeNumbers = GetParam().wholeNumbers;
    EXPECT_FLOAT_EQ(setting.ValueAt(GetParam().along), GetParam().expected);
}

// With whole numbers the result is rounded, as the cases show: 3 × 0.4 = 1.2 gives 1 and 3 × 0.6 =
// 1.8 gives 2.
INSTANTIATE_TEST_SUITE_P(
    Points, ParameterRamp,
    ::testing::Values(RampCase{0.0f, 2.0f, false, 0.0, 0.0f}, RampCase{0.0f, 2.0f, false, 1.0, 2.0f},
                      RampCase{0.0f, 2.0f, false, 0.25, 0.5f}, RampCase{10.0f, -10.0f, false, 0.75, -5.0f},
                      // Integer parameters step.
                      RampCase{0.0f, 3.0f, true, 0.4, 1.0f}, RampCase{0.0f, 3.0f, true, 0.6, 2.0f}));

// With rampEnd left unset, the value holds at both ends, so a setting without a ramp is constant.
TEST(ParameterSetting, WithoutARampKeepsItsValue)
{
    ffglrender::ParameterSetting setting;
    setting.value = 0.3f;
    EXPECT_FLOAT_EQ(setting.ValueAt(0.0), 0.3f);
    EXPECT_FLOAT_EQ(setting.ValueAt(1.0), 0.3f);
}

struct ProgressCase {
    uint32_t done;
    uint32_t total;
    double seconds;
    std::string text;
};

class ProgressBar : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressBar, ShowsFramesRateAndTimeLeft)
{
    EXPECT_EQ(ffglrender::ProgressText(GetParam().done, GetParam().total, GetParam().seconds), GetParam().text);
}

// The bar is 20 characters wide. At 12 of 48 frames it shows 5 '#'; the rate is 12 / 4 s = 3.0 and
// the time left is 36 / 3.0 = 12.0 s. At 10 of 1000 frames in 20 s the rate is 0.5, so 990 / 0.5 =
// 1980 s is printed as 33 min 00 s. With no frames done, no rate or estimate is printed, and once
// done reaches the total, "left" is dropped.
INSTANTIATE_TEST_SUITE_P(
    Moments, ProgressBar,
    ::testing::Values(
        ProgressCase{0, 48, 0.0, "[....................]  0/48 frames"},
        ProgressCase{12, 48, 4.0, "[#####...............]  12/48 frames  3.0 frames/s  4.0 s, 12.0 s left"},
        ProgressCase{10, 1000, 20.0, "[....................]  10/1000 frames  0.5 frames/s  20.0 s, 33 min 00 s left"},
        ProgressCase{48, 48, 16.0, "[####################]  48/48 frames  3.0 frames/s  16.0 s"},
        // Work whose length was a guess can run past it.
        ProgressCase{60, 48, 10.0, "[####################]  60/48 frames  6.0 frames/s  10.0 s"},
        // A stream runs until it ends: no bar, nothing left to estimate.
        ProgressCase{0, 0, 0.0, "0 frames"}, ProgressCase{30, 0, 2.0, "30 frames  15.0 frames/s  2.0 s"}));

struct TimingCase {
    std::vector<double> milliseconds;
    ffglhost::FrameTimeSummary expected;
};

class FrameTimes : public ::testing::TestWithParam<TimingCase> {};

TEST_P(FrameTimes, HasTheMedianQuartilesAndEnds)
{
    const ffglhost::FrameTimeSummary summary = ffglhost::SummariseFrameTimes(GetParam().milliseconds);
    const ffglhost::FrameTimeSummary& expected = GetParam().expected;
    EXPECT_EQ(summary.frames, expected.frames);
    EXPECT_DOUBLE_EQ(summary.median, expected.median);
    EXPECT_DOUBLE_EQ(summary.lowerQuartile, expected.lowerQuartile);
    EXPECT_DOUBLE_EQ(summary.upperQuartile, expected.upperQuartile);
    EXPECT_DOUBLE_EQ(summary.minimum, expected.minimum);
    EXPECT_DOUBLE_EQ(summary.maximum, expected.maximum);
}

// The expected values are listed as frames, median, minimum, maximum, lower quartile and upper
// quartile. Quartiles are interpolated on the sorted times: for 1, 2, 3, 4 the position 0.25 × 3 =
// 0.75 gives 1.75 and the position 2.25 gives 3.25. An empty run gives all zeros.
INSTANTIATE_TEST_SUITE_P(Runs, FrameTimes,
                         ::testing::Values(TimingCase{{}, {0, 0, 0, 0, 0, 0}}, TimingCase{{5.0}, {1, 5, 5, 5, 5, 5}},
                                           // In any order; an even count takes the middle of the middle two.
                                           TimingCase{{4.0, 1.0, 3.0, 2.0}, {4, 2.5, 1, 4, 1.75, 3.25}},
                                           // One slow frame moves the maximum, not the median.
                                           TimingCase{{10, 10, 11, 10, 90}, {5, 10, 10, 90, 10, 11}}));

struct ReasonCase {
    std::string errorText;
    std::string reason;
};

class FfmpegErrorReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(FfmpegErrorReason, IsTheLastLineThatSaysSomething)
{
    EXPECT_EQ(ffglrender::ErrorReason(GetParam().errorText, "ffmpeg"), GetParam().reason);
}

// A leading "[name @ address] " is stripped, while a bracket without "@" stays. A trailing
// carriage return is dropped, and a closing "Conversion failed!" is passed over for the line
// before it. When only blank lines remain, the program name given as the second argument goes into
// the fallback text.
INSTANTIATE_TEST_SUITE_P(
    Texts, FfmpegErrorReason,
    ::testing::Values(ReasonCase{"[mov,mp4 @ 0x55d0] moov atom not found\nfile:/a.mp4: Invalid data found\n",
                                 "file:/a.mp4: Invalid data found"},
                      ReasonCase{"[libx264 @ 0x1234] width not divisible by 2 (15x9)\nConversion failed!\n",
                                 "width not divisible by 2 (15x9)"},
                      ReasonCase{"[a] not a codec prefix\r\n", "[a] not a codec prefix"},
                      ReasonCase{"\n  \n", "ffmpeg gave no reason"}));

// ffmpeg's name for a file is an internal one ("file:" and the absolute path, or the
// temporary name); the user reads their own, once.
TEST(FfmpegReasonAbout, UsesTheUsersNameOnce)
{
    using ffglrender::ReasonAbout;
    // The arguments are the reason, ffmpeg's name for the file and the user's name for it. A
    // reason that starts with the internal name and a colon loses both. An internal name inside
    // the text is replaced by the user's name, and a reason without it is kept as it is.
    EXPECT_EQ(ReasonAbout("file:/w/.clip.mp4.partial: Permission denied", "file:/w/.clip.mp4.partial", "clip.mp4"),
              "Permission denied");
    EXPECT_EQ(ReasonAbout("Could not open file:/w/a.mov for reading", "file:/w/a.mov", "a.mov"),
              "Could not open a.mov for reading");
    EXPECT_EQ(ReasonAbout("Invalid data found", "file:/w/a.mov", "a.mov"), "Invalid data found");
}

// What went wrong first is on the first line; later ones often follow from it.
TEST(FfmpegFirstErrorLine, IsTheFirstLineWithoutItsComponent)
{
    // The first non-blank line is taken, with its bracketed component prefix and carriage return
    // removed. Text that is only blank gives an empty string.
    EXPECT_EQ(ffglrender::FirstErrorLine("\n[mjpeg @ 0x5587] overread 8\r\n[mov @ 0x55] partial file\n"), "overread 8");
    EXPECT_EQ(ffglrender::FirstErrorLine(" \n"), "");
}

// The clock's rate, which render and play both take from here: --fps first, then the
// input's own rate (a video, a stream), then 24 for the performer and pictures.
TEST(HostFramesPerSecond, AskedElseTheInputsOwnElseTheDefault)
{
    const struct {
        std::optional<double> asked, inputOwn;
        double rate;
    } cases[] = {{30.0, 10.0, 30.0},
                 {std::nullopt, 10.0, 10.0},
                 {std::nullopt, 29.97, 29.97},
                 {std::nullopt, std::nullopt, 24.0}};
    // Each case prints its inputs, with -1 for none, so a failing entry can be told apart.
    for (const auto& entry : cases)
        EXPECT_EQ(ffglrender::HostFramesPerSecond(entry.asked, entry.inputOwn), entry.rate)
            << entry.asked.value_or(-1) << " " << entry.inputOwn.value_or(-1);
}

// A capture device is read through ffmpeg's capture input by its absolute path, frames
// come back as PAM pictures; no camera is needed to check the command.
TEST(StreamDecoder, BuildsTheCommandForACaptureDeviceAndTheStandardInput)
{
    using ffglrender::StreamDecoderArguments;
    using ffglrender::StreamInput;
    // The arguments are the ffmpeg path, the input, an optional output rate and a start time. A
    // device is read through v4l2, and with no rate and a zero start neither a fps filter nor -ss
    // appears. Frames go to standard output as PAM pictures in RGBA.
    const std::vector<std::string> device =
        StreamDecoderArguments("/usr/bin/ffmpeg", StreamInput{"/dev/video0"}, {}, 0.0);
    const std::vector<std::string> expected = {"/usr/bin/ffmpeg",
                                               "-hide_banner",
                                               "-nostats",
                                               "-loglevel",
                                               "info",
                                               "-nostdin",
                                               "-f",
                                               "v4l2",
                                               "-i",
                                               "/dev/video0",
                                               "-map",
                                               "0:v:0",
                                               "-fps_mode",
                                               "passthrough",
                                               "-f",
                                               "image2pipe",
                                               "-c:v",
                                               "pam",
                                               "-pix_fmt",
                                               "rgba",
                                               "pipe:1"};
    EXPECT_EQ(device, expected);

    // An empty StreamInput reads the standard input as pipe:0. The start time becomes -ss before
    // -i, and the rate becomes a fps filter placed directly between -map and -f, so "-fps_mode
    // passthrough" is absent here.
    const std::vector<std::string> piped = StreamDecoderArguments("ffmpeg", StreamInput{}, 12.5, 2.0);
    // Joining with a space after every word lets the search below, with spaces around it, match
    // whole words only.
    const std::string line = [&] {
        std::string joined;
        for (const std::string& word : piped)
            joined += word + " ";
        return joined;
    }();
    EXPECT_NE(line.find(" -ss 2 -i pipe:0 -map 0:v:0 -vf fps=12.5 -f image2pipe "), std::string::npos) << line;
}

TEST(StreamDecoder, ReadsThePictureSizeAndTheStreamsRate)
{
    // Only a P7 header with DEPTH 4, RGB_ALPHA and a non-zero size is accepted; a three-channel
    // header, a P6 header and a zero width are refused.
    const auto size =
        ffglrender::ParsePamHeader("P7\nWIDTH 64\nHEIGHT 36\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    ASSERT_TRUE(size) << size.Error();
    EXPECT_EQ(size->width, 64u);
    EXPECT_EQ(size->height, 36u);
    EXPECT_FALSE(ffglrender::ParsePamHeader("P7\nWIDTH 64\nHEIGHT 36\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n"));
    EXPECT_FALSE(ffglrender::ParsePamHeader("P6\n64 36\n255\n"));
    EXPECT_FALSE(
        ffglrender::ParsePamHeader("P7\nWIDTH 0\nHEIGHT 36\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"));

    // The rate is the number before " fps" on a video stream line, whether whole or fractional. An
    // audio stream line gives none even though it carries an fps figure.
    EXPECT_EQ(
        ffglrender::StreamRate("Input #0, nut, from 'pipe:0':\n  Stream #0:0: Video: rawvideo (RGB[24] / 0x18424752), "
                               "rgb24, 64x36, 10 fps, 10 tbr, 10 tbn\n"),
        std::optional<double>(10.0));
    EXPECT_EQ(ffglrender::StreamRate("  Stream #0:0: Video: h264, yuv420p, 1920x1080, 29.97 fps, 29.97 tbr\n"),
              std::optional<double>(29.97));
    EXPECT_EQ(ffglrender::StreamRate("  Stream #0:1: Audio: aac, 48000 Hz, 25 fps,\n"), std::nullopt) << "not video";
}

// Builds an option parameter at index 7 whose value 0 takes the straight alpha, with the default
// chosen per case.
ffglhost::ParameterInfo MaskSource(float defaultValue)
{
    ffglhost::ParameterInfo info;
    info.index = 7;
    info.name = "Mask_Source";
    info.displayName = "Mask Source";
    info.kind = ffglhost::ParameterKind::Option;
    info.defaultValue = defaultValue;
    info.options = {{"Alpha (Straight)", 0.0f}, {"Luma Key", 1.0f}, {"Background", 2.0f}};
    return info;
}

// Builds a setting that matches MaskSource by both index and name.
ffglrender::ParameterSetting SetTo(float value)
{
    ffglrender::ParameterSetting setting;
    setting.index = 7;
    setting.name = "Mask_Source";
    setting.value = value;
    return setting;
}

// Only a Mask_Source that takes the input's alpha, as set or by default, has anything to
// warn of; the other options are suggested by their labels.
TEST(AlphaMaskWarning, OnlyWhenMaskSourceTakesTheAlpha)
{
    using ffglrender::AlphaMaskWarning;
    const std::string warning = "the input has no transparency: the effect sees the whole frame as the performer; "
                                "try Mask Source=Background or Luma Key";
    EXPECT_EQ(AlphaMaskWarning({MaskSource(0.0f)}, {}), warning) << "by default";
    EXPECT_EQ(AlphaMaskWarning({MaskSource(1.0f)}, {SetTo(0.0f)}), warning) << "as set";
    EXPECT_EQ(AlphaMaskWarning({MaskSource(0.0f)}, {SetTo(1.0f)}), "") << "set to a luma key";
    EXPECT_EQ(AlphaMaskWarning({MaskSource(2.0f)}, {}), "") << "by default the background";

    ffglhost::ParameterInfo other = MaskSource(0.0f);
    other.name = "Matte";
    EXPECT_EQ(AlphaMaskWarning({other}, {}), "") << "another name is another parameter";
    EXPECT_EQ(AlphaMaskWarning({}, {}), "");

    EXPECT_TRUE(ffglrender::IsOpaque({1, 2, 3, 255, 4, 5, 6, 255}));
    EXPECT_FALSE(ffglrender::IsOpaque({1, 2, 3, 255, 4, 5, 6, 254}));
}

struct SizeCase {
    const char* what;
    ffglrender::FrameSize size;
    uint32_t largestTexture;
    std::optional<uint64_t> memory;
    std::string problem; // a part of it; empty: none
};

void PrintTo(const SizeCase& size, std::ostream* out)
{
    *out << size.what;
}

class FrameSizeCheck : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FrameSizeCheck, RefusesWhatTheContextOrTheMemoryCannotHold)
{
    const SizeCase& size = GetParam();
    // The arguments are the frame size, the largest texture edge the context allows and the
    // machine's memory when known. An empty result means the size is fine; otherwise the text
    // explains the problem.
    const std::optional<std::string> problem =
        ffglrender::FrameSizeProblem(size.size, size.largestTexture, size.memory);
    // Dereferencing `problem` in the message is reached only when a problem was returned.
    if (size.problem.empty())
        EXPECT_FALSE(problem) << *problem;
    else
        EXPECT_NE(problem.value_or("").find(size.problem), std::string::npos) << problem.value_or("none");
}

constexpr uint64_t kGiB = uint64_t(1) << 30;

// An edge equal to the largest texture passes, and one pixel more is refused. A 16384 × 16384 RGBA
// frame is 1 GiB, and eight of them need 8192 MiB. That is more than half of 8 GiB but not of 32
// GiB, and unknown memory skips the memory check altogether.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FrameSizeCheck,
    ::testing::Values(
        SizeCase{"HD", {1920, 1080}, 16384, 8 * kGiB, ""},
        SizeCase{"as wide as a texture can be", {16384, 16}, 16384, 8 * kGiB, ""},
        SizeCase{"wider", {16385, 16}, 16384, 8 * kGiB, "16385x16 is larger than this OpenGL's largest texture, 16384"},
        SizeCase{"taller", {16, 8193}, 8192, std::nullopt, "largest texture, 8192"},
        // 8 copies of 1 GiB are more than half of 8 GiB, not of 32 GiB.
        SizeCase{"too much memory", {16384, 16384}, 16384, 8 * kGiB, "need about 8192 MiB while rendering"},
        SizeCase{"memory enough", {16384, 16384}, 16384, 32 * kGiB, ""},
        SizeCase{"memory unknown", {16384, 16384}, 16384, std::nullopt, ""}));

TEST(OutputPathCheck, TellsWhatCannotBeWrittenAndLeavesNothing)
{
    using ffglrender::CheckWritable;
    using ffglrender::PathKind;
    const ScratchFolder scratch("output_check");
    std::ofstream(scratch / "file.txt") << "a file\n";
    fs::create_directories(scratch / "folder");

    // A Folder may be missing, with its parents, as long as it could be made. FileInNewPlace also
    // allows missing parent folders, while File needs its folder to exist already.
    EXPECT_TRUE(CheckWritable(scratch / "folder", PathKind::Folder));
    EXPECT_TRUE(CheckWritable(scratch / "new" / "deeper", PathKind::Folder)) << "folders to be made";
    EXPECT_TRUE(CheckWritable(scratch / "new" / "sheet.png", PathKind::FileInNewPlace));
    EXPECT_TRUE(CheckWritable(scratch / "clip.mp4", PathKind::File));

    const auto error = [](const ffglhost::Status& status) { return status ? std::string("none") : status.Error(); };
    // Each refusal names the offending path exactly as given, including a path that runs through a
    // file where a folder is needed.
    EXPECT_EQ(error(CheckWritable(scratch / "file.txt", PathKind::Folder)),
              (scratch / "file.txt").string() + " is a file, not a folder");
    EXPECT_EQ(error(CheckWritable(scratch / "folder", PathKind::File)),
              (scratch / "folder").string() + " is a folder, not a file");
    EXPECT_EQ(error(CheckWritable(scratch / "missing" / "clip.mp4", PathKind::File)),
              "no folder " + (scratch / "missing").string() + " for " + (scratch / "missing" / "clip.mp4").string());
    EXPECT_EQ(error(CheckWritable(scratch / "file.txt" / "frames", PathKind::Folder)),
              "cannot make " + (scratch / "file.txt" / "frames").string() + ": " + (scratch / "file.txt").string() +
                  " is not a folder");
    // The checks may probe by writing, but the folder must hold only what the test created.
    EXPECT_EQ(FilesIn(scratch.Path()), (std::vector<std::string>{"file.txt", "folder"})) << "no probe left behind";
}

// Reads the whole file byte for byte, so the test compares exact contents.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(PendingFile, AppearsUnderItsNameOnlyWhenCommitted)
{
    const ScratchFolder scratch("pending_file");
    const fs::path target = scratch / "clip.mp4";
    std::ofstream(target) << "old";
    {
        ffglrender::PendingFile file(target);
        EXPECT_EQ(file.TemporaryPath().parent_path(), scratch.Path()) << "the same folder, for an atomic rename";
        std::ofstream(file.TemporaryPath()) << "half";
        EXPECT_EQ(ReadFile(target), "old");
    }
    EXPECT_EQ(FilesIn(scratch.Path()), std::vector<std::string>{"clip.mp4"}) << "the unfinished file is gone";
    EXPECT_EQ(ReadFile(target), "old");

    ffglrender::PendingFile file(target);
    std::ofstream(file.TemporaryPath()) << "new";
    // Commit moves the temporary file onto the target, replacing "old" with "new", and leaves no
    // temporary file behind.
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(FilesIn(scratch.Path()), std::vector<std::string>{"clip.mp4"});
}

TEST(PendingFile, CommitFailsWhenNothingWasWritten)
{
    const ScratchFolder scratch("pending_nothing");
    ffglrender::PendingFile file(scratch / "clip.mp4");
    // With no temporary file written, Commit fails, and its error names the target so the user
    // knows which output is missing.
    const ffglhost::Status committed = file.Commit();
    EXPECT_FALSE(committed);
    EXPECT_NE(committed.Error().find("clip.mp4"), std::string::npos) << committed.Error();
}

} // namespace
} // namespace tooltest
