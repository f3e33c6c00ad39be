// The rules of the effect-memory passes, as tables: target sizes, when the echo ring
// captures and refills, which member each echo sampler shows, and the state clock.
#include "fxbase/frame/EffectMemoryRules.h"
#include "fxbase/frame/PipelineRules.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using fx::Size;

// NaN stands for an unusable host time; the echo and state-clock tables expect it to force a
// refill or a reset rather than being compared as a time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Formats a Size for failure messages, so a wrong size shows both sides instead of a bare byte
// dump.
std::string Describe(Size s)
{
    return std::to_string(s.width) + " x " + std::to_string(s.height);
}

// ---- Sizes --------------------------------------------------------------------------------

TEST(EffectMemorySizes, EchoAndStateFollowTheViewportWithinTheirBudget)
{
    // The rule is a function pointer, so echo and state sizes share one table; each row names the
    // rule it checks.
    struct Case {
        const char* what;
        Size (*rule)(int, int, float);
        int width, height;
        float scale;
        Size expected;
    };
    // Worked rows: 1001 × 0.5 = 500.5 rounds up to 501; 3840 x 2160 gives 1920 x 1080 at both
    // scale 1 and 0.5, so that is the echo ceiling; scale 0, NaN and a 10 x 10 viewport all end at
    // the 8 x 8 floor.
    const Case cases[] = {
        {"echo at the default half scale", fx::EchoSize, 1920, 1080, 0.5f, {960, 540}},
        {"echo of 2160p at full scale: 1/2 per side", fx::EchoSize, 3840, 2160, 1.0f, {1920, 1080}},
        {"echo exactly at the budget", fx::EchoSize, 3840, 2160, 0.5f, {1920, 1080}},
        {"echo rounds halves up", fx::EchoSize, 1001, 1001, 0.5f, {501, 501}},
        {"echo of a tiny viewport", fx::EchoSize, 10, 10, 0.5f, {8, 8}},
        {"echo at scale 0", fx::EchoSize, 1920, 1080, 0.0f, {8, 8}},
        {"echo at a NaN scale", fx::EchoSize, 1920, 1080, std::numeric_limits<float>::quiet_NaN(), {8, 8}},
        {"state at full scale", fx::StateSize, 1920, 1080, 1.0f, {1920, 1080}},
        {"state of 1440p: 3/4 per side", fx::StateSize, 2560, 1440, 1.0f, {1920, 1080}},
        {"state above full scale", fx::StateSize, 1280, 720, 2.0f, {1920, 1080}},
        {"state of a thin strip keeps 8 lines", fx::StateSize, 2000, 4, 1.0f, {2000, 8}},
    };
    // The rule is called a second time only to print what it returned when the check fails.
    for (const Case& c : cases)
        EXPECT_EQ(c.rule(c.width, c.height, c.scale), c.expected)
            << c.what << ": got " << Describe(c.rule(c.width, c.height, c.scale));

    // Whatever scale an effect passes, the size stays a valid texture within the budget.
    for (float scale : {1e30f, std::numeric_limits<float>::infinity()}) {
        // A scale of 1e30 or infinity must not overflow: the width stays at least 8 and the pixel
        // area within kStatePixelBudget.
        const Size huge = fx::StateSize(1920, 1080, scale);
        EXPECT_GE(huge.width, 8);
        EXPECT_LE(double(huge.width) * huge.height, fx::kStatePixelBudget) << Describe(huge);
    }
}

