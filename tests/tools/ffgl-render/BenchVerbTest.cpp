// ffgl-render bench: one row per plug-in with its median and spread, the ratio when two are
// compared, what it ran on, the stage times plug-ins report with --stages, and errors
// before any timing. Times themselves are the machine's business.
#include "TextAssertions.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace tooltest {
namespace {

using hosttest::SplitLines;
using testsupport::ContainsText;

// "<name>  <median>  <q1> .. <q3>  <min> .. <max>  <file>", milliseconds with two decimals.
::testing::AssertionResult HasTimingRow(const std::string& output, const std::string& name, const std::string& file)
{
    // Matches one timing figure: milliseconds with exactly two decimals, such as "0.47".
    const std::string number = "[0-9]+\\.[0-9]{2}";
    // The whole line must match, so a row for "Solid Fixture" does not also match "Solid Fixture
    // (--vs)". That name needs its parentheses escaped by the caller, as below.
    const std::regex row(name + " +" + number + " +" + number + " \\.\\. " + number + " +" + number + " \\.\\. " +
                         number + " +" + file);
    for (const std::string& line : SplitLines(output)) {
        if (std::regex_match(line, row))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no timing row for " << name << " in:\n" << output;
}

TEST(BenchVerb, TimesTwoPluginsAndGivesTheirRatio)
{
    // Solid fixture as the main plug-in with Mode set, pass-through as OTHER. The ratio is
    // expected as main divided by --vs.
    const hosttest::ProcessResult result =
        RunFfglRender({"bench", SolidFixture(), "--vs", KitPassThroughPlugin(), "--size", "32x16", "--frames", "4",
                       "--warmup", "1", "--set", "Mode=Solid"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    const std::string& out = result.standardOutput;
    EXPECT_TRUE(ContainsText(out, "32x16, 4 frames after 1 warm-up, glFinish after each frame"));
    EXPECT_TRUE(HasTimingRow(out, "Solid Fixture", SolidFixture()));
    EXPECT_TRUE(HasTimingRow(out, "Kit Pass-Through", KitPassThroughPlugin()));
    EXPECT_TRUE(std::regex_search(out, std::regex("\nratio [0-9]+\\.[0-9]{2} \\(Solid Fixture / Kit Pass-Through, "
                                                  "medians\\)\n")))
        << out;
}

// The same file on both sides: the rows and the ratio say which is --vs, and --vs-set sets
// OTHER's parameters (Level outside its range draws OTHER's clamping warning).
TEST(BenchVerb, NamesTheVsSideOfTheSamePluginAndSetsItsParameters)
{
    // Level=7 goes only to OTHER. With --quiet, standard error must hold exactly one line: the
    // warning that 7 is clamped to the top of Level's range, 2.
    const hosttest::ProcessResult result =
        RunFfglRender({"bench", SolidFixture(), "--vs", SolidFixture(), "--size", "16x8", "--frames", "2", "--warmup",
                       "0", "--vs-set", "Level=7", "--quiet"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    const std::string& out = result.standardOutput;
    EXPECT_TRUE(HasTimingRow(out, "Solid Fixture", SolidFixture()));
    // Parentheses are escaped because the name becomes part of the row regex.
    EXPECT_TRUE(HasTimingRow(out, "Solid Fixture \\(--vs\\)", SolidFixture()));
    EXPECT_TRUE(std::regex_search(
        out, std::regex("\nratio [0-9]+\\.[0-9]{2} \\(Solid Fixture / Solid Fixture \\(--vs\\), medians\\)\n")))
        << out;
    EXPECT_EQ(result.standardError, "ffgl-render: warning: Level=7 is outside 0 .. 2; using 2\n")
        << "once, for OTHER; no progress with --quiet";
}

TEST(BenchVerb, TimesOnePluginWithoutARatio)
{
    const hosttest::ProcessResult result =
        RunFfglRender({"bench", KitPassThroughPlugin(), "--size", "16x16", "--frames", "2", "--warmup", "0"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_TRUE(HasTimingRow(result.standardOutput, "Kit Pass-Through", KitPassThroughPlugin()));
    EXPECT_FALSE(ContainsText(result.standardOutput, "ratio"));
}

TEST(BenchVerb, SaysWhatItRanOn)
{
    ScratchFolder scratch("bench_input");
    const std::string picture = (scratch / "picture.png").string();
    // A 24 x 12 picture, so the case without --size must report its size as 24x12.
    SavePng(picture, Filled(24, 12, {40, 80, 120, 255}));
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string size;
        std::string input;
    };
    // Each case pairs the input arguments with the size and input wording the header must show.
    // The default is the walking performer, and a picture sets the frame size.
    const Case cases[] = {
        {"the walking performer by default", {"--size", "16x16"}, "16x16", "the built-in performer walking"},
        {"the still performer",
         {"--size", "16x8", "--performer", "still"},
         "16x8",
         "the built-in performer standing still, mid-stride"},
        {"a picture, at its size", {"--input", picture}, "24x12", picture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"bench", KitPassThroughPlugin(), "--frames", "2", "--warmup", "0"};
        // The case's own arguments go after the common ones, so each case changes only how the
        // input is chosen.
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const hosttest::ProcessResult result = RunFfglRender(arguments);
        ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
        const std::string& out = result.standardOutput;
        // Without a multiline flag, ^ matches only the start of the output, so the size header
        // must be the first line. The parentheses that follow may hold any text.
        EXPECT_TRUE(std::regex_search(out, std::regex("^" + c.size +
                                                      ", 2 frames after 0 warm-up, glFinish after "
                                                      "each frame \\(.+\\)\n")))
            << out;
        // Every input is expected to be driven by a host clock of 60 frames per second.
        EXPECT_TRUE(ContainsText(out, "\ninput: " + c.input + ", 60 frames/s host clock\n")) << out;
        EXPECT_TRUE(HasTimingRow(out, "Kit Pass-Through", KitPassThroughPlugin()));
    }
}

// The stage-time fixture prints a line after every 30th frame since it was loaded; stage k
// of the line after frame N reads (k + 1) N / 10 (StageTimesPlugin.cpp). `lineFrames` are
// the N of the lines that must make up the figures: those that average frames after the
// warm-up only, enough of them to cover the frames asked for.
struct StageRun {
    const char* what;
    int warmup;
    int frames;
    bool versus;
    // N values of the stage lines whose figures the bench must average, in frame order.
    std::vector<int> lineFrames;
};

void PrintTo(const StageRun& run, std::ostream* out)
{
    *out << run.what;
}

// Formats like the bench does, two decimals with an optional suffix. For example, Figure(7.5)
// gives "7.50".
std::string Figure(double value, const char* suffix = "")
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%s", value, suffix);
    return text;
}

class BenchStages : public ::testing::TestWithParam<StageRun> {};

TEST_P(BenchStages, PrintsEveryStageOfTheFramesAfterTheWarmUp)
{
    const StageRun& run = GetParam();
    std::vector<std::string> arguments = {
        "bench",    StageTimesPlugin(),         "--size",  "8x8", "--warmup", std::to_string(run.warmup),
        "--frames", std::to_string(run.frames), "--stages"};
    if (run.versus) {
        arguments.push_back("--vs");
        arguments.push_back(KitPassThroughPlugin());
    }
    const hosttest::ProcessResult result = RunFfglRender(arguments);
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    const std::string& out = result.standardOutput;

    // The expected figure per stage is the mean over the lines used. For {60, 90}, N = 75, so stab
    // reads 1 * 75 / 10 = 7.50 and debris reads 8 * 75 / 10 = 60.00.
    double lineFrames = 0.0;
    for (int frame : run.lineFrames)
        lineFrames += frame;
    lineFrames /= run.lineFrames.size();
    const char* const stages[] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};
    // With --vs, each stage row must end in a ratio such as " 1.25x".
    const std::string ratio = run.versus ? " +[0-9]+\\.[0-9]{2}x" : "";
    for (int k = 0; k < 8; ++k) {
        const std::regex row(std::string("\n") + stages[k] + " +" + Figure((k + 1) * lineFrames / 10.0) + ratio + "\n");
        EXPECT_TRUE(std::regex_search(out, row)) << stages[k] << " in:\n" << out;
    }
    // The "all" row is the sum of the eight stages: (1 + ... + 8) N / 10 = 3.6 N. For N = 60 that
    // is 216.00.
    EXPECT_TRUE(std::regex_search(out, std::regex("\nall +" + Figure(3.6 * lineFrames) + ratio + "\n"))) << out;
    // Each line stands for 30 frames, so two lines mean "averaged over 60 frames".
    EXPECT_TRUE(ContainsText(out, "Test Stages: averaged over " + std::to_string(30 * run.lineFrames.size()) +
                                      " frames after the warm-up\n"));
    if (run.versus) {
        EXPECT_TRUE(ContainsText(out, "/ Kit Pass-Through frame"));
        // Expected wording when OTHER gives no stage times, which names the 60 frames it was
        // watched for.
        EXPECT_TRUE(ContainsText(out, "Kit Pass-Through reports no stage times: no \"passes ms:\" line on its "
                                      "standard error in 60 frames with FX_PASS_TIMES set\n"));
    }
    // The lines are read, not passed on.
    EXPECT_FALSE(ContainsText(result.standardError, "passes ms:")) << result.standardError;
}

// The first line at or after the warm-up only marks where timing starts. With warm-up 30, the line
// at 30 marks the start and the line at 60 covers the 20 frames. With warm-up 40, the line at 60
// would mix in frames 31..40, so the line at 90 is used. With warm-up 0 and 45 frames, the lines
// at 60 and 90 together cover frames 31..90.
INSTANTIATE_TEST_SUITE_P(
    WarmUps, BenchStages,
    ::testing::Values(StageRun{"the default warm-up ends at a line", 30, 20, true, {60}},
                      StageRun{"a short warm-up: the first line only marks a start", 2, 2, false, {60}},
                      StageRun{"a line that also averages warm-up frames is left out", 40, 30, true, {90}},
                      StageRun{"frames for more than one line", 0, 45, true, {60, 90}}));

// The pass-through prints no "passes ms:" lines, so --stages must explain why and print no stage
// rows.
TEST(BenchVerb, SaysWhenAPluginReportsNoStageTimes)
{
    const hosttest::ProcessResult result =
        RunFfglRender({"bench", KitPassThroughPlugin(), "--size", "8x8", "--frames", "2", "--warmup", "0", "--stages"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_TRUE(HasTimingRow(result.standardOutput, "Kit Pass-Through", KitPassThroughPlugin()));
    EXPECT_TRUE(ContainsText(result.standardOutput, "Kit Pass-Through reports no stage times: no \"passes ms:\" line "
                                                    "on its standard error in 60 frames with FX_PASS_TIMES set\n"));
    EXPECT_FALSE(ContainsText(result.standardOutput, "\nstab "));
}

// Pass timing waits for the GPU at every stage: the timed frames run without it, even when
// the environment asks for it.
TEST(BenchVerb, TimesFramesWithoutPassTiming)
{
    // /usr/bin/env puts FX_PASS_TIMES=1 into the tool's environment. Forty frames would reach the
    // fixture's line at frame 30 if the variable reached the timed plug-in, so finding no line
    // shows it was kept out.
    const hosttest::ProcessResult result =
        hosttest::RunProcess("/usr/bin/env", {"FX_PASS_TIMES=1", FfglRender(), "bench", StageTimesPlugin(), "--size",
                                              "8x8", "--frames", "40", "--warmup", "0"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_TRUE(HasTimingRow(result.standardOutput, "Test Stages", StageTimesPlugin()));
    EXPECT_FALSE(ContainsText(result.standardError, "passes ms:")) << result.standardError;
}

// Same shape as the usage and run-time failure cases: the expected exit code and the message that
// follows "ffgl-render: ".
struct BenchFailure {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
    std::string error;
};

void PrintTo(const BenchFailure& failure, std::ostream* out)
{
    *out << failure.what;
}

class BenchVerbFailure : public ::testing::TestWithParam<BenchFailure> {};

TEST_P(BenchVerbFailure, SaysWhyAndPrintsNoFigures)
{
    const hosttest::ProcessResult result = RunFfglRender(GetParam().arguments);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.standardError;
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: " + GetParam().error));
    // A failing run must print no timing figures at all.
    EXPECT_FALSE(ContainsText(result.standardOutput, "median"));
}

// Besides the plug-in and frame checks, this covers input choice (unknown performer, both
// --performer and --input, a missing input), ramps, which bench rejects because it holds each
// parameter fixed, and --vs-set given without --vs.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, BenchVerbFailure,
    ::testing::Values(
        BenchFailure{"no plug-in", {"bench", "--size", "8x8"}, kExitUsage, "bench needs the plug-in file"},
        BenchFailure{"two plug-ins",
                     {"bench", "a.so", "b.so"},
                     kExitUsage,
                     "bench takes one plug-in file; compare another with --vs"},
        BenchFailure{"no frames", {"bench", "a.so", "--frames", "0"}, kExitUsage, "--frames needs a whole number 1.."},
        BenchFailure{"unknown parameter",
                     {"bench", SolidFixture(), "--set", "Glow=1"},
                     kExitUsage,
                     "no parameter \"Glow\"; parameters: Level, Mode"},
        BenchFailure{"missing other plug-in",
                     {"bench", SolidFixture(), "--vs", "/nonexistent/other.so", "--size", "8x8", "--frames", "1"},
                     kExitFailure,
                     "no such file: /nonexistent/other.so"},
        BenchFailure{"a plug-in that cannot start",
                     {"bench", BrokenPlugin(), "--size", "8x8"},
                     kExitFailure,
                     "cannot instantiate"},
        BenchFailure{"an unknown performer",
                     {"bench", "a.so", "--performer", "running"},
                     kExitUsage,
                     "--performer is walking or still, not \"running\""},
        BenchFailure{"two inputs",
                     {"bench", "a.so", "--performer", "still", "--input", "clip.mov"},
                     kExitUsage,
                     "--performer and --input both choose the input; give one of them"},
        BenchFailure{"a ramp",
                     {"bench", SolidFixture(), "--set", "Level=0..1", "--size", "8x8", "--frames", "1"},
                     kExitUsage,
                     "bench holds every parameter at one value; Level was given a ramp"},
        BenchFailure{"--vs-set without --vs",
                     {"bench", SolidFixture(), "--vs-set", "Level=1"},
                     kExitUsage,
                     "--vs-set sets parameters of the --vs plug-in; give --vs OTHER too"},
        BenchFailure{"a missing input",
                     {"bench", SolidFixture(), "--input", "/nonexistent/clip.png"},
                     kExitFailure,
                     "no such file or folder: /nonexistent/clip.png"}));

} // namespace
} // namespace tooltest
