// Pure rules of the temporal passes: the blend floors of the input stabiliser and the mask
// smoothing, the decays and thresholds of the motion and reveal passes, and the per-frame
// state machine of the stabilisation step with its warm-up counters. No GL here, so the
// whole rule set is checked with plain tables and frame sequences.
#pragma once

#include "fxbase/frame/Ensured.h"
#include "fxbase/frame/PipelineRules.h"

#include <optional>

namespace fx {

// A temporal pass restarts with this many cold frames: it passes the current frame through
// (or detects nothing) while its history fills up.
inline constexpr int kColdFrames = 2;

// True when a pass whose warm-up counter is `warmUp` runs warm (its `warm` uniform is 1).
inline bool IsWarm(int warmUp)
{
    return warmUp <= 0;
}
// For a pass about to run: whether it runs warm; then counts the counter down towards 0.
bool ConsumeWarmUp(int& warmUp);
// The `warm` uniform value.
inline float WarmUniform(bool warm)
{
    return warm ? 1.0f : 0.0f;
}

// ---- Edge smoothing ------------------------------------------------------------------------

inline constexpr float kDefaultEdgeSmooth = 0.8f;
// At or below this `Edge_Smooth` asks for no smoothing at all.
inline constexpr float kEdgeSmoothOff = 0.001f;

// `Edge_Smooth`, 0.8 when missing or not a number.
float EdgeSmooth(std::optional<float> edgeSmooth);

// amin of the input stabiliser: 1 - (0.9 ES)^(60 dt), the smallest share of the new frame
// that enters the filtered alpha. The power of 60 dt keeps the filter's speed per second
// the same at any frame rate. ES is clamped to 0..1 so that no value gives a NaN.
float StabiliserBlendFloor(float edgeSmooth, float dt);
// amin of the mask smoothing: as above, but 1 (no smoothing) when ES is at or below the off
// threshold, since the smoothing runs every frame whatever the stabilisation does.
float SmoothingBlendFloor(float edgeSmooth, float dt);

// S: there is a performer to stabilise (`Scope` missing or "Person") and smoothing is on.
bool InputStabilisationWanted(std::optional<float> scope, float edgeSmooth);

// ---- Motion ---------------------------------------------------------------------------------

inline constexpr float kMotionPassDefaultSens = 0.5f;
inline constexpr float kRevealDefaultSens = 0.6f;
inline constexpr float kMotionPassDefaultDecay = 0.9f;
inline constexpr float kRevealDefaultDecay = 0.92f;
// A decay of 1 would hold a trail forever.
inline constexpr float kMaxDecay = 0.999f;
inline constexpr float kMotionOnAbove = 0.001f;

// M: the framework's motion parameters exist, `Motion_Mode` selects "Motion" (0 when
// missing) and `Motion` is above 0.001 (1 when missing).
bool MotionHistoryWanted(bool motionParametersExist, std::optional<float> motionMode, std::optional<float> motion);

// `sens` of the motion pass: `Motion_Sens` (0.5 when missing), clamped to 0..1 because the
// pass extrapolates its threshold from it.
float MotionPassSens(std::optional<float> motionSens);
// `thr` of the reveal pass: 0.14 - 0.11 x `Motion_Sens` (0.6 when missing, clamped to 0..1
// so that the threshold stays positive).
float RevealThreshold(std::optional<float> motionSens);
// `decay` per frame: d^(60 dt) with d = `Motion_Decay` clamped to 0..0.999, so trails fade
// per second rather than per frame. The fallback differs between the two passes.
float MotionPassDecay(std::optional<float> motionDecay, float dt);
float RevealDecay(std::optional<float> motionDecay, float dt);

// ---- Stabilisation step ----------------------------------------------------------------------

// What the stabilisation step carries from frame to frame.
struct StabilisationState {
    int stabiliserWarmUp = kColdFrames;
    int revealWarmUp = kColdFrames;
    bool stabilisationActive = false; // the step ran in the previous frame
    bool historyActive = false;       // the reveal pass was wanted in the previous frame

    // What Clean resets: the next step re-creates the pairs.
    void Reset() { *this = StabilisationState{}; }
};

struct StabilisationRequest {
    bool stabilise = false; // S
    bool history = false;   // M
    bool motionParametersExist = false;
};

// Whether the step runs this frame at all; only then are its pairs made sure of (the
// reveal pair with the stabilised one when the motion parameters exist).
bool StabilisationStepWanted(const StabilisationRequest& request);

// What the frame runs, with the `warm` value of each pass.
struct StabilisationFrame {
    bool runStabiliser = false; // false: the frame keeps the host's input
    bool stabiliserWarm = false;
    bool runReveal = false; // right after the stabiliser
    bool revealWarm = false;
};

// One frame of the stabilisation step, given what making sure of its pairs found (not read
// when the step is not wanted). Updates the flags, restarts the warm-ups where the history
// restarts (pairs made anew among them), runs nothing while the pairs are missing, and
// counts the warm-ups of the passes it schedules down as if they ran (the passes have no
// failure path). The caller runs exactly what the result says, in order: the stabiliser,
// then the reveal pass.
StabilisationFrame AdvanceStabilisation(StabilisationState& state, const StabilisationRequest& request, Ensured pairs);

} // namespace fx
