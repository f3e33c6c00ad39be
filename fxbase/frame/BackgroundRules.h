// Pure rules of the "Background" mask source, which learns the empty stage (the plate) at
// half the field's resolution and keys whatever differs from it: the plate's size, how
// fast the plate learns at a given `Plate_Memory` and frame step, the warm-up after the
// plate is made, the guard that relearns after a cut, `Capture_Plate`, the locked plate,
// the global gain and the reading of one texel. No GL here: the passes evaluate the same
// rules per texel, and a CPU reference of the passes built on these rules is what their
// output is compared with.
#pragma once

#include "fxpass/Geometry.h"

#include <array>
#include <cstdint>
#include <optional>

namespace fx {

// ---- The plate's size ---------------------------------------------------------------------

// The plate and its passes run at the field's size divided by this on each side (rounded
// up). Every texel of the passes costs on every frame, whatever the output's size; at half
// the field's resolution they cost 2.9 ms instead of 7.2 ms on the software renderer at
// 960 x 540, and the scenes through the plug-in keep their intersection over union within
// 0.011 (0.949 to 0.964). The mask pass and the main pass sample the plate with linear
// filtering.
inline constexpr int kPlateDivisor = 2;
fx::Size PlateSizeOf(fx::Size field);

// ---- Plate_Memory ---------------------------------------------------------------------------

// Seconds the plate needs to take in a full-scale change where it learns slowly (where
// the texel reads as foreground, or as a shadow or highlight): a performer who stands still
// fades into the background, and a ghost of someone who was there when learning began
// heals, within this time; how much sooner depends on their contrast with the stage.
// The default is the shortest memory, in steps of 10 s, at which every scene of the CPU
// reference reaches its target: a performer who stands still 10 s keeps an intersection over
// union of 0.86 at 40 s and 0.93 at 60 s (0.29 at 10 s: at the slow rate the plate takes in
// most of a performer's contrast long before a full-scale change), and a performer who
// pauses 3 s leaves no bright ghost of their shadow from 60 s (0.89 at 50 s).
inline constexpr float kPlateMemoryMinSeconds = 5.0f;
inline constexpr float kPlateMemoryDefaultSeconds = 60.0f;
// At the maximum the plate is locked: it learns nothing after it is made or captured.
inline constexpr float kPlateMemoryMaxSeconds = 300.0f;

// `Plate_Memory` clamped to its range; the default when missing or not a number.
float PlateMemorySeconds(std::optional<float> plateMemory);
bool PlateLocked(float memorySeconds);

// ---- Learning rates -------------------------------------------------------------------------

// Where a texel reads as background and its brightness ratio to the plate lies inside
// this band, the plate learns at the full rate; elsewhere at kSlowShare of it, so that a
// shadow is not learned as background (it would show as a bright ghost once it leaves).
inline constexpr float kFullRateBandLow = 0.9f;
inline constexpr float kFullRateBandHigh = 1.1f;
inline constexpr float kSlowShare = 0.1f;

// After the plate is made the whole field learns as if the memory were this short, for
// kWarmUpSeconds: a performer already on stage is gone from the plate soon after moving.
// Short, since whoever enters during the warm-up is learned fast too (someone walking in
// after 2 s of empty stage would leave a ghost of where they appeared).
inline constexpr float kWarmUpSeconds = 1.5f;
inline constexpr float kWarmUpMemorySeconds = 0.5f;

// The largest change of one plate channel (0..1) in one frame. The slow step takes in a
// full-scale change in `memorySeconds` at any frame rate; the full step is 1 / kSlowShare
// times that. While `fast` (warm-up, or the guard relearning) neither is below the step of
// kWarmUpMemorySeconds. Both are 0 for a locked plate and for dt <= 0.
struct PlateSteps {
    float full = 0.0f;
    float slow = 0.0f;
};
PlateSteps PlateLearnSteps(float memorySeconds, float dt, bool fast);

// One plate channel stored as 16-bit unorm, stepped towards `target` (0..1; clamped) by at
// most `step`, like an approximate median, and never past it. The step is a whole number
// of units: `step` in units plus `dither` (0..1), rounded down. With a dither that visits
// 0..1 evenly from frame to frame the channel moves by `step` on average, so a step of a
// fraction of a unit is never lost and the memory time holds at any frame rate.
inline constexpr float kPlateUnits = 65535.0f;
uint16_t StepPlateChannel(uint16_t plate, float target, float step, float dither);
// The dither of a frame: the golden-ratio sequence over 16 bits, whole-number arithmetic
// so that a pass computes exactly the same value.
float PlateDither(uint32_t frame);
// The plate's colour stepped towards `target`: the channel furthest from its target by
// `step`, the others in proportion, so that the step keeps the direction of the change. Per
// channel steps of one size would turn the hue of a plate that learns a change of
// brightness (a shadow it takes in slowly), and the colour distortion would then read the
// texel as foreground once the light is back.
using PlateColour = std::array<uint16_t, 3>;
PlateColour StepPlate(const PlateColour& plate, const std::array<float, 3>& target, float step, float dither);
inline float PlateChannelValue(uint16_t plate)
{
    return static_cast<float>(plate) / kPlateUnits;
}
uint16_t PlateChannelFromValue(float value);

// ---- Gain -----------------------------------------------------------------------------------

// Luma weights of the gain (the prelude's luma()).
inline constexpr float kLumaRed = 0.299f;
inline constexpr float kLumaGreen = 0.587f;
inline constexpr float kLumaBlue = 0.114f;
// Below this mean plate luma over the background (nothing reads as background, or the
// plate is black) the gain is 1.
inline constexpr float kGainMinimumPlateLuma = 1e-3f;
inline constexpr float kGainMin = 0.25f;
inline constexpr float kGainMax = 4.0f;

// The global gain g from the field's means of this frame's luma and the plate's, both
// weighted by last frame's background (1 - mask): the camera's exposure, a light cue.
// The plate learns this frame's colour c itself, not c / g: learning c / g leaves the
// plate's brightness free (any plate scale has its gain), so it drifts, towards white where
// a ghost is brighter than the stage, and the ghost never heals. Learning c, g returns to
// 1 as the plate takes in a lasting change of light at the learning rates.
float ExposureGain(float weightedFrameLuma, float weightedPlateLuma);

// ---- Classification -------------------------------------------------------------------------

// Against the plate scaled by the gain, gb: brightness ratio a = <c, gb> / |gb|^2 and
// colour distortion |c - a gb|. Between the shadow and highlight ratios a texel of the
// plate's colour is background (a cast shadow, a highlight); beyond them, or with more
// distortion than the threshold, it is foreground.
inline constexpr float kShadowRatio = 0.45f;
inline constexpr float kHighlightRatio = 1.35f;
// Three times the distortion camera noise of 3/255 gives a texel (rms about 0.017): the
// box filter takes the speckles left; 0.07 needs no box filter but loses the performer's
// low-contrast parts.
inline constexpr float kDistortionThreshold = 0.05f;
// A plate darker than this (|gb|^2) has no colour to compare with: the texel is
// foreground when its own colour is longer than the distortion threshold.
inline constexpr float kDarkPlate = 1e-4f;

bool ReadsAsForeground(float brightnessRatio, float distortion);
bool InFullRateBand(float brightnessRatio);

// Camera noise speckles single texels: the raw reading is averaged over a box of
// (2 kBoxRadius + 1)^2 texels and the texel is foreground when more than kBoxShare of it is.
inline constexpr int kBoxRadius = 1;
inline constexpr float kBoxShare = 0.5f;

// ---- Plate life -----------------------------------------------------------------------------

// What the plate's owner carries from frame to frame.
struct PlateSchedule {
    bool exists = false;
    float warmUpLeft = 0.0f;        // seconds
    uint32_t frames = 0;            // frames since the plate was made, for the dither
    std::optional<double> lastTime; // host time of the previous frame, for PlateStep

