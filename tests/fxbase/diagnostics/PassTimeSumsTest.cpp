// The process's pass-time sums: every stage's average is its sum over the 30 frames of a
// report divided by 30, whether it ran in every frame or not, and the frames of every
// instance count together.
#include "fxbase/diagnostics/PassTiming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace fx;

namespace {

// Gives the whole line CountFrame returns: the "passes ms: " prefix, the eight stage values in
// fixed order, and the trailing newline.
std::string Line(const char* values)
{
    return std::string("passes ms: ") + values + "\n";
}

TEST(PassTimeSums, AStageAddsItsTimeOnlyInTheFramesItRuns)
{
    // One report of 30 frames; in frame f (0..29) a stage adds `ms` when runs(f) is true.
    struct StageRun {
        PassStage stage;
        double ms;
        // A plain function pointer; the captureless lambdas below convert to it.
        bool (*runs)(int frame);
    };
    struct Case {
        const char* name;
        std::vector<StageRun> runs;
        const char* line;
    };
    // Worked sums: everyOther is true for frames 1, 3, ..., 29, which is 15 frames, so 15 × 2.0 /
    // 30 = 1.000. firstHalf covers frames 0..14, so 15 × 3.0 / 30 = 1.500. lastFrameOnly gives 0.3
    // / 30 = 0.010.
    const auto always = [](int) { return true; };
    const auto everyOther = [](int frame) { return frame % 2 == 1; };
    const auto firstHalf = [](int frame) { return frame < 15; };
    const auto lastFrameOnly = [](int frame) { return frame == 29; };
    // "nothing runs" still expects a line: the report follows counted frames, not Add calls.
    const Case cases[] = {
        {"every frame",
         {{PassStage::Main, 2.0, always}},
         "stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 2.000 blit 0.000 debris 0.000"},
        {"15 of 30 frames, alternating: half the time of a run",
         {{PassStage::Blit, 2.0, everyOther}},
         "stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 0.000 blit 1.000 debris 0.000"},
        {"15 of 30 frames in a row",
         {{PassStage::Debris, 3.0, firstHalf}},
         "stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 0.000 blit 0.000 debris 1.500"},
        {"once",
         {{PassStage::Stab, 0.3, lastFrameOnly}},
         "stab 0.010 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 0.000 blit 0.000 debris 0.000"},
        {"every stage its own",
         {{PassStage::Stab, 0.1, always},
          {PassStage::Fields, 0.2, always},
          {PassStage::Hist, 0.3, always},
          {PassStage::Pre, 0.4, always},
          {PassStage::State, 0.5, always},
          {PassStage::Main, 0.6, always},
          {PassStage::Blit, 0.7, always},
          {PassStage::Debris, 0.8, always}},
         "stab 0.100 fields 0.200 hist 0.300 pre 0.400 state 0.500 main 0.600 blit 0.700 debris 0.800"},
        {"nothing runs",
         {},
         "stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 0.000 blit 0.000 debris 0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh PassTimeSums for each case, so one case's totals cannot reach the next.
        fx::PassTimeSums sums;
        std::optional<std::string> line;
        for (int frame = 0; frame < fx::kPassFramesPerReport; ++frame) {
            for (const StageRun& run : c.runs)
                if (run.runs(frame))
                    sums.Add(run.stage, run.ms);
            // Called once per frame after that frame's Adds. Only the 30th call returns a line, so
            // after the loop `line` holds frame 29's report.
            line = sums.CountFrame();
            if (frame + 1 < fx::kPassFramesPerReport) {
                // ASSERT inside the loops ends the whole test, not only this case.
                ASSERT_FALSE(line) << "a line after frame " << frame + 1;
            }
        }
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, Line(c.line));
    }
}

TEST(PassTimeSums, EachReportCoversOnlyItsOwnThirtyFrames)
{
    fx::PassTimeSums sums;
    std::vector<std::string> lines;
    for (int frame = 0; frame < 3 * fx::kPassFramesPerReport; ++frame) {
        // 4 ms in each frame of the first report, 1 ms in the third, none in the second.
        const int report = frame / fx::kPassFramesPerReport;
        if (report != 1)
            sums.Add(PassStage::Fields, report == 0 ? 4.0 : 1.0);
        if (std::optional<std::string> line = sums.CountFrame())
            lines.push_back(*line);
    }
    // First line: 30 × 4.0 / 30 = 4.000. Third line: 30 × 1.0 / 30 = 1.000.
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            Line("stab 0.000 fields 4.000 hist 0.000 pre 0.000 state 0.000 main 0.000 blit 0.000 debris 0.000"),
            Line("stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 0.000 blit 0.000 debris 0.000"),
            Line("stab 0.000 fields 1.000 hist 0.000 pre 0.000 state 0.000 main 0.000 blit 0.000 debris 0.000")}));
}

TEST(PassTimeSums, FramesOfEveryInstanceCountTogether)
{
    // Two instances take turns, 15 frames each: one report, over both instances' times.
    fx::PassTimeSums sums;
    std::vector<std::string> lines;
    // Each turn is one frame of either instance, counted by the same sums: even turns are the
    // first instance and odd turns the second.
    for (int turn = 0; turn < fx::kPassFramesPerReport; ++turn) {
        const bool first = turn % 2 == 0;
        sums.Add(PassStage::Main, first ? 2.0 : 4.0);
        if (first)
            sums.Add(PassStage::Debris, 6.0);
        if (std::optional<std::string> line = sums.CountFrame())
            lines.push_back(*line);
    }
    // main: 15 × 2.0 + 15 × 4.0 = 90, and 90 / 30 = 3.000. debris: only the first instance adds
    // it, but 15 × 6.0 / 30 = 3.000 is still divided by all 30 frames.
    EXPECT_EQ(lines,
              (std::vector<std::string>{Line(
                  "stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 3.000 blit 0.000 debris 3.000")}));
}

} // namespace
