/*
 * Implements the Background source's per-frame rules as plain functions over floats and 16-bit
 * plate channels. AdvancePlate uses PlateLearnSteps and PlateDither to decide whether a frame
 * makes, captures or learns the plate. StepPlate and StepPlateChannel then apply those steps to a
 * colour, using a whole-unit step with dither. PlateStep gives the plate's own clamped clock, and
 * AdvanceGuard tracks how long the field has been crowded. The only state is PlateSchedule and
 * GuardState, which the caller carries between frames.
 */
#include "fxbase/frame/BackgroundRules.h"

#include "fxbase/frame/PipelineRules.h"

#include <algorithm>
#include <cmath>

namespace fx {

fx::Size PlateSizeOf(fx::Size field)
{
    // Ceiling division: a 1920x1080 field gives 960x540, and 1919x1 gives 960x1.
    return {(field.width + kPlateDivisor - 1) / kPlateDivisor, (field.height + kPlateDivisor - 1) / kPlateDivisor};
}

// ---- Plate_Memory ---------------------------------------------------------------------------

float PlateMemorySeconds(std::optional<float> plateMemory)
{
    // NaN or infinity falls back to 60 s before clamping; 2 becomes 5 and 1000 becomes 300.
    const float seconds = plateMemory && std::isfinite(*plateMemory) ? *plateMemory : kPlateMemoryDefaultSeconds;
    return std::clamp(seconds, kPlateMemoryMinSeconds, kPlateMemoryMaxSeconds);
}

bool PlateLocked(float memorySeconds)
{
    return memorySeconds >= kPlateMemoryMaxSeconds;
}

// ---- Learning rates -------------------------------------------------------------------------

PlateSteps PlateLearnSteps(float memorySeconds, float dt, bool fast)
{
    // The negated test also returns no steps for a NaN dt.
    if (PlateLocked(memorySeconds) || !(dt > 0.0f))
        return {};
    const float memory = std::max(memorySeconds, kPlateMemoryMinSeconds);
    PlateSteps steps;
    steps.slow = dt / memory;
    // Example: a memory of 60 s at dt 1/60 gives slow ≈ 0.000278 and full ≈ 0.00278; while fast,
    // both are raised to (1/60)/0.5 ≈ 0.033.
    steps.full = steps.slow / kSlowShare;
    if (fast) {
        const float warmUp = dt / kWarmUpMemorySeconds;
        steps.slow = std::max(steps.slow, warmUp);
        steps.full = std::max(steps.full, warmUp);
    }
    return steps;
}

uint16_t PlateChannelFromValue(float value)
{
    return static_cast<uint16_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * kPlateUnits));
}

uint16_t StepPlateChannel(uint16_t plate, float target, float step, float dither)
{
    const float targetUnits = std::clamp(target, 0.0f, 1.0f) * kPlateUnits;
    const float difference = targetUnits - static_cast<float>(plate);
    // Within half a unit the channel already holds the target as closely as it can.
    if (!(step > 0.0f) || std::fabs(difference) < 0.5f)
        return plate;
    // Example: a step of 0.000278 is about 18.2 units, so a dither of 0.5 moves 18 and 0.9 moves
    // 19; over many frames the average is 18.2.
    const float stepUnits = std::floor(step * kPlateUnits + std::clamp(dither, 0.0f, 1.0f));
    // The move is clamped to the remaining difference, so the channel never overshoots the target.
    const float moved = std::clamp(difference, -stepUnits, stepUnits);
    return static_cast<uint16_t>(std::lround(std::clamp(static_cast<float>(plate) + moved, 0.0f, kPlateUnits)));
}

PlateColour StepPlate(const PlateColour& plate, const std::array<float, 3>& target, float step, float dither)
{
    std::array<float, 3> distance{};
    float largest = 0.0f;
    for (size_t ch = 0; ch < 3; ++ch) {
        distance[ch] = std::fabs(std::clamp(target[ch], 0.0f, 1.0f) - PlateChannelValue(plate[ch]));
        largest = std::max(largest, distance[ch]);
    }
    PlateColour stepped = plate;
    // If all channels are already at their clamped targets, the plate is returned unchanged and no
    // division by zero occurs.
    if (!(largest > 0.0f))
        return stepped;
    for (size_t ch = 0; ch < 3; ++ch)
        stepped[ch] = StepPlateChannel(plate[ch], target[ch], step * distance[ch] / largest, dither);
    return stepped;
}

