// The motion pass: luma change at field size, into the motion field pair. It runs one pass
// into the other member of its pair and flips it; the warm-up counter stays with the caller
// (fx::ConsumeWarmUp gives `warm`).
#pragma once

#include "fxpass/Geometry.h"
#include "fxpass/PassProgram.h"
#include "fxpass/TargetPair.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class MotionUniform { InputTexture, PrevTex, MaxUV, FieldTexel, Sens, Decay, Warm, Count };
inline constexpr auto kMotionUniforms =
    fx::UniformNames<MotionUniform>("inputTexture", "prevTex", "maxUV", "fieldTexel", "sens", "decay", "warm");
// Texture units of the pass's samplers, set once after linking.
namespace motionunit {
inline constexpr GLuint kInput = 0;
inline constexpr GLuint kPrevious = 1;
} // namespace motionunit
inline constexpr std::array<fx::SamplerUnit, 2> kMotionSamplers = {
    fx::Sampler(MotionUniform::InputTexture, motionunit::kInput),
    fx::Sampler(MotionUniform::PrevTex, motionunit::kPrevious)};

struct MotionPassInputs {
    GLuint inputTexture = 0; // the stabilised input when it ran this frame
    fx::Vec2f maxUV;
    fx::Vec2f fieldTexel; // fx::FieldTexel of the field the pair has
    float sens = 0.5f;    // fx::MotionPassSens
    float decay = 0.0f;   // fx::MotionPassDecay
    bool warm = false;
};

// Afterwards `motionField.Current()` is this frame's motion field.
void RunMotionPass(const MotionPassInputs& in, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                   TargetPair& motionField);

} // namespace fx