TEST(EffectMemorySizes, PreTargetKeeps720LinesOnLargeOutputsAndFitsItsBudget)
{
    // An empty `fixed` size means none is set; only the last row gives one, and it is returned as
    // is.
    struct Case {
        const char* what;
        int viewportWidth, viewportHeight;
        float renderScale, preScale;
        double budget;
        Size fixed;
        Size expected;
    };
    const double budget = fx::kDefaultPreBudget;
    // Worked: 1920 x 1080 at pre scale 0.5 is 960 x 540, below 720 lines, so it is raised to 1280
    // x 720; 3840 x 2160 at 0.5 is 1920 x 1080, over the budget, so it shrinks to 1357 x 763; with
    // budget 100 read as 4096, 1280 x 720 scaled by sqrt(4096 / 921600) gives 85 x 48.
    const Case cases[] = {
        {"1080p: 540 lines would be below 720", 1920, 1080, 1.0f, 0.5f, budget, {}, {1280, 720}},
        {"720p: small outputs get a full-size pre pass", 1280, 720, 1.0f, 0.5f, budget, {}, {1280, 720}},
        {"2160p: 1920 x 1080 is over the budget", 3840, 2160, 1.0f, 0.5f, budget, {}, {1357, 763}},
        {"5K at 75% renders 2160p", 5120, 2880, 0.75f, 0.5f, budget, {}, {1357, 763}},
        {"1080p at 50%: 540 lines, full size", 1920, 1080, 0.5f, 0.5f, budget, {}, {960, 540}},
        {"portrait 1080 x 1920 keeps the pre scale", 1080, 1920, 1.0f, 0.5f, budget, {}, {540, 960}},
        {"a budget below 4096 acts as 4096", 1280, 720, 1.0f, 0.5f, 100.0, {}, {85, 48}},
        {"a 16-line scaled output from 10 lines", 100, 20, 0.5f, 0.5f, budget, {}, {50, 16}},
        {"a fixed size wins, without the budget", 3840, 2160, 1.0f, 0.5f, budget, {2048, 1024}, {2048, 1024}},
    };
    for (const Case& c : cases) {
        // PreTargetSize takes a ScaledOutput, so the viewport goes through the render scale first,
        // as it does in the pipeline.
        const fx::ScaledOutput scaled = fx::ScaledOutputSize(c.viewportWidth, c.viewportHeight, c.renderScale);
        const Size size = fx::PreTargetSize(scaled, c.preScale, c.budget, c.fixed);
        EXPECT_EQ(size, c.expected) << c.what << ": got " << Describe(size);
    }
}

// ---- Echo schedule ------------------------------------------------------------------------

