/*
 * Holds the pure rules shared by the frame pipeline: the analysis field's height, blur steps and
 * UV limits; the mask mode chosen from mask options; the render scale and scaled output size;
 * pixel-budget fitting; where the main pass draws; and two clocks. FrameStep keeps the last time
 * and turns each new time into a clamped dt. BarClock counts wraps of a bar phase into a running
 * bar count. Callers keep the clocks between frames; nothing here touches GL.
 */
#include "fxbase/frame/PipelineRules.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {

// Option values select a case by their nearest integer (halves away from zero, as lroundf).
// std::round keeps that rule without lroundf's undefined result for huge or NaN values.
std::optional<float> NearestOption(std::optional<float> value)
{
    // A NaN or infinite value gives no option, which RenderScaleChoice treats as Auto.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return std::round(*value);
}

} // namespace

// ---- Analysis fields ---------------------------------------------------------------------

int FieldHeight(int kitViewportWidth, int kitViewportHeight)
{
    // Raising each side to at least 1 avoids dividing by zero for an empty viewport.
    const double w = std::max(1, kitViewportWidth);
    const double h = std::max(1, kitViewportHeight);
    // Limited before the conversion: the ratio of two ints can exceed what an int holds.
    const double rows = std::min(std::round(kFieldWidth * h / w), static_cast<double>(kMaxFieldHeight));
    return std::max(kMinFieldHeight, static_cast<int>(rows));
}

Size FieldSize(int kitViewportWidth, int kitViewportHeight)
{
    return {kFieldWidth, FieldHeight(kitViewportWidth, kitViewportHeight)};
}

Vec2f FieldTexel(int fieldHeight)
{
    return Texel({kFieldWidth, fieldHeight});
}

Vec2f HorizontalBlurStep()
{
    return {kFieldTexelX, 0.0f};
}

Vec2f VerticalBlurStep(int fieldHeight)
{
    return {0.0f, FieldTexel(fieldHeight).y};
}

Vec2f MaxUV(Size picture, Size hardware)
{
    auto axis = [](int inside, int allocated) {
        // A 1280-wide picture in a 2048-wide texture gives 0.625; an allocation smaller than the
        // picture gives 1.
        const int texture = std::max(inside, allocated);
        return texture > 0 ? static_cast<float>(inside) / static_cast<float>(texture) : 1.0f;
    };
    return {axis(picture.width, hardware.width), axis(picture.height, hardware.height)};
}

// ---- Mask source --------------------------------------------------------------------------

float MaskMode(std::optional<float> maskSource, std::optional<float> scope)
{
    // A scope value below one half forces the full-frame mask whatever the mask source is.
    if (scope && *scope < kOptionHalf)
        return kMaskModeFullFrame;
    return maskSource.value_or(kMaskModeAlpha);
}

bool BackgroundSelected(std::optional<float> maskSource)
{
    // Nearest integers are compared, so 2.4 selects the same case as 2.
    return maskSource && std::lround(*maskSource) == std::lround(kMaskModeBackground);
}

bool ShowMaskWanted(std::optional<float> showMask)
{
    return showMask && *showMask > kOptionHalf;
}

float LumaKey(std::optional<float> lumaKey)
{
    return lumaKey.value_or(kDefaultLumaKey);
}

// ---- Render scale and scaled output --------------------------------------------------------

RenderScaleOption RenderScaleChoice(std::optional<float> optionValue)
{
    const std::optional<float> option = NearestOption(optionValue);
    // An empty optional compares unequal to every value, so it falls through to Auto.
    if (option == static_cast<float>(RenderScaleOption::Full))
        return RenderScaleOption::Full;
    if (option == static_cast<float>(RenderScaleOption::ThreeQuarters))
        return RenderScaleOption::ThreeQuarters;
    if (option == static_cast<float>(RenderScaleOption::Half))
        return RenderScaleOption::Half;
    return RenderScaleOption::Auto;
}

float AutoRenderScale(int viewportWidth, int viewportHeight)
{
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return 1.0f;
    // Multiplied in double, so large viewports cannot overflow int.
    const double pixels = static_cast<double>(viewportWidth) * viewportHeight;
    if (pixels <= 1.0)
        return 1.0f;
    // The square root of the pixel ratio scales each side, so the area shrinks by the full ratio.
    const double s = std::sqrt(kAutoScalePixels / pixels);
    // Only a scale below the threshold is used; anything at or above it renders at full size.
    return s < kAutoScaleThreshold ? static_cast<float>(s) : 1.0f;
}

float RenderScale(std::optional<float> optionValue, int viewportWidth, int viewportHeight)
{
    switch (RenderScaleChoice(optionValue)) {
    case RenderScaleOption::Full:
        return 1.0f;
    case RenderScaleOption::ThreeQuarters:
        return kThreeQuartersScale;
    case RenderScaleOption::Half:
        return kHalfScale;
    case RenderScaleOption::Auto:
        break;
    }
    return AutoRenderScale(viewportWidth, viewportHeight);
}

