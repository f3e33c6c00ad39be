// ffgl-soak against fixture plug-ins that misbehave on request: each fault must stop the
// run with exit code 1, a message naming it, and the seed and frame that replay it; the
// well-behaved fixture must pass.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

// A fixed seed makes every run draw the same events, and ExpectCaught looks for this seed in the
// report.
const std::string kSeed = "1234";

// The frame count is passed as text so that a replay can pass the reported frame. extra comes
// after the standard options.
hosttest::ProcessResult Soak(const std::string& plugin, const std::vector<std::string>& extra = {},
                             const std::string& frames = "300")
{
    // Sizes are kept between 8 and 24 to keep each frame cheap; --quiet is passed on every run.
    std::vector<std::string> arguments = {plugin,       "--frames", frames,       "--seed", kSeed,
                                          "--min-size", "8",        "--max-size", "24",     "--quiet"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return hosttest::RunProcess(SOAKTEST_FFGL_SOAK, arguments);
}

std::string Describe(const hosttest::ProcessResult& result)
{
    return "exit " + std::to_string(result.exitCode) + "\nstdout:\n" + result.standardOutput + "\nstderr:\n" +
           result.standardError;
}

// The frame of "violation at frame F (seed S...)", or 0.
unsigned long ViolationFrame(const std::string& text)
{
    std::smatch match;
    // Both the frame and the seed must be present for a match, but only the frame is returned:
    // "violation at frame 42 (seed 1234" gives 42.
    if (!std::regex_search(text, match, std::regex("violation at frame ([0-9]+) \\(seed ([0-9]+)")))
        return 0;
    return std::stoul(match[1].str());
}

void ExpectCaught(const hosttest::ProcessResult& result, const std::string& what)
{
    // A caught fault must give exit code 1, the named fault and seed on stderr, and a frame above
    // 0. It must also give a replay line and FAILED on stdout.
    EXPECT_EQ(result.exitCode, 1) << Describe(result);
    EXPECT_NE(result.standardError.find(what), std::string::npos) << "expected '" << what << "'\n" << Describe(result);
    EXPECT_NE(result.standardError.find("(seed " + kSeed), std::string::npos) << Describe(result);
    const unsigned long frame = ViolationFrame(result.standardError);
    EXPECT_GT(frame, 0u) << Describe(result);
    EXPECT_NE(result.standardError.find("replay: ffgl-soak "), std::string::npos) << Describe(result);
    // The replay must stop exactly at the violating frame: frame 42 needs "--frames 42 --seed
    // 1234".
    EXPECT_NE(result.standardError.find("--frames " + std::to_string(frame) + " --seed " + kSeed), std::string::npos)
        << Describe(result);
    EXPECT_NE(result.standardOutput.find("ffgl-soak: FAILED"), std::string::npos) << Describe(result);
}

TEST(SoakFixture, WellBehavedEffectPassesWithEveryKindOfEvent)
{
    const hosttest::ProcessResult result = Soak(SOAKTEST_FIXTURE_CLEAN);
    ASSERT_EQ(result.exitCode, 0) << Describe(result);
    const std::string& out = result.standardOutput;
    EXPECT_NE(out.find("ffgl-soak: passed"), std::string::npos) << out;
    // The exact, padded "frames" line checks that all 300 frames were counted.
    EXPECT_NE(out.find("frames              300\n"), std::string::npos) << out;
    // The run did meet what it is for: absurd values, resizes, several instances, and
    // moments with none alive (the GL objects counted there).
    std::smatch match;
    // Both tallies in "(N not finite, M out of range)" must be above zero, so both kinds of absurd
    // value were actually sent.
    ASSERT_TRUE(std::regex_search(out, match, std::regex("\\(([0-9]+) not finite, ([0-9]+) out of range\\)")));
    EXPECT_GT(std::stoul(match[1].str()), 0u);
    EXPECT_GT(std::stoul(match[2].str()), 0u);
    ASSERT_TRUE(std::regex_search(out, match, std::regex("resizes +([0-9]+)")));
    EXPECT_GT(std::stoul(match[1].str()), 0u);
    ASSERT_TRUE(std::regex_search(out, match, std::regex("at most ([0-9]+) alive at once")));
    // At least two instances alive at once shows that several instances were exercised.
    EXPECT_GE(std::stoul(match[1].str()), 2u);
    ASSERT_TRUE(std::regex_search(out, match, std::regex("none alive +([0-9]+) times")));
    EXPECT_GE(std::stoul(match[1].str()), 2u); // at least once mid-run, and at the end
}

TEST(SoakFixture, CatchesABindingLeftBehind)
{
    const hosttest::ProcessResult result = Soak(SOAKTEST_FIXTURE_LEAKED_BINDING);
    ExpectCaught(result, "PROCESS_OPENGL changed the host's context state");
    EXPECT_NE(result.standardError.find("GL_CURRENT_PROGRAM"), std::string::npos) << Describe(result);
}

TEST(SoakFixture, CatchesNaNOutput)
{
    const hosttest::ProcessResult result = Soak(SOAKTEST_FIXTURE_NAN_OUTPUT);
    ExpectCaught(result, "PROCESS_OPENGL: output not finite");
    EXPECT_NE(result.standardError.find("RGBA32F target"), std::string::npos) << Describe(result);
}

TEST(SoakFixture, CatchesGlObjectsLeftWhenNoInstanceIsAlive)
{
    // With a single instance, every time it is destroyed no instance is left alive.
    const hosttest::ProcessResult result = Soak(SOAKTEST_FIXTURE_LEAKED_TEXTURE, {"--instances", "1"});
    ExpectCaught(result, "with no instance left, ");
    EXPECT_NE(result.standardError.find("textures 1"), std::string::npos) << Describe(result);
}

TEST(SoakFixture, CatchesMemoryThatKeepsGrowing)
{
    // The violation must come at frame 300, the last of the default run.
    const hosttest::ProcessResult result = Soak(SOAKTEST_FIXTURE_HOARDED_MEMORY, {"--memory-slack", "4"});
    ExpectCaught(result, "resident memory kept growing after warm-up");
    EXPECT_NE(result.standardError.find("violation at frame 300 "), std::string::npos) << Describe(result);
}

// The replay line is the truth: the named frame brings the same violation back, one frame
// fewer runs clean.
TEST(SoakFixture, SeedAndFrameReplayTheViolation)
{
    const hosttest::ProcessResult first = Soak(SOAKTEST_FIXTURE_NAN_OUTPUT);
    const unsigned long frame = ViolationFrame(first.standardError);
    // The frame must be above 1, so that frame - 1 is still a valid frame count; 0 is refused, as
    // RefusesABadCommandLine checks.
    ASSERT_GT(frame, 1u) << Describe(first);
    // Everything from "violation at frame" to the end of stderr must appear verbatim in the
    // replay, so the frame, seed and message all repeat.
    const std::string violation = first.standardError.substr(first.standardError.find("violation at frame"));

    const hosttest::ProcessResult replay = Soak(SOAKTEST_FIXTURE_NAN_OUTPUT, {}, std::to_string(frame));
    EXPECT_EQ(replay.exitCode, 1) << Describe(replay);
    EXPECT_NE(replay.standardError.find(violation), std::string::npos) << "first run:\n"
                                                                       << violation << "\nreplay:\n"
                                                                       << Describe(replay);

    // One frame fewer must pass, which shows that the violation first happens at that frame.
    const hosttest::ProcessResult before = Soak(SOAKTEST_FIXTURE_NAN_OUTPUT, {}, std::to_string(frame - 1));
    EXPECT_EQ(before.exitCode, 0) << Describe(before);
}

TEST(SoakFixture, RefusesABadCommandLine)
{
    // Each command line is bad: no arguments, zero frames, a minimum above the maximum, an unknown
    // option, or a missing plug-in file.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {SOAKTEST_FIXTURE_CLEAN, "--frames", "0"},
                                                      {SOAKTEST_FIXTURE_CLEAN, "--min-size", "50", "--max-size", "20"},
                                                      {SOAKTEST_FIXTURE_CLEAN, "--bogus", "1"},
                                                      {"/no/such/plugin.so", "--frames", "1"}}) {
        // RunProcess is called directly rather than through Soak, so none of the default options
        // are added.
        const hosttest::ProcessResult result = hosttest::RunProcess(SOAKTEST_FFGL_SOAK, arguments);
        EXPECT_EQ(result.exitCode, 2) << Describe(result);
        EXPECT_NE(result.standardError.find("ffgl-soak: "), std::string::npos) << Describe(result);
    }
}

} // namespace
