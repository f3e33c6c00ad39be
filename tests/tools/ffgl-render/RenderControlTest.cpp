// How ffgl-render drives the plug-in over a clip: length, clock and tempo, ramps, the kit's
// clock switch and the same frames from the same command; and the command-line mistakes it
// catches before any work.
#include "TextAssertions.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

namespace tooltest {
namespace {

using hosttest::SplitLines;
using testsupport::ContainsText;

const std::string kTiny = "8x8";

// The calls the solid fixture logged (forwarded with --log) that start with one of `kinds`.
std::vector<std::string> LoggedCalls(const std::string& standardError, const std::vector<std::string>& kinds)
{
    // Only lines carrying the fixture's "plug-in: " prefix count, with the prefix stripped. A call
    // is kept when it begins with a kind followed by a space, so "time" matches "time 0.5" but not
    // a call named "timer". Calls stay in logged order, which is the frame order the clock test
    // compares. A call matching two kinds is added twice.
    std::vector<std::string> calls;
    const std::string prefix = "plug-in: ";
    for (const std::string& line : SplitLines(standardError)) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string call = line.substr(prefix.size());
        for (const std::string& kind : kinds) {
            if (call.rfind(kind + " ", 0) == 0)
                calls.push_back(call);
        }
    }
    return calls;
}

// One clock case: extra command-line options, and the exact time and beat calls they must produce,
// in order.
struct ClockCase {
    std::vector<std::string> options;
    std::vector<std::string> calls; // time and beat, frame after frame
};

class RenderClock : public ::testing::TestWithParam<ClockCase> {};

// Time is frame / fps; the bar phase follows the tempo, four beats a bar.
TEST_P(RenderClock, SendsTheClipsTimeAndTempo)
{
    const ScratchFolder scratch("clock");
    std::vector<std::string> arguments = {"render", SolidFixture(), "--out", (scratch / "out").string(),
                                          "--size", kTiny,          "--log"};
    // The case's options follow --log, so each case adds only its clock settings to the same base
    // command.
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const hosttest::ProcessResult result = RunFfglRender(arguments);
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_EQ(LoggedCalls(result.standardError, {"time", "beat"}), GetParam().calls);
}

// First case: frames at 2 fps fall at 0, 0.5 and 1 s. At 60 bpm that is one beat a second, so the
// bar phase is time / 4: 0, 0.125, 0.25. Second case: 480 bpm is 8 beats, or two bars, a second,
// so 0.25 s is half a bar and 0.5 s a whole one, back to 0. Third case: 0.5 s at 4 fps is two
// frames. With no --bpm the logged tempo is 120, so 0.25 s is half a beat, 0.125 of a bar.
INSTANTIATE_TEST_SUITE_P(
    Clips, RenderClock,
    ::testing::Values(ClockCase{{"--frames", "3", "--fps", "2", "--bpm", "60"},
                                {"time 0", "beat 60 0", "time 0.5", "beat 60 0.125", "time 1", "beat 60 0.25"}},
                      // Two bars a second: the phase wraps.
                      ClockCase{{"--frames", "3", "--fps", "4", "--bpm", "480"},
                                {"time 0", "beat 480 0", "time 0.25", "beat 480 0.5", "time 0.5", "beat 480 0"}},
                      ClockCase{{"--duration", "0.5", "--fps", "4"},
                                {"time 0", "beat 120 0", "time 0.25", "beat 120 0.125"}}));

// `what` names the case in test output through PrintTo; `frames` is the number of files expected
// in the output folder.
struct LengthCase {
    const char* what;
    std::vector<std::string> options;
    size_t frames;
};

// gtest calls this overload to print a parameter, so a failing case shows its readable name
// instead of a dump of its bytes.
void PrintTo(const LengthCase& length, std::ostream* out)
{
    *out << length.what;
}

class RenderLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(RenderLength, WritesAsManyFrames)
{
    const ScratchFolder scratch("length");
    // --no-contact-sheet keeps the sheet out of the folder, so the file count equals the frame
    // count.
    std::vector<std::string> arguments = {"render", SolidFixture(),      "--out", (scratch / "out").string(), "--size",
                                          kTiny,    "--no-contact-sheet"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const hosttest::ProcessResult result = RunFfglRender(arguments);
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_EQ(FilesIn(scratch / "out").size(), GetParam().frames);
}

// The seconds case is 1.25 s × 8 fps = 10 frames. 0.01 s comes to a fraction of a frame, and one
// frame is still written.
INSTANTIATE_TEST_SUITE_P(
    Options, RenderLength,
    ::testing::Values(LengthCase{"the performer's default", {}, 48}, LengthCase{"frames", {"--frames", "5"}, 5},
                      LengthCase{"seconds at the frame rate", {"--duration", "1.25", "--fps", "8"}, 10},
                      LengthCase{"at least one", {"--duration", "0.01"}, 1}));

// The fixture fills red = Level / 2: a ramp 0..2 over five frames is 0, 1/4, 1/2, 3/4, 1.
TEST(RenderRamp, GoesFromTheFirstValueAtTheFirstFrameToTheLastAtTheLast)
{
    const ScratchFolder scratch("ramp");
    // -1 lies below Level's range and is clamped to 0 with a warning, so the ramp really runs
    // 0..2: 0, 0.5, 1, 1.5, 2 over five frames. At red = Level / 2 that gives 0, 1/4, 1/2, 3/4 and
    // 1 of full.
    const hosttest::ProcessResult result =
        RunFfglRender({"render", SolidFixture(), "--out", (scratch / "out").string(), "--size", kTiny, "--frames", "5",
                       "--set", "Mode=Solid", "--set", "Fill Level=-1..2"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: warning: Level=-1 is outside 0 .. 2; using 0"));
    // 0.25 × 255 = 63.75 and 0.75 × 255 = 191.25; the tolerance of 1 in EXPECT_NEAR absorbs
    // rounding either way.
    const int expectedRed[] = {0, 64, 128, 191, 255};
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_NEAR(PixelAt(LoadPng(scratch / "out" / FrameName(frame)), 4, 4)[0], expectedRed[frame], 1)
            << "frame " << frame;
}

// Time and deltaTime from the time-colour plug-in: the host's clock jumps 1000 s a frame, so
// with the switch on red reads 0, 50, 100 (and green 0, 50, 50); the system clock, which is
// what a live host wants, has nowhere near 1000 s to show.
TEST(RenderKitClock, FollowsTheHostsTimeUnlessToldToUseTheSystemClock)
{
    const ScratchFolder scratch("kit_clock");
    const std::vector<std::string> render = {
        "render", TimeColourPlugin(), "--size", kTiny, "--frames", "3", "--fps", "0.001", "--out"};
    std::vector<std::string> host = render;
    host.push_back((scratch / "host").string());
    ASSERT_EQ(RunFfglRender(host).exitCode, kExitOk);
    std::vector<std::string> system = render;
    // Apart from the output folder, --system-time is the only difference from the host run.
    system.insert(system.end(), {(scratch / "system").string(), "--system-time"});
    ASSERT_EQ(RunFfglRender(system).exitCode, kExitOk);

    const Rgba expected[] = {{0, 0, 0, 255}, {50, 50, 0, 255}, {100, 50, 0, 255}};
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(PixelAt(LoadPng(scratch / "host" / FrameName(frame)), 4, 4), expected[frame]) << "frame " << frame;
        // The system clock's readings depend on how long the frames take, so only an upper bound
        // is checked.
        EXPECT_LT(PixelAt(LoadPng(scratch / "system" / FrameName(frame)), 4, 4)[0], 50) << "frame " << frame;
    }
}

// The real effect boils its drawing with `time`: with the host's clock the same command
// gives the same frames however long each one took.
TEST(RenderDeterminism, TheSameCommandGivesTheSameFramesOfABoilingEffect)
{
    const ScratchFolder scratch("determinism");
    // Both runs use the same arguments except the output folder name.
    const auto render = [&](const std::string& name) {
        const hosttest::ProcessResult result =
            RunFfglRender({"render", RealPlugin(), "--out", (scratch / name).string(), "--size", "64x36", "--frames",
                           "3", "--set", "Boil=20", "--no-contact-sheet"});
        EXPECT_EQ(result.exitCode, kExitOk) << result.standardError;
    };
    render("first");
    render("second");
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(LoadPng(scratch / "first" / FrameName(frame)).pixels,
                  LoadPng(scratch / "second" / FrameName(frame)).pixels)
            << "frame " << frame;
    }
    // Two runs of a still picture would also match. Frames 0 and 2 differing shows the effect
    // really moves with time, so the equality above means something.
    EXPECT_GT(LargestDifference(LoadPng(scratch / "first" / FrameName(0)), LoadPng(scratch / "first" / FrameName(2))),
              0)
        << "the clip moves";
}

TEST(RenderPluginFailure, ShowsTheCompileLogOfAPluginThatCannotStart)
{
    const ScratchFolder scratch("broken");
    const hosttest::ProcessResult result =
        RunFfglRender({"render", BrokenPlugin(), "--out", (scratch / "out").string(), "--size", kTiny});
    // A plug-in that cannot start is a run failure, not a usage error, and its output folder must
    // not be created at all.
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: cannot instantiate " + std::string(BrokenPlugin())));
    // The undefined name from the plug-in's compile log must reach standard error, so the cause is
    // visible to the user.
    EXPECT_TRUE(ContainsText(result.standardError, "undefinedThing"));
    EXPECT_FALSE(fs::exists(scratch / "out"));
}

struct UsageCase {
    const char* what;
    std::vector<std::string> options;
    std::string error;
};

void PrintTo(const UsageCase& usage, std::ostream* out)
{
    *out << usage.what;
}

class RenderUsage : public ::testing::TestWithParam<UsageCase> {};

// Caught before any GL work or output: exit code 2, the usage line, nothing written.
TEST_P(RenderUsage, ExplainsTheMistakeAndWritesNothing)
{
    const ScratchFolder scratch("usage");
    // No --out is given, so a render that got through would write to the default folder in the
    // current directory, which the last check looks for.
    std::vector<std::string> arguments = {"render", SolidFixture(), "--size", kTiny};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const hosttest::ProcessResult result = RunFfglRender(arguments);
    EXPECT_EQ(result.exitCode, kExitUsage) << result.standardError;
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: " + GetParam().error));
    EXPECT_TRUE(ContainsText(result.standardError, "usage: ffgl-render render PLUGIN"));
    EXPECT_FALSE(fs::exists("ffgl-render-out")) << "the default output folder";
}

// Each case is a mistake found while reading the command line. Its options join the same base
// command, and `error` is the text expected after the "ffgl-render: " prefix.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, RenderUsage,
    ::testing::Values(
        UsageCase{"a video format not written",
                  {"--out", "clip.avi"},
                  "cannot write .avi files; --out takes a folder (PNG files), .mp4, .mov, .webm, .gif"},
        UsageCase{"frames and duration", {"--frames", "3", "--duration", "2"}, "--frames and --duration both"},
        UsageCase{"no duration", {"--duration", "0"}, "--duration needs seconds above 0"},
        UsageCase{"no tempo", {"--bpm", "-5"}, "--bpm needs a number above 0"},
        UsageCase{"an unknown background",
                  {"--background", "mauve"},
                  "--background needs checker, #rrggbb or black, white, grey, red, green, blue; not \"mauve\""},
        UsageCase{"a flag given a value", {"--system-time=no"}, "--system-time takes no value"},
        UsageCase{"a ramp of options",
                  {"--set", "Mode=Solid..Copy Input"},
                  "\"Mode\" is an option parameter, which cannot ramp; options: Solid, Copy Input, Leak Bindings"},
        UsageCase{"a ramp to a word", {"--set", "Level=0..lots"}, "\"Level\" needs a number in 0 .. 2, not \"lots\""},
        UsageCase{"both contact sheet options",
                  {"--contact-sheet", "s.png", "--no-contact-sheet"},
                  "--contact-sheet and --no-contact-sheet contradict each other"}));

// --version and --help work after any argument; --quiet leaves standard error to what
// matters; a folder given as the plug-in is called what it is, and named once.
TEST(RenderCommandLine, AnswersVersionHelpAndQuietAnywhere)
{
    const ScratchFolder scratch("command_line");
    const std::string out = (scratch / "out").string();
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--version"}, {"render", SolidFixture(), "--out", out, "--version"}, {"bench", "--version"}}) {
        const hosttest::ProcessResult result = RunFfglRender(arguments);
        EXPECT_EQ(result.exitCode, kExitOk);
        EXPECT_EQ(result.standardOutput, "ffgl-render 1.0\n");
    }
    const hosttest::ProcessResult help =
        RunFfglRender({"render", SolidFixture(), "--frames", "2", "--out", out, "--help"});
    EXPECT_EQ(help.exitCode, kExitOk);
    EXPECT_TRUE(ContainsText(help.standardOutput, "usage: ffgl-render render PLUGIN"));
    EXPECT_TRUE(ContainsText(help.standardOutput, "--quiet"));
    // --help ends the run before any rendering, even with --frames and --out given.
    EXPECT_FALSE(fs::exists(out)) << "help renders nothing";

