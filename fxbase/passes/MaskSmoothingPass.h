// The mask smoothing: all four channels of the mask field filtered over time, at field
// size. It runs one pass into the other member of its pair and flips it; the warm-up
// counter stays with the caller (fx::ConsumeWarmUp gives `warm`).
#pragma once

#include "fxpass/PassProgram.h"
#include "fxpass/TargetPair.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class MaskSmoothingUniform { CurTex, PrevTex, Amin, Warm, Count };
inline constexpr auto kMaskSmoothingUniforms =
    fx::UniformNames<MaskSmoothingUniform>("curTex", "prevTex", "amin", "warm");
// Texture units of the pass's samplers, set once after linking.
namespace smoothingunit {
inline constexpr GLuint kCurrent = 0;
inline constexpr GLuint kPrevious = 1;
} // namespace smoothingunit
inline constexpr std::array<fx::SamplerUnit, 2> kMaskSmoothingSamplers = {
    fx::Sampler(MaskSmoothingUniform::CurTex, smoothingunit::kCurrent),
    fx::Sampler(MaskSmoothingUniform::PrevTex, smoothingunit::kPrevious)};

struct MaskSmoothingInputs {
    GLuint blurredMask = 0; // the mask target after the vertical blur
    float amin = 1.0f;      // fx::SmoothingBlendFloor
    bool warm = false;
};

// Afterwards `maskField.Current()` is the mask field of this frame.
void RunMaskSmoothing(const MaskSmoothingInputs& in, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                      TargetPair& maskField);

} // namespace fx
