// ffgl-render's inputs as the plug-in receives them: the solid fixture copies its input, so
// every output frame is the input frame as the host handed it over (premultiplied, upright)
// and written back with straight alpha.
#include "TextAssertions.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tooltest {
namespace {

using testsupport::ContainsText;

// Straight alpha that only survives the trip if the host premultiplies on the way in: an
// unpremultiplied copy would come back with its colour doubled (and saturated).
const Rgba kHalfOrange = {200, 100, 50, 128};
const Rgba kOpaqueBlue = {20, 40, 220, 255};
// Fully transparent: once premultiplied it equals any other colour at zero alpha.
const Rgba kClear = {0, 0, 0, 0};

// Passes `input` through the solid fixture, which copies its input, into `out`. `more` is appended
// last, so it can add --frames, --size or --loop.
hosttest::ProcessResult CopyThrough(const fs::path& input, const fs::path& out, std::vector<std::string> more = {})
{
    std::vector<std::string> arguments = {"render", SolidFixture(), "--input", input.string(), "--out", out.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunFfglRender(arguments);
}

// Both images are premultiplied before comparing, so pixels with zero alpha match whatever colour
// they carry. Partly covered pixels are compared as the plug-in saw them, and the default
// tolerance of 1 covers rounding on the way through. The size checks use ASSERT, which leaves only
// this helper, not the calling test.
void ExpectFrameShows(const fs::path& file, const ffglhost::RgbaImage& expected, int tolerance = 1)
{
    const ffglhost::RgbaImage frame = LoadPng(file);
    ASSERT_EQ(frame.width, expected.width) << file;
    ASSERT_EQ(frame.height, expected.height) << file;
    EXPECT_LE(LargestDifference(Premultiplied(frame), Premultiplied(expected)), tolerance) << file;
}

TEST(RenderInput, APictureWithAlphaIsEveryFrameAtItsOwnSize)
{
    const ScratchFolder scratch("input_png");
    // One 12x6 picture holding half-covered, opaque and clear quadrants, so every kind of alpha is
    // checked at once.
    const ffglhost::RgbaImage picture = Quadrants(12, 6, {kHalfOrange, kOpaqueBlue, kClear, kHalfOrange});
    SavePng(scratch / "picture.png", picture);

    // No --size is given, so the frames must come out at the picture's own 12x6.
    const hosttest::ProcessResult result = CopyThrough(scratch / "picture.png", scratch / "out", {"--frames", "2"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    for (int frame : {0, 1})
        ExpectFrameShows(scratch / "out" / FrameName(frame), picture);
    // The contact sheet is written beside the frames by default, and the frame files are numbered
    // from zero with four digits.
    EXPECT_EQ(FilesIn(scratch / "out"),
              (std::vector<std::string>{"contact_sheet.png", "frame_0000.png", "frame_0001.png"}))
        << "nothing else, no temporary files";
}

TEST(RenderInput, ASizeOtherThanThePicturesStretchesIt)
{
    const ScratchFolder scratch("input_stretched");
    // A single colour leaves stretching nothing to blend, so only the new size and the colour need
    // checking.
    SavePng(scratch / "picture.png", Filled(8, 4, kOpaqueBlue));
    const hosttest::ProcessResult result =
        CopyThrough(scratch / "picture.png", scratch / "out", {"--frames", "1", "--size", "20x10"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    ExpectFrameShows(scratch / "out" / FrameName(0), Filled(20, 10, kOpaqueBlue));
}

TEST(RenderInput, JpegPicturesAreOpaque)
{
    const ScratchFolder scratch("input_jpeg");
    // Both the upper-case .JPG and the .jpeg spelling are read as JPEG.
    SaveJpeg(scratch / "photo.JPG", Filled(16, 8, {200, 120, 40, 255}));
    SaveJpeg(scratch / "grey.jpeg", Filled(16, 8, {90, 90, 90, 255}), true);

    ASSERT_EQ(CopyThrough(scratch / "photo.JPG", scratch / "colour", {"--frames", "1"}).exitCode, kExitOk);
    ASSERT_EQ(CopyThrough(scratch / "grey.jpeg", scratch / "grey", {"--frames", "1"}).exitCode, kExitOk);
    // JPEG is lossy even at its best quality.
    ExpectFrameShows(scratch / "colour" / FrameName(0), Filled(16, 8, {200, 120, 40, 255}), 4);
    ExpectFrameShows(scratch / "grey" / FrameName(0), Filled(16, 8, {90, 90, 90, 255}), 2);
}

// Numbered as people number them (no leading zeros), with a stray file beside them.
TEST(RenderInput, AFolderIsReadInTheOrderOfTheNumbersAndItsLastFrameHeld)
{
    const ScratchFolder scratch("input_folder");
    const fs::path folder = scratch / "shots";
    fs::create_directories(folder);
    const std::vector<ffglhost::RgbaImage> pictures = {Filled(6, 4, {255, 0, 0, 255}), Filled(6, 4, kHalfOrange),
                                                       Filled(6, 4, kClear)};
    // A plain text sort would order these 10, 100, 9; the expected frames follow the numbers 9,
    // 10, 100.
    SavePng(folder / "shot9.png", pictures[0]);
    SavePng(folder / "shot10.png", pictures[1]);
    SavePng(folder / "shot100.png", pictures[2]);
    // The text file has no picture extension and must be passed over without a warning.
    std::ofstream(folder / "notes.txt") << "not a picture\n";

    // With no --frames the clip is as long as the folder has pictures: three frames.
    const hosttest::ProcessResult natural = CopyThrough(folder, scratch / "natural");
    ASSERT_EQ(natural.exitCode, kExitOk) << natural.standardError;
    EXPECT_FALSE(ContainsText(natural.standardError, "warning"));
    EXPECT_EQ(FilesIn(scratch / "natural").size(), 4u) << "three frames, as many as pictures, and the sheet";
    for (int frame = 0; frame < 3; ++frame)
        ExpectFrameShows(scratch / "natural" / FrameName(frame), pictures[frame]);

    // Five frames from three pictures: frames 3 and 4 repeat picture 2, and a warning says so.
    const hosttest::ProcessResult longer = CopyThrough(folder, scratch / "longer", {"--frames", "5"});
    ASSERT_EQ(longer.exitCode, kExitOk) << longer.standardError;
    EXPECT_TRUE(ContainsText(longer.standardError,
                             "ffgl-render: warning: the input has 3 frames; the last one repeats to make 5"));
    ExpectFrameShows(scratch / "longer" / FrameName(4), pictures[2]);

    // --loop wraps instead: frame 3 shows picture 3 mod 3 = 0 and frame 4 picture 1, and looping
    // draws no warning.
    const hosttest::ProcessResult looped = CopyThrough(folder, scratch / "looped", {"--frames", "5", "--loop"});
    ASSERT_EQ(looped.exitCode, kExitOk) << looped.standardError;
    EXPECT_FALSE(ContainsText(looped.standardError, "warning")) << looped.standardError;
    ExpectFrameShows(scratch / "looped" / FrameName(3), pictures[0]);
    ExpectFrameShows(scratch / "looped" / FrameName(4), pictures[1]);
}

// Builds videos with ffmpeg from four distinct pictures. Members are initialised in declaration
// order, so m_scratch exists before m_pictures and before SetUp writes into it.
class RenderVideoInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also skips the test body, so no video test runs without ffmpeg.
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        // The files are named in_0 to in_3, matching the in_%d.png pattern MakeVideo hands ffmpeg,
        // which reads the numbered sequence from 0.
        for (size_t frame = 0; frame < m_pictures.size(); ++frame)
            SavePng(m_scratch / ("in_" + std::to_string(frame) + ".png"), m_pictures[frame]);
    }

    // Four pictures at 24 frames per second into a video with the given encoder arguments.
    fs::path MakeVideo(const std::string& name, const std::vector<std::string>& encoder)
    {
        const fs::path path = m_scratch / name;
        // -framerate comes before -i, so it sets the rate at which the picture sequence is read.
        // The encoder arguments follow the input and come before the output path, where ffmpeg
        // applies them to the output.
        std::vector<std::string> arguments = {"-framerate", "24", "-i", (m_scratch / "in_%d.png").string()};
        arguments.insert(arguments.end(), encoder.begin(), encoder.end());
        arguments.push_back(path.string());
        RunFfmpeg(arguments);
        return path;
    }

    const ScratchFolder m_scratch{"input_video"};
    // Each picture lights a different quadrant, so any frame can be told from the others by where
    // its colour sits.
    const std::vector<ffglhost::RgbaImage> m_pictures = {Quadrants(16, 8, {kHalfOrange, kClear, kClear, kClear}),
                                                         Quadrants(16, 8, {kClear, kOpaqueBlue, kClear, kClear}),
                                                         Quadrants(16, 8, {kClear, kClear, kOpaqueBlue, kClear}),
                                                         Quadrants(16, 8, {kClear, kClear, kClear, kHalfOrange})};
};

// A lossless codec with alpha: every frame comes through exactly, at the video's size and
// length.
TEST_F(RenderVideoInput, KeepsAlphaAndEveryFrameOfALosslessVideo)
{
    // QuickTime animation with the argb pixel format keeps alpha losslessly.
    const fs::path video = MakeVideo("clip.mov", {"-c:v", "qtrle", "-pix_fmt", "argb"});
    const hosttest::ProcessResult result = CopyThrough(video, m_scratch / "out");
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    // No --size or --frames is given, so the output takes the video's 16x8 and all four of its
    // frames.
    EXPECT_TRUE(ContainsText(result.standardOutput, "wrote 4 frames of 16x8"));
    for (int frame = 0; frame < 4; ++frame)
        ExpectFrameShows(m_scratch / "out" / FrameName(frame), m_pictures[frame]);
}

// --fps samples the clip on the render's clock: at 12 frames per second every other frame.
TEST_F(RenderVideoInput, IsSampledAtTheRendersFrameRate)
{
    const fs::path video = MakeVideo("clip.mov", {"-c:v", "qtrle", "-pix_fmt", "argb"});
    // Four frames at 24 fps last 1/6 s. At 12 fps that is 2 frames, at 0 and 1/12 s, which fall on
    // input frames 0 and 2.
    const hosttest::ProcessResult result = CopyThrough(video, m_scratch / "out", {"--fps", "12"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_TRUE(ContainsText(result.standardOutput, "wrote 2 frames"));
    ExpectFrameShows(m_scratch / "out" / FrameName(0), m_pictures[0]);
    ExpectFrameShows(m_scratch / "out" / FrameName(1), m_pictures[2]);
}

// VP9 keeps alpha beside the picture, where only libvpx's decoder finds it.
TEST_F(RenderVideoInput, KeepsTheAlphaOfVp9)
{
    // yuva420p carries an alpha plane, and -lossless 1 asks libvpx for lossless coding. The
    // half-covered pixel still gets a tolerance of 2.
    const fs::path video = MakeVideo("clip.webm", {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-lossless", "1"});
    const hosttest::ProcessResult result = CopyThrough(video, m_scratch / "out", {"--frames", "1"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    const ffglhost::RgbaImage frame = LoadPng(m_scratch / "out" / FrameName(0));
    // In the 16x8 first picture, (2,1) lies in the top left quadrant, (2,6) in the bottom left and
    // (13,1) in the top right. Index 3 is alpha.
    EXPECT_NEAR(PixelAt(frame, 2, 1)[3], 128, 2) << "the half-covered top left";
    EXPECT_EQ(PixelAt(frame, 2, 6)[3], 0) << "the clear bottom left";
    EXPECT_EQ(PixelAt(frame, 13, 1)[3], 0) << "the clear top right";
}

// Clips made from ffmpeg's own test pattern: SECONDS at RATE frames per second, 64x36,
// Motion JPEG with its index first, so that a cut-off copy still tells the whole length.
class RenderClipInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
    }

    fs::path MakeClip(const std::string& name, int rate, double seconds)
    {
        const fs::path path = m_scratch / name;
        // std::to_string writes the duration with six decimals, for example "0.600000" for 0.6.
        RunFfmpeg({"-f", "lavfi", "-i",
                   "testsrc=size=64x36:rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds), "-c:v",
                   "mjpeg", "-movflags", "+faststart", path.string()});
        return path;
    }

    const ScratchFolder m_scratch{"input_clip"};
};

// Asks ffprobe for the first video stream's average frame rate as a bare value such as "10/1", and
// returns its first line, or an empty string if there is none. A failed probe is recorded as a
// test failure but still returns.
std::string ProbedRate(const fs::path& video)
{
    const hosttest::ProcessResult probe = hosttest::RunProcess(
        "/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=avg_frame_rate", "-of",
                             "default=noprint_wrappers=1:nokey=1", video.string()});
    EXPECT_EQ(probe.exitCode, 0) << probe.standardError;
    const std::vector<std::string> lines = hosttest::SplitLines(probe.standardOutput);
    return lines.empty() ? "" : lines.front();
}

// Without --fps the clip's own rate is the host's: as many frames as the clip has, and a
// video written at that rate; --fps still resamples.
TEST_F(RenderClipInput, AVideoSetsTheRateUnlessFpsIsGiven)
{
    // 10 fps for 0.6 s is 6 frames.
    const fs::path clip = MakeClip("ten.mp4", 10, 0.6);
    const hosttest::ProcessResult own = CopyThrough(clip, m_scratch / "own.mp4");
    ASSERT_EQ(own.exitCode, kExitOk) << own.standardError;
    EXPECT_TRUE(ContainsText(own.standardOutput, "wrote 6 frames of 64x36")) << own.standardOutput;
    // The written video keeps the clip's rate of 10, not the 24 the performer runs at.
    EXPECT_EQ(ProbedRate(m_scratch / "own.mp4"), "10/1");

    // --fps 20 over the same 0.6 s gives 12 frames.
    const hosttest::ProcessResult resampled = CopyThrough(clip, m_scratch / "twenty", {"--fps", "20"});
    ASSERT_EQ(resampled.exitCode, kExitOk) << resampled.standardError;
    EXPECT_TRUE(ContainsText(resampled.standardOutput, "wrote 12 frames")) << resampled.standardOutput;

    // 0.3 s at the clip's 10 fps is 3 frames.
    const hosttest::ProcessResult timed = CopyThrough(clip, m_scratch / "timed", {"--duration", "0.3"});
    ASSERT_EQ(timed.exitCode, kExitOk) << timed.standardError;
    EXPECT_TRUE(ContainsText(timed.standardOutput, "wrote 3 frames")) << "--duration counts at the clip's rate";

    // The performer has no rate of its own: it keeps 24, and walks as it does at --fps 24.
    const auto performer = [&](const std::string& out, std::vector<std::string> more) {
        // Three frames of the solid fixture with no input, into `out` under the scratch folder; a
        // .mp4 name makes a video, any other name a folder of PNGs.
        std::vector<std::string> arguments = {
            "render", SolidFixture(), "--size", "64x36", "--frames", "3", "--out", (m_scratch / out).string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const hosttest::ProcessResult result = RunFfglRender(arguments);
        EXPECT_EQ(result.exitCode, kExitOk) << result.standardError;
    };
    performer("performer.mp4", {});
    EXPECT_EQ(ProbedRate(m_scratch / "performer.mp4"), "24/1");
    performer("performer", {});
    performer("performer24", {"--fps", "24"});
    // Frame 2 of the run without --fps must match frame 2 of the --fps 24 run exactly, showing the
    // performer's clock runs at 24.
    EXPECT_EQ(LargestDifference(LoadPng(m_scratch / "performer" / FrameName(2)),
                                LoadPng(m_scratch / "performer24" / FrameName(2))),
              0);
}

// A cut-off file still announces its whole length: the render stops where decoding did,
// says so with ffmpeg's first complaint, and what was rendered is kept.
TEST_F(RenderClipInput, AVideoThatEndsEarlyStopsTheRenderWithAWarning)
{
    // 10 fps for 2 s promises 20 frames. +faststart puts the index at the front, so the first half
    // of the file still states the full length.
    const fs::path whole = MakeClip("whole.mp4", 10, 2.0);
    const fs::path cut = m_scratch / "cut.mp4";
    {
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeping only the first half of the bytes cuts off the later frames while the index
        // survives.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const hosttest::ProcessResult result = CopyThrough(cut, m_scratch / "out");
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    // Minus one for the contact sheet written beside the frames.
    const std::string decoded = std::to_string(FilesIn(m_scratch / "out").size() - 1);
    // Fewer than 18 of the 20 frames shows decoding stopped around where the file was cut.
    EXPECT_LT(FilesIn(m_scratch / "out").size() - 1, 18u) << "the frames that were decoded, no more";
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: warning: " + cut.string() + " ended after " + decoded +
                                                       " frames of the 20 its length promises (ffmpeg: "))
        << result.standardError;
    EXPECT_TRUE(ContainsText(result.standardOutput, "wrote " + decoded + " frames")) << result.standardOutput;

    // With --loop it starts again where it was cut off instead, said once, not every pass.
    const int perPass = std::stoi(decoded);
    const hosttest::ProcessResult looped =
        CopyThrough(cut, m_scratch / "looped", {"--loop", "--frames", std::to_string(3 * perPass)});
    ASSERT_EQ(looped.exitCode, kExitOk) << looped.standardError;
    const std::string loopWarning = "ffgl-render: warning: " + cut.string() + " ended after " + decoded +
                                    " frames of the 20 its length promises (ffmpeg: ";
    EXPECT_TRUE(ContainsText(looped.standardError, loopWarning)) << looped.standardError;
    EXPECT_TRUE(ContainsText(looped.standardError, "; --loop starts it again from there\n")) << looped.standardError;
    // find and rfind agreeing means the warning appears exactly once, although the cut end is met
    // on every pass.
    EXPECT_EQ(looped.standardError.find(loopWarning), looped.standardError.rfind(loopWarning)) << looped.standardError;
    EXPECT_TRUE(ContainsText(looped.standardOutput, "wrote " + std::to_string(3 * perPass) + " frames"))
        << looped.standardOutput;
    // Frame perPass is the first of the second pass, so it must match the single run's first
    // frame.
    EXPECT_LE(LargestDifference(LoadPng(m_scratch / "looped" / FrameName(perPass)),
                                LoadPng(m_scratch / "out" / FrameName(0))),
              2)
        << "the second pass starts at the clip's first frame";

    // The uncut file gives all 20 frames with no warning, so the warning above comes only from the
    // cut.
    const hosttest::ProcessResult complete = CopyThrough(whole, m_scratch / "whole");
    ASSERT_EQ(complete.exitCode, kExitOk) << complete.standardError;
    EXPECT_FALSE(ContainsText(complete.standardError, "warning")) << complete.standardError;
    EXPECT_TRUE(ContainsText(complete.standardOutput, "wrote 20 frames")) << complete.standardOutput;
}

// --start reads from a time into the clip, --loop starts it again at its end; the test
// pattern's frames differ, so the frames show where each came from.
TEST_F(RenderClipInput, StartsLaterAndLoops)
{
    // 10 fps for 0.5 s: frames 0 to 4.
    const fs::path clip = MakeClip("clip.mp4", 10, 0.5);
    ASSERT_EQ(CopyThrough(clip, m_scratch / "whole").exitCode, kExitOk);
    const auto frame = [&](const std::string& run, int index) { return LoadPng(m_scratch / run / FrameName(index)); };
    // If the test pattern's frames were too alike, the later comparisons could pass against the
    // wrong frame.
    ASSERT_GT(LargestDifference(frame("whole", 0), frame("whole", 2)), 16) << "the frames must differ";

    // Starting at 0.2 s skips two frames, leaving the clip's frames 2, 3 and 4.
    const hosttest::ProcessResult later = CopyThrough(clip, m_scratch / "later", {"--start", "0.2"});
    ASSERT_EQ(later.exitCode, kExitOk) << later.standardError;
    EXPECT_TRUE(ContainsText(later.standardOutput, "wrote 3 frames")) << later.standardOutput;
    EXPECT_LE(LargestDifference(frame("later", 0), frame("whole", 2)), 2);
    EXPECT_LE(LargestDifference(frame("later", 2), frame("whole", 4)), 2);

    const hosttest::ProcessResult looped = CopyThrough(clip, m_scratch / "looped", {"--loop", "--frames", "12"});
    ASSERT_EQ(looped.exitCode, kExitOk) << looped.standardError;
    EXPECT_FALSE(ContainsText(looped.standardError, "warning")) << looped.standardError;
    // With five frames a pass, output frame n shows clip frame n mod 5: 4 shows 4, 5 shows 0, 6
    // shows 1 and 11 shows 1.
    for (const auto& [at, from] : std::vector<std::pair<int, int>>{{4, 4}, {5, 0}, {6, 1}, {11, 1}})
        EXPECT_LE(LargestDifference(frame("looped", at), frame("whole", from)), 2) << "frame " << at;

    // 0.5 s is the clip's whole length, so nothing is left to read and the run fails.
    const hosttest::ProcessResult past = CopyThrough(clip, m_scratch / "past", {"--start", "0.5"});
    EXPECT_EQ(past.exitCode, kExitFailure);
    EXPECT_TRUE(ContainsText(past.standardError, "--start 0.5 is past the end of " + clip.string() + ", 0.5 s long"))
        << past.standardError;
    // With no --input there is no clip to start into, so --start is refused.
    const hosttest::ProcessResult performer =
        RunFfglRender({"render", SolidFixture(), "--start", "1", "--out", (m_scratch / "performer").string()});
    EXPECT_EQ(performer.exitCode, kExitFailure);
    EXPECT_TRUE(ContainsText(performer.standardError, "ffgl-render: --start needs a video input"));
}

// `sender | ffgl-render render FIXTURE --input - --out OUT MORE...`, the sender an ffmpeg
// command making the stream from its test pattern.
hosttest::ProcessResult RenderFromPipe(const std::vector<std::string>& sender, const fs::path& out,
                                       const std::vector<std::string>& more = {})
{
    // Every word reaches the shell as a positional parameter, never inside the script.
    std::vector<std::string> arguments = {"-c", "", "sh"};
    // The empty string after -c is a placeholder, filled with the script once all the words are
    // counted. "sh" becomes $0, so the sender's words are $1 onward.
    std::string senderWords;
    for (size_t i = 0; i < sender.size(); ++i) {
        arguments.push_back(sender[i]);
        senderWords += " \"$" + std::to_string(i + 1) + "\"";
    }
    std::vector<std::string> render = {FfglRender(), "render", SolidFixture(), "--input", "-", "--out", out.string()};
    render.insert(render.end(), more.begin(), more.end());
    std::string renderWords;
    for (size_t i = 0; i < render.size(); ++i) {
        arguments.push_back(render[i]);
        // The render's words start after the sender's, at sender.size() + 1. The braces matter
        // once positions pass 9, where "$10" would read as $1 followed by 0.
        renderWords += " \"${" + std::to_string(sender.size() + i + 1) + "}\"";
    }
    // The script is a quiet ffmpeg with the sender's words, piped into ffgl-render. The shell
    // reports the exit status of a pipeline's last command, so the result is ffgl-render's.
    arguments[1] = "/usr/bin/ffmpeg -v quiet" + senderWords + " |" + renderWords;
    return hosttest::RunProcess("/bin/sh", arguments);
}

// A stream is read as it comes, at the rate it tells, until it ends or --frames is done:
// a container on a pipe, and a live endless test pattern in raw YUV.
TEST_F(RenderClipInput, ReadsAStreamFromThePipe)
{
    const hosttest::ProcessResult contained =
        RenderFromPipe({"-f", "lavfi", "-i", "testsrc=size=64x36:rate=10:duration=0.5", "-f", "nut", "pipe:1"},
                       m_scratch / "contained.mp4");
    ASSERT_EQ(contained.exitCode, kExitOk) << contained.standardError;
    EXPECT_TRUE(ContainsText(contained.standardOutput, "wrote 5 frames of 64x36")) << contained.standardOutput;
    EXPECT_EQ(ProbedRate(m_scratch / "contained.mp4"), "10/1");

    const hosttest::ProcessResult live = RenderFromPipe(
        {"-f", "lavfi", "-i", "testsrc=size=32x18:rate=25", "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", "pipe:1"},
        m_scratch / "live", {"--frames", "4"});
    ASSERT_EQ(live.exitCode, kExitOk) << live.standardError;
    EXPECT_EQ(FilesIn(m_scratch / "live").size(), 5u) << "four frames and the sheet";
    const ffglhost::RgbaImage first = LoadPng(m_scratch / "live" / FrameName(0));
    // The output takes the stream's 32-pixel width, and a yuv420p stream carries no alpha, so
    // every pixel is opaque.
    EXPECT_EQ(first.width, 32u);
    EXPECT_EQ(PixelAt(first, 1, 1)[3], 255) << "opaque video";

    const hosttest::ProcessResult garbage =
        RenderFromPipe({"-f", "lavfi", "-i", "sine=duration=0.1", "-f", "s16le", "pipe:1"}, m_scratch / "garbage");
    EXPECT_EQ(garbage.exitCode, kExitFailure);
    EXPECT_TRUE(ContainsText(garbage.standardError, "ffgl-render: cannot read the standard input as a video: "))
        << garbage.standardError;
    // The message names the standard input in the tool's own words rather than ffmpeg's name for
    // it.
    EXPECT_FALSE(ContainsText(garbage.standardError, "pipe:0")) << garbage.standardError;

    // A character device is taken for a capture device: /dev/zero reaches ffmpeg's capture
    // input, which finds no camera behind it.
    const hosttest::ProcessResult device =
        RunFfglRender({"render", SolidFixture(), "--input", "/dev/zero", "--out", (m_scratch / "device").string()});
    EXPECT_EQ(device.exitCode, kExitFailure);
    EXPECT_TRUE(ContainsText(device.standardError, "ffgl-render: cannot read /dev/zero as a video: "))
        << device.standardError;
    // When the input cannot be opened, no output folder is created.
    EXPECT_FALSE(fs::exists(m_scratch / "device"));
}

// The real plug-in finds its performer by the input's alpha unless told otherwise: an
// opaque input draws a warning, a transparent one or another Mask Source none, and a
// plug-in without Mask_Source never.
TEST(RenderInputMask, WarnsWhenTheAlphaMaskMeetsAnOpaqueInput)
{
    const ScratchFolder scratch("input_mask");
    SaveJpeg(scratch / "opaque.jpg", Filled(32, 18, {90, 120, 200, 255}));
    SavePng(scratch / "clear.png", Quadrants(32, 18, {kOpaqueBlue, kClear, kClear, kClear}));
    const std::string warning = "ffgl-render: warning: the input has no transparency: the effect sees the whole frame "
                                "as the performer; try Mask Source=Background or Luma Key\n";
    struct Case {
        std::string plugin;
        std::string input;
        std::vector<std::string> more;
        bool warns;
    };
    // Cases: the real plug-in warns on the opaque JPEG, but not on the PNG with clear quadrants or
    // with Mask Source set to Luma Key; the solid fixture never warns.
    std::vector<Case> cases = {
        {RealPlugin(), "opaque.jpg", {}, true},
        {RealPlugin(), "clear.png", {}, false},
        {RealPlugin(), "opaque.jpg", {"--set", "Mask Source=Luma Key"}, false},
        {SolidFixture(), "opaque.jpg", {}, false},
    };
    // A video is looked at over its first frames.
    if (HaveFfmpeg()) {
        // testsrc is opaque video, so the real plug-in should warn for it as for the opaque JPEG.
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x18:rate=10:duration=0.4", (scratch / "opaque.mp4").string()});
        cases.push_back({RealPlugin(), "opaque.mp4", {}, true});
    }
    for (const Case& run : cases) {
        std::vector<std::string> arguments = {"render",   run.plugin, "--input", (scratch / run.input).string(),
                                              "--frames", "3",        "--out",   (scratch / "out").string()};
        arguments.insert(arguments.end(), run.more.begin(), run.more.end());
        const hosttest::ProcessResult result = RunFfglRender(arguments);
        ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
        // Comparing the bool with EXPECT_EQ checks both ways: a missing warning and an unwanted
        // one both fail.
        EXPECT_EQ(ContainsText(result.standardError, warning), run.warns)
            << run.plugin << " " << run.input << ": " << result.standardError;
    }
}

// What the test puts at the input's path before the run: nothing, a file holding `contents`, or an
// empty folder.
enum class Made { Nothing, File, EmptyFolder };

struct InputFailure {
    const char* what;
    std::string name; // in the scratch folder
    Made made;
    std::string contents; // of a file
    // Every case's text must contain FILE: if find returned npos, std::string::replace would throw
    // std::out_of_range.
    std::string expected; // in the error line; FILE stands for the input's path
    bool needsFfmpeg = false;
};

void PrintTo(const InputFailure& failure, std::ostream* out)
{
    *out << failure.what;
}

class RenderInputFailure : public ::testing::TestWithParam<InputFailure> {};

TEST_P(RenderInputFailure, SaysWhichInputAndWhyAndWritesNothing)
{
    const InputFailure& failure = GetParam();
    if (failure.needsFfmpeg && !HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const ScratchFolder scratch("input_failure");
    const fs::path input = scratch / failure.name;
    if (failure.made == Made::EmptyFolder)
        fs::create_directories(input);
    else if (failure.made == Made::File)
        std::ofstream(input, std::ios::binary) << failure.contents;

    const hosttest::ProcessResult result = CopyThrough(input, scratch / "out", {"--size", "8x8", "--frames", "1"});
    EXPECT_EQ(result.exitCode, kExitFailure) << result.standardError;
    std::string expected = failure.expected;
    // Only the first FILE is replaced, with the input's full path, so the message must name the
    // exact input.
    expected.replace(expected.find("FILE"), 4, input.string());
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: " + expected));
    // None of these failures may leave an output folder behind.
    EXPECT_FALSE(fs::exists(scratch / "out"));
}

// The first bytes of each kind of file, and no more.
const std::string kPngStart = "\x89PNG\r\n\x1a\n";
const std::string kJpegStart = "\xff\xd8\xff\xe0";

// The cut-off cases hold only a format's opening bytes, and only the prefix of their error is
// fixed, leaving the decoder's reason free. The .mp4 case needs ffmpeg because that input is also
// tried as a video.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RenderInputFailure,
    ::testing::Values(InputFailure{"no such file", "missing.png", Made::Nothing, "", "no such file or folder: FILE"},
                      InputFailure{"a text file named .png", "notes.png", Made::File, "hello\n",
                                   "cannot read FILE: neither a PNG nor a JPEG"},
                      InputFailure{"a cut-off PNG", "cut.png", Made::File, kPngStart, "cannot read FILE: "},
                      InputFailure{"a cut-off JPEG", "cut.jpg", Made::File, kJpegStart, "cannot read FILE: "},
                      InputFailure{"a folder without pictures", "shots", Made::EmptyFolder, "",
                                   "no PNG or JPEG files in the folder FILE"},
                      InputFailure{"neither picture nor video", "notes.mp4", Made::File, "hello\n",
                                   "cannot read FILE as a picture or a video: Invalid data found", true}));

// Every picture in a folder must match the first one's size; a_2 at 4x4 is reported against a_1's
// 6x4.
TEST(RenderInputFolder, FailsOnAPictureOfAnotherSize)
{
    const ScratchFolder scratch("input_folder_sizes");
    SavePng(scratch / "a_1.png", Filled(6, 4, kOpaqueBlue));
    SavePng(scratch / "a_2.png", Filled(4, 4, kOpaqueBlue));
    // The scratch folder itself is the input, holding only the two PNGs.
    const hosttest::ProcessResult result = CopyThrough(scratch.Path(), scratch / "out");
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_TRUE(
        ContainsText(result.standardError, (scratch / "a_2.png").string() + " is 4x4, the folder's first picture 6x4"));
}

TEST(RenderInputVideo, NamesThePackageToInstallWhenFfmpegIsMissing)
{
    const ScratchFolder scratch("input_no_ffmpeg");
    std::ofstream(scratch / "clip.mp4") << "a video, supposedly\n";
    // The search path handed to the tool names a folder the test never creates, so no ffprobe can
    // be found through it.
    const hosttest::ProcessResult result = RunFfglRenderWithPath(
        (scratch / "nothing here").string(),
        {"render", SolidFixture(), "--input", (scratch / "clip.mp4").string(), "--out", (scratch / "out").string()});
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: reading video needs ffprobe, which is not installed: "
                                                   "install the Debian package ffmpeg (apt-get install ffmpeg)"));
}

} // namespace
} // namespace tooltest