    const std::vector<std::string> render = {"render", SolidFixture(), "--size", kTiny, "--frames", "2", "--out", out};
    const hosttest::ProcessResult loud = RunFfglRender(render);
    ASSERT_EQ(loud.exitCode, kExitOk) << loud.standardError;
    // "frames/s" comes from the progress line; its presence tells the loud run apart from the
    // quiet one.
    EXPECT_TRUE(ContainsText(loud.standardError, "frames/s")) << "the progress bar, without --quiet";
    std::vector<std::string> quietly = render;
    quietly.push_back("--quiet");
    // This run must follow the loud one: it reuses the folder the loud run just filled. The one
    // line left on standard error under --quiet is then the notice that those two frames were
    // removed.
    const hosttest::ProcessResult quiet = RunFfglRender(quietly);
    ASSERT_EQ(quiet.exitCode, kExitOk) << quiet.standardError;
    EXPECT_EQ(quiet.standardError, "ffgl-render: removed 2 frames of an earlier render from " + out + "\n");
    EXPECT_TRUE(ContainsText(quiet.standardOutput, "wrote 2 frames"));

    const hosttest::ProcessResult folder = RunFfglRender({"render", scratch.Path().string(), "--out", out});
    EXPECT_EQ(folder.exitCode, kExitFailure);
    // EXPECT_EQ on the whole stream holds the error to a single line that names the folder once.
    EXPECT_EQ(folder.standardError, "ffgl-render: " + scratch.Path().string() + " is a folder, not a plug-in file\n");
}

} // namespace
} // namespace tooltest
