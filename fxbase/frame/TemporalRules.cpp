#include "fxbase/frame/TemporalRules.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {

// Host values that are missing or not numbers take the fallback.
float ValueOr(std::optional<float> value, float fallback)
{
    return value && std::isfinite(*value) ? *value : fallback;
}

// Frame-rate independent per-frame factor: `perFrameAt60` to the power of 60 dt.
double PerSecondFactor(double perFrameAt60, float dt)
{
    return std::pow(perFrameAt60, 60.0 * static_cast<double>(dt));
}

constexpr double kStabiliserStrength = 0.9; // ES 1 still lets 10% of a frame through
constexpr float kRevealThresholdAtZero = 0.14f;
constexpr float kRevealThresholdSpan = 0.11f;

float Decay(std::optional<float> motionDecay, float fallback, float dt)
{
    const double d = std::clamp(ValueOr(motionDecay, fallback), 0.0f, kMaxDecay);
    return static_cast<float>(PerSecondFactor(d, dt));
}

float Sens(std::optional<float> motionSens, float fallback)
{
    return std::clamp(ValueOr(motionSens, fallback), 0.0f, 1.0f);
}

} // namespace

bool ConsumeWarmUp(int& warmUp)
{
    const bool warm = IsWarm(warmUp);
    if (warmUp > 0)
        --warmUp;
    return warm;
}

// ---- Edge smoothing ------------------------------------------------------------------------

float EdgeSmooth(std::optional<float> edgeSmooth)
{
    return ValueOr(edgeSmooth, kDefaultEdgeSmooth);
}

float StabiliserBlendFloor(float edgeSmooth, float dt)
{
    const double es = std::clamp(static_cast<double>(EdgeSmooth(edgeSmooth)), 0.0, 1.0);
    const double ci = PerSecondFactor(kStabiliserStrength * es, dt);
    return static_cast<float>(1.0 - ci);
}

float SmoothingBlendFloor(float edgeSmooth, float dt)
{
    return edgeSmooth > kEdgeSmoothOff ? StabiliserBlendFloor(edgeSmooth, dt) : 1.0f;
}

bool InputStabilisationWanted(std::optional<float> scope, float edgeSmooth)
{
    // Same reading of `Scope` as the mask mode: only a value below one half is "Full Frame".
    const bool fullFrame = scope && *scope < kOptionHalf;
    return !fullFrame && edgeSmooth > kEdgeSmoothOff;
}

// ---- Motion ---------------------------------------------------------------------------------

bool MotionHistoryWanted(bool motionParametersExist, std::optional<float> motionMode, std::optional<float> motion)
{
    return motionParametersExist && motionMode.value_or(0.0f) > kOptionHalf && motion.value_or(1.0f) > kMotionOnAbove;
}

float MotionPassSens(std::optional<float> motionSens)
{
    return Sens(motionSens, kMotionPassDefaultSens);
}

float RevealThreshold(std::optional<float> motionSens)
{
    return kRevealThresholdAtZero - Sens(motionSens, kRevealDefaultSens) * kRevealThresholdSpan;
}

float MotionPassDecay(std::optional<float> motionDecay, float dt)
{
    return Decay(motionDecay, kMotionPassDefaultDecay, dt);
}

float RevealDecay(std::optional<float> motionDecay, float dt)
{
    return Decay(motionDecay, kRevealDefaultDecay, dt);
}

// ---- Stabilisation step ----------------------------------------------------------------------

bool StabilisationStepWanted(const StabilisationRequest& request)
{
    return request.stabilise || request.history;
}

StabilisationFrame AdvanceStabilisation(StabilisationState& state, const StabilisationRequest& request, Ensured pairs)
{
    StabilisationFrame frame;
    if (!StabilisationStepWanted(request)) {
        // The pairs keep their contents; the warm-ups restart when the step comes back.
        state.stabilisationActive = false;
        state.historyActive = false;
        return frame;
    }

    // A step that was off left a stale previous frame behind; so did a reveal that was off.
    if (!state.stabilisationActive) {
        state.stabiliserWarmUp = kColdFrames;
        state.revealWarmUp = kColdFrames;
    }
    if (request.history && !state.historyActive)
        state.revealWarmUp = kColdFrames;
    state.stabilisationActive = true;
    state.historyActive = request.history;

    // Missing pairs are tried again next frame.
    if (pairs == Ensured::Missing)
        return frame;
    if (pairs == Ensured::Made) {
        state.stabiliserWarmUp = kColdFrames;
        state.revealWarmUp = kColdFrames;
    }

    frame.runStabiliser = true;
    frame.stabiliserWarm = ConsumeWarmUp(state.stabiliserWarmUp);
    // The reveal compares the two newest stabilised frames, so it waits for the stabiliser's
    // warm-up as well as its own.
    frame.runReveal = request.motionParametersExist && request.history;
    if (frame.runReveal) {
        frame.revealWarm = IsWarm(state.stabiliserWarmUp) && IsWarm(state.revealWarmUp);
        ConsumeWarmUp(state.revealWarmUp);
    }
    return frame;
}

} // namespace fx
