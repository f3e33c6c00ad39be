// Pure rules of the per-frame render pipeline: target sizes, render scale, routing of the
// main pass and the framework clocks. Nothing here touches GL, so every rule can be checked
// with plain tables of cases; FXBase::Render only wires the results to targets and uniforms.
#pragma once

#include "fxpass/Geometry.h"

#include <optional>

namespace fx {

// ---- Analysis fields ---------------------------------------------------------------------

// The mask, motion and physics fields are this wide whatever the output size.
inline constexpr int kFieldWidth = 480;
inline constexpr int kMinFieldHeight = 16;
// 1 / kFieldWidth exactly as sent to GL (fieldTexel.x and the horizontal blur step).
inline constexpr float kFieldTexelX = 0.0020833334f;
static_assert(kFieldTexelX == static_cast<float>(1.0 / kFieldWidth), "fieldTexel.x must be 1/480");

// Tallest field: four times its width. A strip of a viewport taller than 1:4 (an LED column
// mapped as 16 x 1080 asks for 32 400 rows) would otherwise cost the field passes many times
// a 1080p field's work, and past the GL's largest texture fail every frame.
inline constexpr int kMaxFieldHeight = 4 * kFieldWidth;

// Field height for the kit viewport: keeps the field's aspect close to the viewport's, within
// kMinFieldHeight .. kMaxFieldHeight.
int FieldHeight(int kitViewportWidth, int kitViewportHeight);
Size FieldSize(int kitViewportWidth, int kitViewportHeight);
// (1/480, 1/fieldH): `fieldTexel` of the mask pass and the main pass.
Vec2f FieldTexel(int fieldHeight);
// `dir` of the two blur passes: one field texel along x, then along y.
Vec2f HorizontalBlurStep();
Vec2f VerticalBlurStep(int fieldHeight);

// picture size / input texture size. A texture is never smaller than the picture it holds,
// so a record whose texture size is 0 or below the picture's means the picture fills the
// texture on that axis (1).
Vec2f MaxUV(Size picture, Size hardware);

// ---- Mask source --------------------------------------------------------------------------

inline constexpr float kMaskModeAlpha = 0.0f;
inline constexpr float kMaskModeBackground = 2.0f; // the label's own value
inline constexpr float kMaskModeFullFrame = 3.0f;
inline constexpr float kDefaultLumaKey = 0.12f;
// Two-way options (`Scope`, `Motion_Mode`) are compared with this.
inline constexpr float kOptionHalf = 0.5f;

// `maskMode` of the mask pass: `Mask_Source` (alpha when missing), overridden by the
// full-frame mode when `Scope` exists and selects "Full Frame".
// Whether `Mask_Source` selects "Background", whatever `Scope` says: its passes then run
// (the plate keeps learning while "Full Frame" overrides the mask).
float MaskMode(std::optional<float> maskSource, std::optional<float> scope);
bool BackgroundSelected(std::optional<float> maskSource);
// `Show_Mask` on: the frame shows the performer mask alone, and only what the mask needs
// runs (no field passes after the background's, no effect memory, no debris).
bool ShowMaskWanted(std::optional<float> showMask);
float LumaKey(std::optional<float> lumaKey);

// ---- Render scale and scaled output --------------------------------------------------------

enum class RenderScaleOption { Auto = 0, Full = 1, ThreeQuarters = 2, Half = 3 };

// The automatic scale keeps the rendered pixel count at that of a 3840 x 2160 frame...
inline constexpr double kAutoScalePixels = 8294400.0;
// ...but only once the saving is worth it: closer to 1 than this renders at full size.
inline constexpr double kAutoScaleThreshold = 0.92;
inline constexpr float kThreeQuartersScale = 0.75f;
inline constexpr float kHalfScale = 0.5f;
// Below this the main pass renders into the scaled output target and is copied up.
inline constexpr float kScaledRenderingBelow = 0.999f;
inline constexpr int kMinScaledSide = 16;

// `optionValue` is the `Render_Scale` option as a float, or nothing when the parameter is
// missing. Unknown, non-finite and missing values select Auto.
RenderScaleOption RenderScaleChoice(std::optional<float> optionValue);
float AutoRenderScale(int viewportWidth, int viewportHeight);
float RenderScale(std::optional<float> optionValue, int viewportWidth, int viewportHeight);
bool RendersScaled(float renderScale);

struct ScaledOutput {
    Size size;               // each side at least kMinScaledSide
    int unclampedHeight = 0; // lroundf(viewport height x scale), for the pre-target rule
};
ScaledOutput ScaledOutputSize(int viewportWidth, int viewportHeight, float renderScale);

// The stabilised input is a copy of the picture alone, without the texture's padding, so
// that a padded texture gives the same frames as a tight one. When rendering scaled it need
// not be larger than the output, so every later pass reads a texture no larger than the
// output. Each side is at least 1.
Size StabilisedInputSize(Size picture, float renderScale, Size scaledOutput);
// `maxUV` of every pass that reads the stabilised copy: the picture is all of it.
inline constexpr Vec2f kStabilisedMaxUV{1.0f, 1.0f};

// ---- Pixel budgets ------------------------------------------------------------------------

inline constexpr int kMinBudgetSide = 8;

// Shrinks (w, h) uniformly so that w x h fits `budget` pixels: both sides are multiplied by
// 1 / sqrt(w h / budget), truncated and raised to kMinBudgetSide. Sizes within the budget,
// and non-positive budgets (no limit), leave the size unchanged.
Size FitPixelBudget(int width, int height, double budget);

inline constexpr double kDefaultPreBudget = 1036800.0; // 1440 x 720
inline constexpr double kMinPreBudget = 4096.0;
inline constexpr float kDefaultPreScale = 0.5f;
// The pre pass keeps at least this many lines on outputs taller than it.
inline constexpr int kPreMinLines = 720;

// Pre target size from the scaled output; a fixed size (width above 0) wins.
Size PreTargetSize(const ScaledOutput& scaledOutput, float preScale, double preBudget, Size fixedSize = {});

// ---- Main-pass routing --------------------------------------------------------------------

enum class MainPassTarget { HostFramebuffer, ScaledOutput, Fx };

// Where the main pass draws. `debrisActive`: wanted and its targets exist;
// `scaledTargetReady`: the scaled output target exists at the scaled size (only consulted
// when rendering scaled). Only ScaledOutput needs the final copy.
MainPassTarget RouteMainPass(bool debrisActive, float renderScale, bool scaledTargetReady);
bool NeedsFinalCopy(MainPassTarget target);

// ---- Clocks --------------------------------------------------------------------------------

// The frame step: 1/60 without a usable previous time, else the host-time difference
// clamped to 1/240 .. 1/15. The float values are what the passes receive.
inline constexpr float kDefaultFrameStep = 0.016666668f;
inline constexpr double kMinFrameStepSeconds = 1.0 / 240.0;
inline constexpr double kMaxFrameStepSeconds = 1.0 / 15.0;
inline constexpr float kMinFrameStep = 0.004166667f;
inline constexpr float kMaxFrameStep = 0.06666667f;
static_assert(kDefaultFrameStep == static_cast<float>(1.0 / 60.0), "1/60 as float");
static_assert(kMinFrameStep == static_cast<float>(kMinFrameStepSeconds), "1/240 as float");
static_assert(kMaxFrameStep == static_cast<float>(kMaxFrameStepSeconds), "1/15 as float");

// The host time a clock keeps as "the previous time": empty for NaN, which is no time to
// step from, so that one bad host time cannot stop a clock for good. Any other time counts,
// below zero too: some hosts' clocks start there. Every framework clock (the frame step,
// the echo history, the state pass) keeps its previous time this way.
std::optional<double> KeptTime(double now);

struct FrameStep {
    // Host time of the previous update. Empty rather than a negative sentinel, so that hosts
    // whose clock runs below zero still get real steps.
    std::optional<double> lastTime;
    float dt = kDefaultFrameStep;

    // Advances to host time `now`, stores and returns the new dt.
    float Update(double now);
    // Forgets the previous time (e.g. the field targets were re-created): the next Update
    // gives the default step. dt keeps its value for the passes that run before it.
    void Reset() { lastTime.reset(); }
};

// Counts bars from the host's bar phase so that `beatClock` = bars + phase rises steadily.
struct BarClock {
    // A phase falling by more than this counts as the bar wrapping.
    static constexpr float kWrapDrop = 0.5f;

    float bars = 0.0f;
    float lastPhase = 0.0f;

    // Takes this frame's phase (just before the main pass) and returns `beatClock`.
    float Update(float barPhase);
    // bars + phase without taking the phase: what the passes before the main pass send.
    float Peek(float barPhase) const { return bars + barPhase; }
};

} // namespace fx