float PlateDither(uint32_t frame)
{
    constexpr uint32_t kGoldenRatio16 = 40503; // 2^16 / golden ratio
    constexpr uint32_t kMask16 = 0xFFFF;
    // Unsigned wraparound is defined, so any frame count works. Frame 1 gives 40503/65536 ≈ 0.618,
    // and frame 2 gives 15470/65536 ≈ 0.236.
    return static_cast<float>((frame * kGoldenRatio16) & kMask16) / 65536.0f;
}

// ---- Gain -----------------------------------------------------------------------------------

float ExposureGain(float weightedFrameLuma, float weightedPlateLuma)
{
    if (!(weightedPlateLuma >= kGainMinimumPlateLuma) || !std::isfinite(weightedFrameLuma))
        return 1.0f;
    // Example: frame luma 0.6 over plate luma 0.3 gives 2; 2.0 over 0.3 would be 6.7, which is
    // clamped to 4.
    return std::clamp(weightedFrameLuma / weightedPlateLuma, kGainMin, kGainMax);
}

// ---- Classification -------------------------------------------------------------------------

bool ReadsAsForeground(float brightnessRatio, float distortion)
{
    return distortion > kDistortionThreshold || brightnessRatio < kShadowRatio || brightnessRatio > kHighlightRatio;
}

bool InFullRateBand(float brightnessRatio)
{
    // The bounds are strict: a ratio of exactly 0.9 or 1.1 learns at the slow rate.
    return brightnessRatio > kFullRateBandLow && brightnessRatio < kFullRateBandHigh;
}

// ---- Plate life -----------------------------------------------------------------------------

float PlateStep(PlateSchedule& schedule, double now)
{
    const std::optional<double> last = schedule.lastTime;
    // The time is stored before the check, so after a backward jump the next frame measures from
    // the new time.
    schedule.lastTime = KeptTime(now);
    if (!last || !(*last < now))
        return kDefaultFrameStep; // first frame, or time stood still or ran backwards
    // Example: a 0.5 s gap between frames is counted as 0.25 s.
    return static_cast<float>(std::min(now - *last, kMaxPlateStepSeconds));
}

PlateFrame AdvancePlate(PlateSchedule& schedule, float memorySeconds, float dt, bool captureTriggered)
{
    PlateFrame frame;
    if (!schedule.exists) {
        frame.make = true;
        schedule.exists = true;
        schedule.frames = 0;
        schedule.warmUpLeft = kWarmUpSeconds;
    } else if (captureTriggered) {
        // The user says this is the empty stage: nothing to warm up from.
        frame.capture = true;
        schedule.warmUpLeft = 0.0f;
    } else {
        // Less than half a frame left is none: sums of frame steps never land on zero.
        const bool warming = schedule.warmUpLeft > 0.5f * dt;
        frame.steps = PlateLearnSteps(memorySeconds, dt, warming);
        // Fast steps are computed on every learning frame, so the passes can switch to them
        // whenever the guard relearns.
        frame.relearn = PlateLearnSteps(memorySeconds, dt, true);
        schedule.warmUpLeft = std::max(0.0f, schedule.warmUpLeft - std::max(dt, 0.0f));
    }
    // The post-increment means the making frame uses the dither of frame 0, which is 0.
    frame.dither = PlateDither(schedule.frames++);
    return frame;
}

// ---- Guard ----------------------------------------------------------------------------------

GuardState AdvanceGuard(GuardState state, float foregroundShare, float dt)
{
    const float step = std::max(dt, 0.0f);
    state.relearnLeft = std::max(0.0f, state.relearnLeft - step);
    // Any frame at or below the share restarts the count. Above it, at dt 1/60 about 15 frames
    // trigger relearning, and the count then starts over.
    state.crowdedSeconds = foregroundShare > kGuardShare ? state.crowdedSeconds + step : 0.0f;
    if (state.crowdedSeconds >= kGuardSeconds) {
        state.crowdedSeconds = 0.0f;
        state.relearnLeft = kRelearnSeconds;
    }
    return state;
}

} // namespace fx
