// ffgl-render bench: one row per plug-in with its median and spread, the ratio when two are
// compared, and errors before any timing. Times themselves are the machine's business.
#include "TextAssertions.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace tooltest {
namespace {

using hosttest::SplitLines;
using testsupport::ContainsText;

// "<name>  <median>  <q1> .. <q3>  <min> .. <max>  <file>", milliseconds with two decimals.
::testing::AssertionResult HasTimingRow(const std::string& output, const std::string& name, const std::string& file)
{
    // A figure is digits, a point and exactly two decimals, such as "12.34".
    const std::string number = "[0-9]+\\.[0-9]{2}";
    const std::regex row(name + " +" + number + " +" + number + " \\.\\. " + number + " +" + number + " \\.\\. " +
                         number + " +" + file);
    for (const std::string& line : SplitLines(output)) {
        if (std::regex_match(line, row))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no timing row for " << name << " in:\n" << output;
}

// Times the solid fixture against the pass-through given with --vs. The ratio line must stand on
// its own line, with a newline on both sides.
TEST(BenchVerb, TimesTwoPluginsAndGivesTheirRatio)
{
    const hosttest::ProcessResult result = RunFfglRender({"bench", SolidFixture(), "--vs", KitPassThroughPlugin(),
                                                          "--size", "32x16", "--frames", "4", "--warmup", "1",
                                                          "--set", "Mode=Solid"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    const std::string& out = result.standardOutput;
    // The header repeats the size, the timed frames and the warm-up frames from the command line.
    EXPECT_TRUE(ContainsText(out, "32x16, 4 frames after 1 warm-up, glFinish after each frame"));
    EXPECT_TRUE(HasTimingRow(out, "Solid Fixture", SolidFixture()));
    EXPECT_TRUE(HasTimingRow(out, "Kit Pass-Through", KitPassThroughPlugin()));
    EXPECT_TRUE(std::regex_search(out, std::regex("\nratio [0-9]+\\.[0-9]{2} \\(Solid Fixture / Kit Pass-Through, "
                                                  "medians\\)\n")))
        << out;
}

TEST(BenchVerb, TimesOnePluginWithoutARatio)
{
    const hosttest::ProcessResult result =
        RunFfglRender({"bench", KitPassThroughPlugin(), "--size", "16x16", "--frames", "2", "--warmup", "0"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_TRUE(HasTimingRow(result.standardOutput, "Kit Pass-Through", KitPassThroughPlugin()));
    // With no --vs there is nothing to divide by, so no ratio line may appear.
    EXPECT_FALSE(ContainsText(result.standardOutput, "ratio"));
}

// One rejected command line: `what` names the case, `error` is the expected message after the
// "ffgl-render: " prefix, and `exitCode` separates usage errors from run-time failures.
struct BenchFailure {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
    std::string error;
};

// Gives gtest the case's label for its messages instead of a dump of the struct's bytes.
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
    // No "median" on standard output shows that the run stopped before any timing was printed.
    EXPECT_FALSE(ContainsText(result.standardOutput, "median"));
}

// The usage cases name "a.so", a file that need not exist, because those errors must come before
// any plug-in is loaded. Only a missing --vs file and a plug-in that cannot be instantiated reach
// kExitFailure.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, BenchVerbFailure,
    ::testing::Values(
        BenchFailure{"no plug-in", {"bench", "--size", "8x8"}, kExitUsage, "bench needs the plug-in file"},
        BenchFailure{"two plug-ins", {"bench", "a.so", "b.so"}, kExitUsage,
                     "bench takes one plug-in file; compare another with --vs"},
        BenchFailure{"no frames", {"bench", "a.so", "--frames", "0"}, kExitUsage, "--frames needs a whole number 1.."},
        BenchFailure{"unknown parameter", {"bench", SolidFixture(), "--set", "Glow=1"}, kExitUsage,
                     "no parameter \"Glow\"; parameters: Level, Mode"},
        BenchFailure{"missing other plug-in",
                     {"bench", SolidFixture(), "--vs", "/nonexistent/other.so", "--size", "8x8", "--frames", "1"},
                     kExitFailure, "no such file: /nonexistent/other.so"},
        BenchFailure{"a plug-in that cannot start", {"bench", BrokenPlugin(), "--size", "8x8"}, kExitFailure,
                     "cannot instantiate"}));

} // namespace
} // namespace tooltest