    // What Clean resets: the next frame makes the plate again.
    void Reset() { *this = PlateSchedule{}; }
};

// What one frame does with the plate.
struct PlateFrame {
    bool make = false;    // the plate is missing: this frame's colour becomes it, warm-up starts
    bool capture = false; // `Capture_Plate` was pressed: this frame's colour becomes it at once
    PlateSteps steps;     // learning after classification (none on a frame that makes or captures)
    PlateSteps relearn;   // the steps while the guard relearns
    float dither = 0.0f;  // of StepPlateChannel
};

// The plate's own clock: the host-time difference up to kMaxPlateStepSeconds, and the
// default frame step without a usable previous time (as the frame step). Not the frame
// step itself, which stops at 1/15 s for the physics: a 10 fps clip would learn, warm up
// and guard at two thirds of real time, and a performer walking in while the stretched
// warm-up still ran would be taken into the plate. The cap keeps a host that paused
// for a while from taking in its whole next frame at once.
inline constexpr double kMaxPlateStepSeconds = 0.25;
float PlateStep(PlateSchedule& schedule, double now);

// One frame. `captureTriggered` is the event's press consumed for this frame.
PlateFrame AdvancePlate(PlateSchedule& schedule, float memorySeconds, float dt, bool captureTriggered);

// ---- Guard ----------------------------------------------------------------------------------

// When more than kGuardShare of the field has read as foreground for kGuardSeconds (a cut
// in the clip, a moved camera), the plate relearns at the warm-up rate for
// kRelearnSeconds instead of showing a full-frame mask for the whole memory time. Kept on
// the GPU beside the gain (the share is the mean of last frame's mask), so no read-back.
inline constexpr float kGuardShare = 0.5f;
inline constexpr float kGuardSeconds = 0.25f;
inline constexpr float kRelearnSeconds = 1.0f;

struct GuardState {
    float crowdedSeconds = 0.0f; // how long the share has been above kGuardShare
    float relearnLeft = 0.0f;    // seconds of relearning left
};

GuardState AdvanceGuard(GuardState state, float foregroundShare, float dt);
inline bool Relearning(const GuardState& state)
{
    return state.relearnLeft > 0.0f;
}

} // namespace fx
