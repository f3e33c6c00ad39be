// The input stabiliser: a copy of the picture (alpha filtered over time) at the stabilised
// input's size. It runs one pass into the other member of its pair and flips it; the
// warm-up counter stays with the caller (fx::AdvanceStabilisation gives `warm`).
#pragma once

#include "fxpass/Geometry.h"
#include "fxpass/PassProgram.h"
#include "fxpass/TargetPair.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class InputStabiliserUniform { InputTexture, PrevTex, MaxUV, Amin, Warm, Count };
inline constexpr auto kInputStabiliserUniforms =
    fx::UniformNames<InputStabiliserUniform>("inputTexture", "prevTex", "maxUV", "amin", "warm");
// Texture units of the pass's samplers, set once after linking.
namespace stabiliserunit {
inline constexpr GLuint kInput = 0;
inline constexpr GLuint kPrevious = 1;
} // namespace stabiliserunit
inline constexpr std::array<fx::SamplerUnit, 2> kInputStabiliserSamplers = {
    fx::Sampler(InputStabiliserUniform::InputTexture, stabiliserunit::kInput),
    fx::Sampler(InputStabiliserUniform::PrevTex, stabiliserunit::kPrevious)};

struct InputStabiliserInputs {
    GLuint inputTexture = 0; // the host's input texture
    float amin = 1.0f;       // fx::StabiliserBlendFloor
    bool warm = false;
    fx::Vec2f maxUV{1.0f, 1.0f}; // where the picture lies in the host's texture
};

// Copies the picture (the host's texture over 0..maxUV) onto the whole of the other member
// of `stabilised`, blending alpha with the current member; afterwards `stabilised.Current()`
// is this frame's input texture for every later pass, read with fx::kStabilisedMaxUV.
void RunInputStabiliser(const InputStabiliserInputs& in, const fx::PassProgram& program,
                        const ffglex::FFGLScreenQuad& quad, TargetPair& stabilised);

} // namespace fx
