// The pure rules of the temporal passes: blend floors, decays and thresholds from parameter
// values (with their fallbacks), the S and M decisions, and the stabilisation step's state
// machine run over sequences of frames with a fake pair creation.
#include "fxbase/frame/TemporalRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace fx;

namespace {

constexpr float kDt60 = fx::kDefaultFrameStep;
constexpr float kDt30 = 1.0f / 30.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const std::optional<float> kMissing = std::nullopt;

// ---- Blend floors ---------------------------------------------------------------------------

TEST(BlendFloor, FromEdgeSmoothAndFrameStep)
{
    struct Case {
        std::optional<float> edgeSmooth;
        float dt;
        double stabiliser, smoothing;
    };
    const std::vector<Case> cases = {
        {0.8f, kDt60, 0.28, 0.28},
        {1.0f, kDt60, 0.1, 0.1},
        {0.5f, kDt60, 0.55, 0.55},
        {kMissing, kDt60, 0.28, 0.28}, // Edge_Smooth falls back to 0.8
        {kNaN, kDt60, 0.28, 0.28},
        // Per frame at 30 fps the floor is what two frames at 60 fps let through.
        {0.8f, kDt30, 1 - 0.72 * 0.72, 1 - 0.72 * 0.72},
        {0.8f, fx::kMaxFrameStep, 1 - std::pow(0.72, 4), 1 - std::pow(0.72, 4)},
        {0.8f, fx::kMinFrameStep, 1 - std::pow(0.72, 0.25), 1 - std::pow(0.72, 0.25)},
        // Off: nothing is smoothed. The stabiliser still gets a floor when it runs for the
        // reveal alone; from 0 it is 1 as well.
        {0.0f, kDt60, 1.0, 1.0},
        {0.001f, kDt60, 1 - 0.0009, 1.0},
        {0.0011f, kDt60, 1 - 0.00099, 1 - 0.00099},
        // Out of range values are held to 0..1 instead of giving NaN or a negative floor.
        {-0.5f, kDt60, 1.0, 1.0},
        {1.5f, kDt60, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Edge_Smooth " << (c.edgeSmooth ? std::to_string(*c.edgeSmooth) : "missing")
                                        << " dt " << c.dt);
        const float es = fx::EdgeSmooth(c.edgeSmooth);
        EXPECT_NEAR(fx::StabiliserBlendFloor(es, c.dt), c.stabiliser, 1e-6);
        EXPECT_NEAR(fx::SmoothingBlendFloor(es, c.dt), c.smoothing, 1e-6);
    }
}

// The filter's speed is per second: what stays of a difference after one second is the same
// at every frame rate.
TEST(BlendFloor, RemainderAfterASecondDoesNotDependOnTheFrameRate)
{
    for (float es : {0.3f, 0.8f, 1.0f}) {
        const double atSixty = std::pow(1.0 - fx::StabiliserBlendFloor(es, kDt60), 60);
        for (int fps : {15, 24, 30, 50, 120, 240}) {
            const double remainder = std::pow(1.0 - fx::StabiliserBlendFloor(es, 1.0f / fps), fps);
            EXPECT_NEAR(remainder, atSixty, 1e-5 * atSixty) << "Edge_Smooth " << es << " at " << fps << " fps";
        }
    }
}

// ---- Motion parameters ------------------------------------------------------------------------

TEST(MotionRules, SensitivityAndThresholds)
{
    struct Case {
        std::optional<float> motionSens;
        double sens, thr;
    };
    const std::vector<Case> cases = {
        {kMissing, 0.5, 0.074}, // the two passes fall back to different values
        {kNaN, 0.5, 0.074},     {0.6f, 0.6, 0.074}, {0.0f, 0.0, 0.14},
        {1.0f, 1.0, 0.03},      {-1.0f, 0.0, 0.14}, {3.0f, 1.0, 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Motion_Sens "
                                        << (c.motionSens ? std::to_string(*c.motionSens) : "missing"));
        EXPECT_NEAR(fx::MotionPassSens(c.motionSens), c.sens, 1e-7);
        EXPECT_NEAR(fx::RevealThreshold(c.motionSens), c.thr, 1e-7);
    }
}

TEST(MotionRules, DecaysFollowTimeNotFrames)
{
    struct Case {
        std::optional<float> motionDecay;
        float dt;
        double motionPass, reveal;
    };
    const std::vector<Case> cases = {
        {kMissing, kDt60, 0.9, 0.92},
        {kNaN, kDt60, 0.9, 0.92},
        {kMissing, kDt30, 0.81, 0.92 * 0.92},
        {0.92f, kDt60, 0.92, 0.92},
        {0.92f, kDt30, 0.92 * 0.92, 0.92 * 0.92},
        {0.92f, fx::kMinFrameStep, std::pow(0.92, 0.25), std::pow(0.92, 0.25)},
        {0.99f, kDt60, 0.99, 0.99},
        // 1 would hold a trail for ever; negative values fade at once.
        {1.0f, kDt60, 0.999, 0.999},
        {5.0f, kDt30, 0.999 * 0.999, 0.999 * 0.999},
        {0.0f, kDt60, 0.0, 0.0},
        {-0.3f, kDt60, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Motion_Decay "
                                        << (c.motionDecay ? std::to_string(*c.motionDecay) : "missing") << " dt "
                                        << c.dt);
        EXPECT_NEAR(fx::MotionPassDecay(c.motionDecay, c.dt), c.motionPass, 1e-6);
        EXPECT_NEAR(fx::RevealDecay(c.motionDecay, c.dt), c.reveal, 1e-6);
    }
}

// ---- S and M ------------------------------------------------------------------------------------

TEST(StabilisationDecisions, InputStabilisationWanted)
{
    struct Case {
        std::optional<float> scope;
        std::optional<float> edgeSmooth;
        bool wanted;
    };
    const std::vector<Case> cases = {
        {1.0f, 0.8f, true},                               // Person
        {kMissing, 0.8f, true},                           // no Scope: treated as Person
        {kMissing, kMissing, true},                       // Edge_Smooth falls back to 0.8
        {0.5f, 0.8f, true},         {0.49f, 0.8f, false}, // Full Frame: nothing to stabilise
        {0.0f, 1.0f, false},        {1.0f, 0.0f, false},  // Edge_Smooth off
        {1.0f, 0.001f, false},      {1.0f, 0.0011f, true},
        {kNaN, 0.8f, true}, // read like the mask mode reads it: not Full Frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Scope " << (c.scope ? std::to_string(*c.scope) : "missing")
                                        << " Edge_Smooth "
                                        << (c.edgeSmooth ? std::to_string(*c.edgeSmooth) : "missing"));
        EXPECT_EQ(fx::InputStabilisationWanted(c.scope, fx::EdgeSmooth(c.edgeSmooth)), c.wanted);
    }
}

