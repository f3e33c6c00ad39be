/*
 * Turns the CPU-side background rules into GLSL text that the background shaders share, so the GPU
 * and CPU compare against the same numbers. BuildPiece writes each rule as a constant declaration
 * and then appends the helper functions that read the gain, read a texel against the plate and
 * classify it. BackgroundGlslPiece builds that text once, on first use, and hands out a pointer
 * into it.
 */
#include "fxbase/passes/BackgroundConstants.h"

#include "fxbase/frame/BackgroundRules.h"

#include <sstream>
#include <string>

namespace fx {

namespace {

std::string BuildPiece()
{
    std::ostringstream text;
    // Nine significant digits are enough for any float to read back as the same value, so the
    // shader's constants match the CPU's.
    text.precision(9);
    const auto constant = [&text](const char* name, float value) {
        // showpoint forces a decimal point, so a whole value prints as, say, 2.00000000 and stays
        // a float literal in GLSL rather than an integer.
        text << "const float " << name << " = " << std::showpoint << value << ";\n";
    };
    constant("kShadowRatio", kShadowRatio);
    constant("kHighlightRatio", kHighlightRatio);
    constant("kDistortionThreshold", kDistortionThreshold);
    constant("kDarkPlate", kDarkPlate);
    constant("kFullRateBandLow", kFullRateBandLow);
    constant("kFullRateBandHigh", kFullRateBandHigh);
    constant("kGainMinimumPlateLuma", kGainMinimumPlateLuma);
    constant("kGainMin", kGainMin);
    constant("kGainMax", kGainMax);
    constant("kPlateUnits", kPlateUnits);
    constant("kBoxShare", kBoxShare);
    constant("kGuardShare", kGuardShare);
    constant("kGuardSeconds", kGuardSeconds);
    constant("kRelearnSeconds", kRelearnSeconds);
    text << "const int kBoxRadius = " << kBoxRadius << ";\n";
    // In bgGain, sums of r=0.3, g=0.2 and a=0.5 give a frame luma of 0.6 and a plate luma of 0.4,
    // so a gain of 1.5 before clamping. The negated comparisons also send NaN sums to the neutral
    // gain of 1.
    text << R"(
// The gain from the 1 x 1 level of the gain target: means of the weighted luma of the frame
// (r) and of the plate (g) over the field, whose share of the target is its alpha.
float bgGain(sampler2D gainTexture, int gainLevel)
{
    vec4 sums = texelFetch(gainTexture, ivec2(0), gainLevel);
    if (!(sums.a > 0.0))
        return 1.0;
    float frameLuma = sums.r / sums.a;
    float plateLuma = sums.g / sums.a;
    if (!(plateLuma >= kGainMinimumPlateLuma))
        return 1.0;
    return clamp(frameLuma / plateLuma, kGainMin, kGainMax);
}

// A colour read against the unscaled plate, before this frame's gain is known. The gain
// scales the plate and divides the ratio alike, so the colour distortion needs no gain and
// is judged here. x: 1 where the distortion alone makes it foreground, y: the ratio to
// the unscaled plate, z: the plate's squared length, w: 1 where the colour would be
// visible over black.
vec4 bgReading(vec3 colour, vec3 plate)
{
    float length2 = dot(plate, plate);
    float ratio = length2 > 0.0 ? dot(colour, plate) / length2 : 0.0;
    float distortion = length(colour - ratio * plate);
    return vec4(distortion > kDistortionThreshold ? 1.0 : 0.0, ratio, length2,
                length(colour) > kDistortionThreshold ? 1.0 : 0.0);
}

// A reading judged against the plate scaled by the gain: x 1 for foreground (before the
// box filter), y the brightness ratio.
vec2 bgClassify(vec4 reading, float gain)
{
    if (gain * gain * reading.z < kDarkPlate) {
        // Nothing to compare a colour with: anything visible over black is foreground.
        return reading.w > 0.5 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    }
    float ratio = reading.y / gain;
    bool foreground = reading.x > 0.5 || ratio < kShadowRatio || ratio > kHighlightRatio;
    return vec2(foreground ? 1.0 : 0.0, ratio);
}

// A colour read against the plate scaled by the gain, in one go.
vec2 bgRead(vec3 colour, vec3 plate, float gain)
{
    return bgClassify(bgReading(colour, plate), gain);
}

// Straight colour of a premultiplied texel; black where it is transparent.
vec3 bgStraight(vec4 c)
{
    return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
}
)";
    return text.str();
}

} // namespace

const char* BackgroundGlslPiece()
{
    // A function-local static is built once, with thread-safe initialisation from the language.
    // The pointer stays valid because the string is never changed afterwards.
    static const std::string piece = BuildPiece();
    return piece.c_str();
}

} // namespace fx