bool RendersScaled(float renderScale)
{
    return renderScale < kScaledRenderingBelow;
}

ScaledOutput ScaledOutputSize(int viewportWidth, int viewportHeight, float renderScale)
{
    // A NaN or infinite scale renders at full size.
    if (!std::isfinite(renderScale))
        renderScale = 1.0f;
    const int w = static_cast<int>(std::lroundf(static_cast<float>(viewportWidth) * renderScale));
    const int h = static_cast<int>(std::lroundf(static_cast<float>(viewportHeight) * renderScale));
    // The second member keeps the rounded height before the minimum is applied, for
    // PreTargetSize's small-output test.
    return {{std::max(kMinScaledSide, w), std::max(kMinScaledSide, h)}, h};
}

Size StabilisedInputSize(Size picture, float renderScale, Size scaledOutput)
{
    Size s{std::max(1, picture.width), std::max(1, picture.height)};
    if (RendersScaled(renderScale)) {
        // When rendering scaled, the input is no larger than the scaled output on either axis.
        s.width = std::max(1, std::min(s.width, scaledOutput.width));
        s.height = std::max(1, std::min(s.height, scaledOutput.height));
    }
    return s;
}

// ---- Pixel budgets ------------------------------------------------------------------------

Size FitPixelBudget(int width, int height, double budget)
{
    // Non-positive sizes or a non-positive budget return the input unchanged.
    if (budget <= 0.0 || width <= 0 || height <= 0)
        return {width, height};
    const double over = static_cast<double>(width) * height / budget;
    // Sizes within the budget, and a NaN ratio, return unchanged.
    if (!(over > 1.0))
        return {width, height};
    // 3840 x 2160 against a budget of 2073600 gives over = 4 and shrink = 0.5, hence 1920 x 1080.
    const double shrink = 1.0 / std::sqrt(over);
    return {std::max(kMinBudgetSide, static_cast<int>(width * shrink)),
            std::max(kMinBudgetSide, static_cast<int>(height * shrink))};
}

Size PreTargetSize(const ScaledOutput& scaledOutput, float preScale, double preBudget, Size fixedSize)
{
    // A fixed width wins and skips both the scale and the budget.
    if (fixedSize.width > 0)
        return fixedSize;
    const float sw = static_cast<float>(scaledOutput.size.width);
    const float sh = static_cast<float>(scaledOutput.size.height);
    float ps = preScale;
    // The pre scale is raised until the pre height reaches kPreMinLines, but only when the output
    // itself is taller than that.
    if (scaledOutput.unclampedHeight > kPreMinLines) {
        if (sh * ps < static_cast<float>(kPreMinLines))
            ps = static_cast<float>(kPreMinLines) / sh;
    } else if (ps < 1.0f) {
        ps = 1.0f; // small outputs get a full-size pre pass
    }
    const int w = std::max(kMinBudgetSide, static_cast<int>(std::lroundf(ps * sw)));
    const int h = std::max(kMinBudgetSide, static_cast<int>(std::lroundf(sh * ps)));
    // The budget is raised to at least kMinPreBudget before fitting.
    return FitPixelBudget(w, h, std::max(kMinPreBudget, preBudget));
}

// ---- Main-pass routing --------------------------------------------------------------------

MainPassTarget RouteMainPass(bool debrisActive, float renderScale, bool scaledTargetReady)
{
    // Active debris always draws into the Fx target, whatever the scale.
    if (debrisActive)
        return MainPassTarget::Fx;
    if (RendersScaled(renderScale) && scaledTargetReady)
        return MainPassTarget::ScaledOutput;
    return MainPassTarget::HostFramebuffer;
}

bool NeedsFinalCopy(MainPassTarget target)
{
    return target == MainPassTarget::ScaledOutput;
}

// ---- Clocks --------------------------------------------------------------------------------

std::optional<double> KeptTime(double now)
{
    return std::isnan(now) ? std::nullopt : std::optional<double>(now);
}

float FrameStep::Update(double now)
{
    // !(last < now) treats equal, earlier and NaN times alike.
    if (!lastTime || !(*lastTime < now)) {
        dt = kDefaultFrameStep; // first frame, or time stood still or ran backwards
    } else {
        const double d = now - *lastTime;
        dt = d < kMinFrameStepSeconds   ? kMinFrameStep
             : d > kMaxFrameStepSeconds ? kMaxFrameStep
                                        : static_cast<float>(d);
    }
    // A NaN time is not kept, so the next frame counts as a first frame.
    lastTime = KeptTime(now);
    return dt;
}

float BarClock::Update(float barPhase)
{
    // A drop larger than kWrapDrop counts as a wrap to a new bar, for example 0.98 to 0.02.
    if (lastPhase - kWrapDrop > barPhase)
        bars += 1.0f;
    lastPhase = barPhase;
    return bars + barPhase;
}

} // namespace fx