TEST(StabilisationDecisions, MotionHistoryWanted)
{
    struct Case {
        bool parameters;
        std::optional<float> mode, motion;
        bool wanted;
    };
    const std::vector<Case> cases = {
        {true, 1.0f, 1.0f, true},
        {true, 1.0f, kMissing, true},  // Motion falls back to 1
        {true, kMissing, 1.0f, false}, // Motion_Mode falls back to "No Motion"
        {true, 0.0f, 1.0f, false},
        {true, 0.5f, 1.0f, false},
        {true, 0.51f, 1.0f, true},
        {true, 1.0f, 0.001f, false},
        {true, 1.0f, 0.0011f, true},
        {true, kNaN, 1.0f, false},
        {true, 1.0f, kNaN, false},
        // An effect with its own Motion_Sens has no framework motion parameters.
        {false, 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameters " << c.parameters << " Motion_Mode "
                                        << (c.mode ? std::to_string(*c.mode) : "missing") << " Motion "
                                        << (c.motion ? std::to_string(*c.motion) : "missing"));
        EXPECT_EQ(fx::MotionHistoryWanted(c.parameters, c.mode, c.motion), c.wanted);
    }
}

TEST(WarmUp, CountsDownThroughTheColdFrames)
{
    int counter = fx::kColdFrames;
    const bool expected[] = {false, false, true, true};
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(fx::ConsumeWarmUp(counter), expected[frame]) << frame;
    EXPECT_EQ(counter, 0);
}

// ---- Stabilisation step -----------------------------------------------------------------------

// One frame of a sequence: what Render sees and what the step must decide.
struct Frame {
    const char* what;
    bool stabilise, history;
    fx::Size size;
    bool creationSucceeds;
    // Expected:
    bool recreates; // the pairs are (re)created this frame
    bool runsStabiliser, stabiliserWarm;
    bool runsReveal, revealWarm;
};