TEST(EchoSchedule, RefillsAfterRecreationFirstCaptureClockJumpsAndLongPauses)
{
    struct Case {
        const char* what;
        bool recreated;
        std::optional<double> last;
        double now;
        bool refill;
    };
    // The pause boundary is strict: 1.0 to 2.5 (1.5 s) keeps the ring, 2.5001 refills. A backwards
    // clock, a NaN time, no earlier capture and a re-created ring each refill.
    const Case cases[] = {
        {"steady frames", false, 1.0, 1.1, false},
        {"ring re-created (resize)", true, 1.0, 1.1, true},
        {"nothing captured yet", false, std::nullopt, 5.0, true},
        {"host clock ran back", false, 2.0, 1.9, true},
        {"a pause of exactly 1.5 s", false, 1.0, 2.5, false},
        {"a pause just over 1.5 s", false, 1.0, 2.5001, true},
        {"a pause of 2 s", false, 1.0, 3.0, true},
        {"same time again", false, 1.0, 1.0, false},
        {"NaN host time", false, 1.0, kNaN, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx::EchoNeedsRefill(c.recreated, c.last, c.now), c.refill) << c.what;
}

TEST(EchoSchedule, DelayParameterReplacesTheIntervalButNotBelow20ms)
{
    struct Case {
        std::optional<float> delay;
        float expected;
    };
    // Without a Delay the default interval 0.25 is used; any delay below 0.02, including zero,
    // negatives and NaN, becomes 0.02.
    const Case cases[] = {
        {std::nullopt, 0.25f},
        {0.5f, 0.5f},
        {0.02f, 0.02f},
        {0.01f, 0.02f},
        {0.0f, 0.02f},
        {-1.0f, 0.02f},
        {std::numeric_limits<float>::quiet_NaN(), 0.02f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx::EchoInterval(c.delay, 0.25f), c.expected)
            << "Delay " << (c.delay ? std::to_string(*c.delay) : std::string("missing"));
}

TEST(EchoSchedule, PlanWritesAllMembersOnRefillElseOneAtTheWriteIndex)
{
    struct Case {
        const char* what;
        int count, writeIndex;
        bool exists, recreated;
        std::optional<double> last;
        double now;
        // expected
        bool refill;
        int first, members, next;
    };
    // Worked with interval 0.125: 1.05 - 1.0 is short, so nothing is written and the index stays
    // 1; at exactly 1.125 member 1 is written and the next index is 2; index 7 is read as 7 mod 3
    // = 1. A refill writes every member from 0 and resets the index; with no ring, nothing is
    // written and the index is kept.
    const Case cases[] = {
        {"first frame fills the ring", 3, 0, true, true, std::nullopt, 0.0, true, 0, 3, 0},
        {"refill resets the write index", 4, 2, true, false, 1.0, 3.0, true, 0, 4, 0},
        {"interval not yet elapsed", 3, 1, true, false, 1.0, 1.05, false, 0, 0, 1},
        {"interval elapsed exactly", 3, 1, true, false, 1.0, 1.125, false, 1, 1, 2},
        {"write index wraps", 3, 2, true, false, 1.0, 1.2, false, 2, 1, 0},
        {"a single member", 1, 0, true, false, 1.0, 1.2, false, 0, 1, 0},
        {"no ring: nothing is written", 3, 1, false, true, std::nullopt, 0.0, true, 0, 0, 1},
        {"out-of-range write index is taken modulo the count", 3, 7, true, false, 1.0, 1.2, false, 1, 1, 2},
    };
    for (const Case& c : cases) {
        fx::EchoFrame frame;
        frame.echoCount = c.count;
        frame.writeIndex = c.writeIndex;
        frame.ringExists = c.exists;
        frame.ringRecreated = c.recreated;
        frame.lastEchoTime = c.last;
        frame.now = c.now;
        // 0.125 is a power of two, so the "elapsed exactly" row compares 1.125 - 1.0 with the
        // interval without rounding.
        frame.interval = 0.125f; // exact in float and double
        const fx::EchoCapture plan = fx::PlanEchoCapture(frame);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plan.refill, c.refill);
        EXPECT_EQ(plan.memberCount, c.members);
        // firstMember is only checked when members are written, since it means nothing for an
        // empty plan.
        if (c.members > 0) {
            EXPECT_EQ(plan.firstMember, c.first);
        }
        EXPECT_EQ(plan.nextWriteIndex, c.next);
    }
}

// 60 frames a second with the default interval: the capture lands on every 6th or 7th
// frame, depending on how the frame times round against 0.1f.
TEST(EchoSchedule, TenthOfASecondAt60FpsCapturesEverySixthOrSeventhFrame)
{
    // The loop plays the host: only after a capture does it feed back the capture time and the
    // next write index, which the next plan depends on.
    fx::EchoFrame frame;
    frame.echoCount = 3;
    frame.ringExists = true;
    frame.interval = 0.1f;
    std::vector<int> captureFrames;
    // Frames 0 to 120 span 2 s at 60 fps, so at least 15 captures are expected.
    for (int k = 0; k <= 120; ++k) {
        frame.now = k / 60.0;
        // Marking the ring re-created on frame 0 makes the first plan a refill, which starts the
        // capture clock.
        frame.ringRecreated = k == 0;
        const fx::EchoCapture plan = fx::PlanEchoCapture(frame);
        if (plan.Captures()) {
            captureFrames.push_back(k);
            frame.lastEchoTime = frame.now;
            frame.writeIndex = plan.nextWriteIndex;
        }
    }
    ASSERT_GE(captureFrames.size(), 15u);
    for (size_t i = 1; i < captureFrames.size(); ++i) {
        const int gap = captureFrames[i] - captureFrames[i - 1];
        EXPECT_TRUE(gap == 6 || gap == 7) << "capture " << i << " after " << gap << " frames";
    }
}

// ---- Echo samplers ------------------------------------------------------------------------

TEST(EchoSamplers, NewestFirstAndTheOldestRepeatsBeyondTheCount)
{
    struct Case {
        const char* what;
        int count, writeIndex;
        std::array<int, 4> members;
    };
    // Worked: at count 4 and index 2, member 1 was written last, so the slots read newest first as
    // 1, 0, 3, 2. At count 3 and index 0, the order is 2, 1, 0, and the fourth slot repeats the
    // oldest, 0.
    const Case cases[] = {
        // Refill (index 0), then captures into 0, 1, 2 and 0: the write index is 1.
        {"count 3 after a refill and four captures", 3, 1, {0, 2, 1, 1}},
        {"count 3 right after a refill", 3, 0, {2, 1, 0, 0}},
        {"count 1: every sampler shows the member", 1, 0, {0, 0, 0, 0}},
        {"count 2", 2, 1, {0, 1, 1, 1}},
        {"count 4", 4, 0, {3, 2, 1, 0}},
        {"count 4, index 2", 4, 2, {1, 0, 3, 2}},
    };
    // All capture times are zero and the time is 1.0; only the member order is checked here.
    const std::array<double, 4> never = {0.0, 0.0, 0.0, 0.0};
    for (const Case& c : cases) {
        const fx::EchoSamplers samplers = fx::EchoSamplerMembers(c.count, c.writeIndex, never, 1.0);
        EXPECT_EQ(samplers.member, c.members) << c.what;
    }
}

TEST(EchoSamplers, AgesAreSecondsSinceCaptureAndNeverNegative)
{
    // Count 3, write index 1: slots show members 0, 2, 1, 1.
    const std::array<double, 4> captured = {10.0, 9.75, 9.875, 0.0};
    // Worked at time 10.5: slot 0 shows member 0 (captured 10.0), age 0.5; slot 1 member 2
    // (9.875), 0.625; slots 2 and 3 member 1 (9.75), 0.75. Member slot 3 (0.0) is never shown at
    // count 3.
    const fx::EchoSamplers samplers = fx::EchoSamplerMembers(3, 1, captured, 10.5);
    EXPECT_EQ(samplers.age, (std::array<float, 4>{0.5f, 0.625f, 0.75f, 0.75f}));

    // The first argument is the current time, the second the capture time; a capture later than
    // now clamps to age zero.
    EXPECT_EQ(fx::EchoAge(1.0, 1.0), 0.0f); // captured this frame
    EXPECT_EQ(fx::EchoAge(1.0, 2.0), 0.0f); // host clock ran back
    EXPECT_EQ(fx::EchoAge(3.0, 0.0), 3.0f); // never written: as old as the clock
}

// ---- State clock --------------------------------------------------------------------------

TEST(StateClock, ResetsAfterPausesAndClampsTheStep)
{
    struct Case {
        const char* what;
        std::optional<double> last;
        double now;
        bool fresh;
        bool reset;
        float dt;
    };
    // The default step after a reset is kDefaultFrameStep; the others are clamped to
    // [kMinFrameStep, kMaxFrameStep].
    const float sixtieth = fx::kDefaultFrameStep;
    // A gap over 1 s, a backwards clock, NaN, no earlier time or a freshly created pair resets
    // with the default step. A gap of exactly 1 s still steps, clamped to 1/15, and a zero gap
    // gives 1/240, not the default.
    const Case cases[] = {
        {"no state time yet", std::nullopt, 3.0, false, true, sixtieth},
        {"pair created this frame", 3.0, 3.01, true, true, sixtieth},
        {"a 60 fps step", 3.0, 3.0 + 1.0 / 60.0, false, false, float((3.0 + 1.0 / 60.0) - 3.0)},
        {"a 30 ms step", 3.0, 3.03, false, false, float(3.03 - 3.0)},
        {"1 ms: raised to 1/240", 3.0, 3.001, false, false, fx::kMinFrameStep},
        {"same time: 1/240", 3.0, 3.0, false, false, fx::kMinFrameStep},
        {"half a second: lowered to 1/15", 3.0, 3.5, false, false, fx::kMaxFrameStep},
        {"exactly 1 s is still a step", 3.0, 4.0, false, false, fx::kMaxFrameStep},
        {"just over 1 s resets", 3.0, 4.0001, false, true, sixtieth},
        {"a 2 s pause resets", 3.0, 5.0, false, true, sixtieth},
        {"host clock ran back", 3.0, 2.5, false, true, sixtieth},
        {"NaN host time", 3.0, kNaN, false, true, sixtieth},
    };
    for (const Case& c : cases) {
        const fx::StateClockStep step = fx::StateClock(c.last, c.now, c.fresh);
        EXPECT_EQ(step.reset, c.reset) << c.what;
        EXPECT_EQ(step.dt, c.dt) << c.what;
    }
}

// One rule for every clock: only NaN is no time to keep; a host clock below zero is a clock.
TEST(KeptTime, OnlyNaNMeansNoTime)
{
    EXPECT_EQ(fx::KeptTime(kNaN), std::nullopt);
    EXPECT_EQ(fx::KeptTime(-1.0), std::optional<double>(-1.0));
    EXPECT_EQ(fx::KeptTime(-1000.25), std::optional<double>(-1000.25));
    EXPECT_EQ(fx::KeptTime(0.0), std::optional<double>(0.0));
    EXPECT_EQ(fx::KeptTime(12.5), std::optional<double>(12.5));
}

} // namespace
