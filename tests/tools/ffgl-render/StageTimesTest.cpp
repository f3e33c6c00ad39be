// The stage lines a plug-in made on the framework prints with FX_PASS_TIMES, as bench reads
// them: which lines count, and which lines after a warm-up speak of measured frames only.
#include "StageTimes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ffglrender {
namespace {

// The eight stage names come in a fixed order, each followed by a space and its milliseconds, and
// the expected array below lists the values in that same order.
const char* const kFrameworkLine =
    "passes ms: stab 0.120 fields 0.480 hist 0.000 pre 0.000 state 0.000 main 1.310 blit 0.000 debris 2.500";

TEST(StageLine, GivesEveryStageInOrder)
{
    const std::optional<StageTimes> times = ParseStageLine(kFrameworkLine);
    ASSERT_TRUE(times);
    const StageTimes expected = {0.120, 0.480, 0.0, 0.0, 0.0, 1.310, 0.0, 2.500};
    EXPECT_EQ(*times, expected);
}

struct OtherLine {
    const char* what;
    std::string line;
};

// Makes gtest print the case's description instead of the raw struct, so a failing case is named
// by what it tries.
void PrintTo(const OtherLine& other, std::ostream* out)
{
    *out << other.what;
}

class NoStageLine : public ::testing::TestWithParam<OtherLine> {};

TEST_P(NoStageLine, IsNotTakenForOne)
{
    EXPECT_FALSE(ParseStageLine(GetParam().line)) << GetParam().line;
}

// Each rejected line differs from a good one in a single way. The parser must therefore insist on
// the prefix at the very start, all eight names in order, a space before each value, and finite
// non-negative numbers without a unit, with nothing after the last value.
INSTANTIATE_TEST_SUITE_P(
    Lines, NoStageLine,
    ::testing::Values(
        OtherLine{"another message", "plug-in: shader compiled"}, OtherLine{"empty", ""},
        OtherLine{"only the start", "passes ms:"},
        OtherLine{"a stage missing", "passes ms: stab 0.1 fields 0.4 hist 0 pre 0 state 0 main 1.3 blit 0"},
        OtherLine{"stages in another order",
                  "passes ms: fields 0.4 stab 0.1 hist 0 pre 0 state 0 main 1.3 blit 0 debris 0"},
        OtherLine{"a name run into its value",
                  "passes ms: stab0.1 fields 0.4 hist 0 pre 0 state 0 main 1.3 blit 0 debris 0"},
        OtherLine{"a negative value", "passes ms: stab -0.1 fields 0.4 hist 0 pre 0 state 0 main 1.3 blit 0 debris 0"},
        OtherLine{"not a number", "passes ms: stab nan fields 0.4 hist 0 pre 0 state 0 main 1.3 blit 0 debris 0"},
        OtherLine{"infinite", "passes ms: stab 0.1 fields inf hist 0 pre 0 state 0 main 1.3 blit 0 debris 0"},
        OtherLine{"text after a value",
                  "passes ms: stab 0.1ms fields 0.4 hist 0 pre 0 state 0 main 1.3 blit 0 debris 0"},
        OtherLine{"text after the last stage",
                  "passes ms: stab 0.1 fields 0.4 hist 0 pre 0 state 0 main 1.3 blit 0 debris 0 total 1.8"},
        OtherLine{"quoted in another line", std::string("warning: ") + kFrameworkLine}));

// Sets every stage to one value, so a single number per case stands for a whole line and for the
// expected average.
StageTimes Line(double value)
{
    StageTimes times;
    times.fill(value);
    return times;
}

struct Lines {
    const char* what;
    uint32_t warmup;
    std::vector<std::pair<uint32_t, double>> lines; // printed during frame .. with every stage at ..
    uint32_t measuredFrames;
    double average;
};

void PrintTo(const Lines& lines, std::ostream* out)
{
    *out << lines.what;
}

class MeasuredStages : public ::testing::TestWithParam<Lines> {};

TEST_P(MeasuredStages, AverageTheLinesThatFollowTheWarmUp)
{
    StageReports reports(GetParam().warmup);
    for (const auto& [frame, value] : GetParam().lines)
        reports.Add(frame, Line(value));
    EXPECT_EQ(reports.MeasuredFrames(), GetParam().measuredFrames);
    EXPECT_EQ(reports.Average(), Line(GetParam().average));
    // AnyLine is true once any line was added, even when none of them counted as measured.
    EXPECT_EQ(reports.AnyLine(), !GetParam().lines.empty());
}

// A line covers the frames since the previous line and counts only if all of them follow the
// warm-up. In the fifth case, 29 is the boundary, 59 covers frames 30 to 59 (30 at 2.0) and 69
// covers 60 to 69 (10 at 6.0), so (60 + 60) / 40 = 3.0. In the fourth case, 59 reaches back into
// frames 30 to 39, so it only marks a boundary. A repeated frame 19 covers zero frames, so its
// 50.0 carries no weight, and with no measured frames the average is all zeros.
INSTANTIATE_TEST_SUITE_P(
    Runs, MeasuredStages,
    ::testing::Values(
        Lines{"no line", 30, {}, 0, 0.0},
        Lines{"the first line only marks where the next begins", 0, {{29, 5.0}}, 0, 0.0},
        Lines{"a line at the warm-up's last frame is a boundary", 30, {{29, 5.0}, {59, 7.0}}, 30, 7.0},
        Lines{"a line that averages warm-up frames too is left out", 40, {{29, 5.0}, {59, 6.0}, {89, 8.0}}, 30, 8.0},
        Lines{"lines after it count, weighted by their frames", 30, {{29, 1.0}, {59, 2.0}, {69, 6.0}}, 40, 3.0},
        Lines{"two lines in one frame: the second averages nothing", 0, {{9, 1.0}, {19, 2.0}, {19, 50.0}}, 10, 2.0}));

} // namespace
} // namespace ffglrender
