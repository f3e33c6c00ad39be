// What ffgl-render writes: videos read back with ffmpeg, flattened PNG frames, contact
// sheets, and nothing half-written when the encoder fails. The solid fixture copies a
// picture that is opaque at the top left and clear elsewhere.
#include "TextAssertions.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tooltest {
namespace {

using testsupport::ContainsText;

// Colours the tests compare against: kClear is fully transparent, and kBlack is what that clear
// part becomes when a format without alpha flattens it over the default background.
const Rgba kRed = {200, 40, 40, 255};
const Rgba kClear = {0, 0, 0, 0};
const Rgba kBlack = {0, 0, 0, 255};

// Renders three frames of the picture with a red top left (width x height) into `out`.
hosttest::ProcessResult RenderCorner(const ScratchFolder& scratch, const fs::path& out, uint32_t width, uint32_t height,
                                     std::vector<std::string> more = {})
{
    // Each call rewrites corner.png in the scratch folder at the requested size, so one scratch
    // folder can serve several renders of different sizes.
    const fs::path picture = scratch / "corner.png";
    SavePng(picture, Quadrants(width, height, {kRed, kClear, kClear, kClear}));
    // The frame count is fixed at three; the extra options go after it, so callers can add
    // background or contact-sheet flags without rebuilding the list.
    std::vector<std::string> arguments = {"render", SolidFixture(), "--input",  picture.string(),
                                          "--out",  out.string(),   "--frames", "3"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunFfglRender(arguments);
}

// Compares all four channels, alpha included, so a format that drops alpha fails here unless the
// case expects the flattened colour; `where` names the sampled spot in the failure message.
void ExpectNear(const Rgba& actual, const Rgba& expected, int tolerance, const std::string& where)
{
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(actual[channel], expected[channel], tolerance) << where << ", channel " << channel;
}

// A shorter run into the folder of a longer one leaves only its own frames: the earlier
// run's frames, their temporary names and the sheet go, files of any other name stay.
TEST(RenderOutputFolder, RemovesTheFramesOfAnEarlierRenderAndNothingElse)
{
    const ScratchFolder scratch("output_stale");
    const fs::path out = scratch / "out";
    const std::vector<std::string> six = {"render", SolidFixture(), "--size",    "8x4", "--frames",
                                          "6",      "--out",        out.string()};
    // The first run leaves frame_0000 to frame_0005 and, with no flag against it, a contact sheet.
    ASSERT_EQ(RunFfglRender(six).exitCode, kExitOk);
    // Near misses of the tool's frame names (two digits, another extension, a prefix, a suffix)
    // that the cleanup must leave alone.
    const std::vector<std::string> others = {"frame_01.png", "frame_0001.jpg", "myframe_0002.png", "notes.txt",
                                             "frame_0003.png.bak"};
    for (const std::string& name : others)
        std::ofstream(out / name) << "not the tool's\n";
    // Named like the tool's temporary file for a frame, so the cleanup counts it as the tool's own
    // and removes it.
    std::ofstream(out / ".frame_0007.png.partial") << "left by a run that was killed\n";
    // A folder that carries a frame name is not removed; FilesIn lists it by name, which is why it
    // appears in the expected list.
    fs::create_directories(out / "frame_0009.png");

    const hosttest::ProcessResult result = RunFfglRender(
        {"render", SolidFixture(), "--size", "8x4", "--frames", "2", "--out", out.string(), "--no-contact-sheet"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    // Six is the earlier run's frames only: the temporary file and the sheet go too but are not
    // counted.
    EXPECT_TRUE(ContainsText(result.standardError,
                             "ffgl-render: removed 6 frames of an earlier render from " + out.string() + "\n"))
        << result.standardError;
    std::vector<std::string> expected = others;
    // Five foreign names plus the two new frames plus the frame-named folder make eight entries,
    // compared in sorted order.
    expected.insert(expected.end(), {FrameName(0), FrameName(1), "frame_0009.png"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(out), expected);

    const hosttest::ProcessResult again = RunFfglRender(
        {"render", SolidFixture(), "--size", "8x4", "--frames", "2", "--out", out.string(), "--no-contact-sheet"});
    // A rerun counts the two frames it is about to write again under the same names as removed
    // frames of an earlier render.
    EXPECT_TRUE(ContainsText(again.standardError, "removed 2 frames")) << again.standardError;
}

// The tool's own frame names in the input folder must not be removed from under it.
TEST(RenderOutputFolder, RefusesTheInputFolderAsOutput)
{
    const ScratchFolder scratch("output_is_input");
    SavePng(scratch / FrameName(0), Filled(4, 4, kRed));
    const hosttest::ProcessResult result = RunFfglRender(
        {"render", SolidFixture(), "--input", scratch.Path().string(), "--out", (scratch.Path() / ".").string()});
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_TRUE(ContainsText(result.standardError, "is the input folder")) << result.standardError;
    // The frame in the input folder survives, and no contact sheet or other file is added.
    EXPECT_EQ(FilesIn(scratch.Path()), std::vector<std::string>{FrameName(0)});
}

// Paths are checked before the first frame: a sheet that cannot be written fails the run
// before it makes the output folder, not after rendering every frame.
TEST(RenderOutputPaths, AreCheckedBeforeTheFirstFrame)
{
    const ScratchFolder scratch("output_paths");
    std::ofstream(scratch / "taken") << "a file\n";
    struct Case {
        std::vector<std::string> options;
        std::string error;
    };
    // Three failures: a sheet in a missing folder, an output folder that is a regular file, and a
    // video inside a "folder" that is that file.
    const std::vector<Case> cases = {
        {{"--out", (scratch / "out").string(), "--contact-sheet", (scratch / "none" / "s.png").string()},
         "no folder " + (scratch / "none").string()},
        {{"--out", (scratch / "taken").string()}, (scratch / "taken").string() + " is a file, not a folder"},
        {{"--out", (scratch / "taken" / "clip.mp4").string()}, "no folder " + (scratch / "taken").string()},
    };
    for (const Case& failing : cases) {
        std::vector<std::string> arguments = {"render", SolidFixture(), "--size", "8x4", "--frames", "2"};
        arguments.insert(arguments.end(), failing.options.begin(), failing.options.end());
        const hosttest::ProcessResult result = RunFfglRender(arguments);
        EXPECT_EQ(result.exitCode, kExitFailure) << failing.error;
        EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: " + failing.error)) << result.standardError;
        // The frame rate appears only once frames have been rendered, so its absence shows the run
        // failed before rendering.
        EXPECT_FALSE(ContainsText(result.standardError, "frames/s")) << "no frame rendered: " << result.standardError;
    }
    // The first case's "out" folder was never made, because the sheet path was checked before the
    // output folder was created.
    EXPECT_EQ(FilesIn(scratch.Path()), std::vector<std::string>{"taken"});
}

// One video format under test and what decoding it should give back.
struct VideoCase {
    const char* extension;
    std::vector<std::string> options;
    uint32_t width; // of the picture rendered
    uint32_t height;
    // Differs from the rendered size when the codec needs even sides: 15x9 comes back as 16x10.
    uint32_t decodedWidth; // as the video holds it
    uint32_t decodedHeight;
    Rgba clear;    // the clear part as it comes back
    int tolerance; // lossy codecs
    // Passed to DecodeVideo so that the alpha of .webm files is read back.
    bool vpxAlpha = false;
};

// Names each instance by extension and options, so two .mp4 cases can be told apart in the test
// output.
void PrintTo(const VideoCase& video, std::ostream* out)
{
    *out << video.extension;
    for (const std::string& option : video.options)
        *out << " " << option;
}

class RenderVideoOutput : public ::testing::TestWithParam<VideoCase> {};

TEST_P(RenderVideoOutput, HoldsEveryFrameAndAlphaWhereTheFormatHasIt)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const VideoCase& video = GetParam();
    const ScratchFolder scratch("video_output");
    const fs::path out = scratch / (std::string("clip") + video.extension);
    const hosttest::ProcessResult result = RenderCorner(scratch, out, video.width, video.height, video.options);
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_TRUE(ContainsText(result.standardOutput,
                             "wrote 3 frames of " + std::to_string(video.width) + "x" + std::to_string(video.height)));
    EXPECT_TRUE(ContainsText(result.standardOutput, out.string()));
    // Only the video and the input picture remain, so any temporary file was renamed or removed.
    EXPECT_EQ(FilesIn(scratch.Path()), (std::vector<std::string>{"clip" + std::string(video.extension), "corner.png"}))
        << "no contact sheet unless asked for, no temporary file";

    const std::vector<ffglhost::RgbaImage> frames = DecodeVideo(out, video.vpxAlpha);
    ASSERT_EQ(frames.size(), 3u);
    for (const ffglhost::RgbaImage& frame : frames) {
        ASSERT_EQ(frame.width, video.decodedWidth);
        ASSERT_EQ(frame.height, video.decodedHeight);
        // Samples keep two pixels from the edges and well inside each quadrant, away from where
        // lossy codecs blur the boundary; for 15x9 these are (2,1), (12,1) and (2,7).
        ExpectNear(PixelAt(frame, 2, 1), kRed, video.tolerance, "top left");
        ExpectNear(PixelAt(frame, video.width - 3, 1), video.clear, video.tolerance, "top right");
        ExpectNear(PixelAt(frame, 2, video.height - 2), video.clear, video.tolerance, "bottom left");
    }
}

// Formats with alpha (.mov, .webm) return the clear part as transparent unless a background is
// given, which then makes it opaque in that colour.
INSTANTIATE_TEST_SUITE_P(Formats, RenderVideoOutput,
                         ::testing::Values(
                             // Without alpha: over black unless told otherwise; 4:2:0 wants even sides.
                             VideoCase{".mp4", {}, 16, 8, 16, 8, kBlack, 12},
                             VideoCase{".mp4", {"--background", "white"}, 16, 8, 16, 8, {255, 255, 255, 255}, 12},
                             VideoCase{".mp4", {}, 15, 9, 16, 10, kBlack, 12},
                             VideoCase{".mov", {}, 16, 8, 16, 8, kClear, 4},
                             VideoCase{".webm", {}, 16, 8, 16, 8, kClear, 16, true},
                             VideoCase{".webm", {"--background", "#0000ff"}, 16, 8, 16, 8, {0, 0, 255, 255}, 16, true},
                             VideoCase{".gif", {}, 16, 8, 16, 8, kBlack, 16}));

TEST(RenderPngOutput, FlattensOverAColourOrACheckerboardWhenAsked)
{
    const ScratchFolder scratch("png_background");
    // PNGs are lossless, so the flattened colours are compared exactly, at (12,1) in the top right
    // and (2,6) in the bottom left of a 16x8 frame.
    ASSERT_EQ(RenderCorner(scratch, scratch / "green", 16, 8, {"--background", "#00ff00"}).exitCode, kExitOk);
    const ffglhost::RgbaImage green = LoadPng(scratch / "green" / FrameName(0));
    EXPECT_EQ(PixelAt(green, 2, 1), kRed);
    EXPECT_EQ(PixelAt(green, 12, 1), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(green, 2, 6), (Rgba{0, 255, 0, 255}));

    // 64x36 makes the clear quadrants wide enough to sample several checker squares; x=32 is the
    // first column of the top-right quadrant.
    ASSERT_EQ(RenderCorner(scratch, scratch / "checker", 64, 36, {"--background", "checker"}).exitCode, kExitOk);
    const ffglhost::RgbaImage checker = LoadPng(scratch / "checker" / FrameName(0));
    // Squares of a few pixels in two greys, side by side across the clear part.
    const Rgba first = PixelAt(checker, 32, 0);
    const Rgba next = PixelAt(checker, 36, 0);
    EXPECT_EQ(first[3], 255);
    // Equal red and green together with full alpha shows the square is flattened to an opaque
    // colour rather than left clear.
    EXPECT_EQ(first[0], first[1]);
    EXPECT_NE(first, next);
    // Moving four pixels right or four down both reach the other grey, so the pattern alternates
    // in both directions.
    EXPECT_EQ(PixelAt(checker, 32, 4), next) << "the square below is the other grey";
}

TEST(RenderContactSheet, IsWrittenWhereAskedAndLeftOutWhenAsked)
{
    const ScratchFolder scratch("contact_sheet");
    ASSERT_EQ(RenderCorner(scratch, scratch / "none", 16, 8, {"--no-contact-sheet"}).exitCode, kExitOk);
    // Only the three frames are written: the flag leaves out the default contact_sheet.png.
    EXPECT_EQ(FilesIn(scratch / "none"),
              (std::vector<std::string>{"frame_0000.png", "frame_0001.png", "frame_0002.png"}));

    const hosttest::ProcessResult elsewhere =
        RenderCorner(scratch, scratch / "frames", 16, 8, {"--contact-sheet", (scratch / "sheet.png").string()});
    ASSERT_EQ(elsewhere.exitCode, kExitOk) << elsewhere.standardError;
    EXPECT_TRUE(ContainsText(elsewhere.standardOutput, "contact sheet: " + (scratch / "sheet.png").string()));
    const ffglhost::RgbaImage sheet = LoadPng(scratch / "sheet.png");
    // Only a lower bound on width: three 16-pixel frames side by side need at least 48 columns.
    EXPECT_GE(sheet.width, 3u * 16u) << "three frames side by side";
    // Asking for the sheet elsewhere also stops the default one from appearing beside the frames.
    EXPECT_FALSE(fs::exists(scratch / "frames" / "contact_sheet.png"));
}

// An encoder that leaves a scrap of output and fails, as ffmpeg does on a full disk.
void WriteFailingEncoder(const fs::path& folder)
{
    fs::create_directories(folder);
    const fs::path script = folder / "ffmpeg";
    // The script takes its last argument as the output path, strips a leading "file:" and writes a
    // scrap there before failing with exit status 1.
    std::ofstream(script) << "#!/bin/sh\n"
                             "for argument; do last=$argument; done\n"
                             "echo scrap > \"${last#file:}\"\n"
                             "echo 'fake encoder: No space left on device' >&2\n"
                             "exit 1\n";
    // owner_all gives the owner execute permission, so the script can run under the name ffmpeg.
    fs::permissions(script, fs::perms::owner_all);
}

TEST(RenderVideoOutputFailure, LeavesNothingHalfWrittenAndTheOldFileAsItWas)
{
    const ScratchFolder scratch("failing_encoder");
    WriteFailingEncoder(scratch / "bin");
    const fs::path out = scratch / "out" / "clip.mp4";
    fs::create_directories(out.parent_path());
    // Stands for an earlier render that must come through the failed run byte for byte.
    std::ofstream(out) << "the previous render\n";
    SavePng(scratch / "picture.png", Filled(8, 8, kRed));

    // The fake encoder's folder is passed as the program search path, so the tool runs the script
    // instead of a real ffmpeg.
    const hosttest::ProcessResult result = RunFfglRenderWithPath(
        (scratch / "bin").string(), {"render", SolidFixture(), "--input", (scratch / "picture.png").string(), "--out",
                                     out.string(), "--frames", "2"});
    EXPECT_EQ(result.exitCode, kExitFailure);
    // The tool's message names the final path and quotes the encoder's own error line after it.
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: ffmpeg could not write " + out.string() +
                                                       ": fake encoder: No space left on device"));
    // The scrap went to whatever path the encoder was given; with only clip.mp4 left, that file
    // was removed.
    EXPECT_EQ(FilesIn(out.parent_path()), std::vector<std::string>{"clip.mp4"}) << "no temporary file left";
    std::ifstream kept(out);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "the previous render\n");
}

TEST(RenderVideoOutputFailure, NamesThePackageToInstallWhenFfmpegIsMissing)
{
    const ScratchFolder scratch("output_no_ffmpeg");
    // A folder that does not exist as the search path, so no ffmpeg can be found.
    const hosttest::ProcessResult result = RunFfglRenderWithPath(
        (scratch / "nothing here").string(),
        {"render", SolidFixture(), "--out", (scratch / "clip.webm").string(), "--size", "8x8", "--frames", "1"});
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: writing .webm files needs ffmpeg, which is not "
                                                   "installed: install the Debian package ffmpeg"));
    // The run fails before anything is written: no video and no temporary file.
    EXPECT_TRUE(FilesIn(scratch.Path()).empty());
}

} // namespace
} // namespace tooltest