constexpr fx::Size kHd{1920, 1080};
constexpr fx::Size kHalf{960, 540};

// The pairs' owner as the step sees it: kept at the size they were made at, made anew when
// the size differs or they are missing, missing when creation fails.
struct FakePairs {
    fx::Size size;
    bool exist = false;
    int creations = 0;

    Ensured Ensure(fx::Size asked, bool succeeds)
    {
        if (exist && asked == size)
            return Ensured::Kept;
        ++creations;
        exist = succeeds;
        size = succeeds ? asked : fx::Size{};
        return succeeds ? Ensured::Made : Ensured::Missing;
    }
};

// One frame as Render runs it: the pairs are made sure of only when the step is wanted.
fx::StabilisationFrame Step(fx::StabilisationState& state, const fx::StabilisationRequest& request, FakePairs& pairs,
                            fx::Size size, bool creationSucceeds = true)
{
    const Ensured ensured = fx::StabilisationStepWanted(request) ? pairs.Ensure(size, creationSucceeds) : Ensured::Kept;
    return fx::AdvanceStabilisation(state, request, ensured);
}

// Runs `frames` against one state and one owner of the pairs.
void RunSequence(const std::vector<Frame>& frames, bool motionParameters = true)
{
    fx::StabilisationState state;
    FakePairs pairs;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        SCOPED_TRACE(testing::Message() << "frame " << i << ": " << f.what);
        const int creationsBefore = pairs.creations;
        const fx::StabilisationFrame out =
            Step(state, {f.stabilise, f.history, motionParameters}, pairs, f.size, f.creationSucceeds);
        EXPECT_EQ(pairs.creations != creationsBefore, f.recreates);
        EXPECT_EQ(out.runStabiliser, f.runsStabiliser);
        EXPECT_EQ(out.stabiliserWarm, f.stabiliserWarm);
        EXPECT_EQ(out.runReveal, f.runsReveal);
        EXPECT_EQ(out.revealWarm, f.revealWarm);
        EXPECT_EQ(state.stabilisationActive, f.stabilise || f.history);
        EXPECT_EQ(state.historyActive, f.history);
    }
}

TEST(StabilisationStep, StabilisationAloneWarmsUpAfterTwoFrames)
{
    RunSequence({
        //  what                     S      M      size   ok    rec    stab   warm   rev    rwarm
        {"first frame creates", true, false, kHd, true, true, true, false, false, false},
        {"second cold frame", true, false, kHd, true, false, true, false, false, false},
        {"warm", true, false, kHd, true, false, true, true, false, false},
        {"stays warm", true, false, kHd, true, false, true, true, false, false},
    });
}

TEST(StabilisationStep, OffUsesTheHostInputAndRestartsColdWhenBack)
{
    RunSequence({
        {"off from the start: nothing is made", false, false, kHd, true, false, false, false, false, false},
        {"on", true, false, kHd, true, true, true, false, false, false},
        {"cold", true, false, kHd, true, false, true, false, false, false},
        {"warm", true, false, kHd, true, false, true, true, false, false},
        {"off again: the pairs stay", false, false, kHd, true, false, false, false, false, false},
        {"back on: no re-creation, but cold", true, false, kHd, true, false, true, false, false, false},
        {"cold", true, false, kHd, true, false, true, false, false, false},
        {"warm", true, false, kHd, true, false, true, true, false, false},
    });
}

// The reveal compares the two newest stabilised frames, so it is cold while either warm-up
// runs; switching history on restarts only the reveal's.
TEST(StabilisationStep, RevealWarmsUpWithTheStabiliserAndOnItsOwn)
{
    RunSequence({
        {"history from the start", false, true, kHd, true, true, true, false, true, false},
        {"cold", false, true, kHd, true, false, true, false, true, false},
        {"both warm", false, true, kHd, true, false, true, true, true, true},
        {"history off, stabiliser on", true, false, kHd, true, false, true, true, false, false},
        {"history back on: reveal cold", true, true, kHd, true, false, true, true, true, false},
        {"reveal cold", true, true, kHd, true, false, true, true, true, false},
        {"reveal warm", true, true, kHd, true, false, true, true, true, true},
    });
}

TEST(StabilisationStep, NewSizeOrMissingPairsRecreateAndRestart)
{
    RunSequence({
        {"create", true, true, kHd, true, true, true, false, true, false},
        {"cold", true, true, kHd, true, false, true, false, true, false},
        {"warm", true, true, kHd, true, false, true, true, true, true},
        {"render scale halves the size", true, true, kHalf, true, true, true, false, true, false},
        {"cold", true, true, kHalf, true, false, true, false, true, false},
        {"warm", true, true, kHalf, true, false, true, true, true, true},
    });
    // Pairs lost while the size stays (e.g. Clean freed them).
    fx::StabilisationState state;
    FakePairs pairs;
    for (int i = 0; i < 3; ++i)
        Step(state, {true, false, true}, pairs, kHd);
    ASSERT_EQ(pairs.creations, 1);
    pairs.exist = false;
    const fx::StabilisationFrame frame = Step(state, {true, false, true}, pairs, kHd);
    EXPECT_EQ(pairs.creations, 2);
    EXPECT_TRUE(frame.runStabiliser);
    EXPECT_FALSE(frame.stabiliserWarm);
}

// A failed creation skips the step for the frame (the host's input is used) and is tried
// again on the next; the first frame that runs is cold.
TEST(StabilisationStep, FailedCreationSkipsTheFrameAndRetries)
{
    RunSequence({
        {"creation fails", true, true, kHd, false, true, false, false, false, false},
        {"fails again", true, true, kHd, false, true, false, false, false, false},
        {"succeeds", true, true, kHd, true, true, true, false, true, false},
        {"cold", true, true, kHd, true, false, true, false, true, false},
        {"warm", true, true, kHd, true, false, true, true, true, true},
        {"resize fails", true, true, kHalf, false, true, false, false, false, false},
        {"resize succeeds, cold", true, true, kHalf, true, true, true, false, true, false},
    });
}

TEST(StabilisationStep, WithoutMotionParametersNoRevealPair)
{
    // M cannot hold without the parameters; the step runs for S alone.
    RunSequence(
        {
            {"create without reveal pair", true, false, kHd, true, true, true, false, false, false},
            {"cold", true, false, kHd, true, false, true, false, false, false},
            {"warm", true, false, kHd, true, false, true, true, false, false},
        },
        false);
}

// From parameter values to what runs: Scope "Full Frame" asks for no stabilisation, but
// motion history still runs the step; missing parameters fall back.
TEST(StabilisationStep, DecisionsFromParameters)
{
    struct Case {
        const char* what;
        std::optional<float> scope, edgeSmooth, motionMode, motion;
        bool motionParameters;
        bool runs, reveal;
    };
    const std::vector<Case> cases = {
        {"defaults of the plug-in", 1.0f, 0.8f, 0.0f, 1.0f, true, true, false},
        {"Edge_Smooth 0, Person", 1.0f, 0.0f, 0.0f, 1.0f, true, false, false},
        {"Full Frame", 0.0f, 0.8f, 0.0f, 1.0f, true, false, false},
        {"Full Frame with motion history", 0.0f, 0.8f, 1.0f, 1.0f, true, true, true},
        {"Edge_Smooth 0 with motion history", 1.0f, 0.0f, 1.0f, 1.0f, true, true, true},
        {"Motion 0", 0.0f, 0.8f, 1.0f, 0.0f, true, false, false},
        {"every parameter missing", kMissing, kMissing, kMissing, kMissing, false, true, false},
        {"only motion parameters missing", 0.0f, 0.8f, kMissing, kMissing, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float es = fx::EdgeSmooth(c.edgeSmooth);
        const bool s = fx::InputStabilisationWanted(c.scope, es);
        const bool m = fx::MotionHistoryWanted(c.motionParameters, c.motionMode, c.motion);
        fx::StabilisationState state;
        FakePairs pairs;
        const fx::StabilisationFrame frame = Step(state, {s, m, c.motionParameters}, pairs, kHd);
        EXPECT_EQ(frame.runStabiliser, c.runs);
        EXPECT_EQ(frame.runReveal, c.reveal);
    }
}

TEST(StabilisationStep, ResetForgetsEverything)
{
    fx::StabilisationState state;
    FakePairs pairs;
    for (int i = 0; i < 3; ++i)
        Step(state, {true, true, true}, pairs, kHd);
    ASSERT_TRUE(state.stabilisationActive);
    state.Reset();
    EXPECT_FALSE(state.stabilisationActive || state.historyActive);
    EXPECT_EQ(state.stabiliserWarmUp, fx::kColdFrames);
    EXPECT_EQ(state.revealWarmUp, fx::kColdFrames);
}

} // namespace
