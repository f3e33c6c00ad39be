// The framework's uniforms in every program built from the effect's source: the main pass
// and the pre and state passes read the same inputs under the same names (declared by the
// prelude; `resolution` and `inputTexture` by the kit's header). The main-pass bindings
// and the memory passes set them through this one list.
#pragma once

#include "fxpass/PassUniforms.h"

#include <GL/glew.h>

namespace fx {

enum class EffectUniform {
    InputTexture,
    MaxUV,
    FieldTexel,
    Resolution,
    MaskField,
    BeatClock,
    MotionField,
    PhysField,
    RevealField,
    PreTex,
    PreTexel,
    StateTex,
    StateTexel,
    StateDt,
    StateIter,
    EchoTex0,
    EchoTex1,
    EchoTex2,
    EchoTex3,
    EchoAge,
    EchoCount,
    PlateTexture,
    GainTexture,
    GainLevel,
    Count
};
inline constexpr auto kEffectUniforms = fx::UniformNames<EffectUniform>(
    "inputTexture", "maxUV", "fieldTexel", "resolution", "maskField", "beatClock", "motionField", "physField",
    "revealField", "preTex", "preTexel", "stateTex", "stateTexel", "stateDt", "stateIter", "echoTex0", "echoTex1",
    "echoTex2", "echoTex3", "echoAge", "echoCount", "plateTexture", "gainTexture", "gainLevel");

// The echo sampler of `slot`, 0 (newest) .. 3.
inline EffectUniform EchoSampler(int slot)
{
    return EffectUniform(int(EffectUniform::EchoTex0) + slot);
}

// Texture units of the samplers, the same in all three programs and set once after each is
// linked. Samplers of passes that are off still point at units of their own, never at the
// input's unit 0: they read an empty unit.
namespace mainunit {
inline constexpr GLuint kInput = 0;
inline constexpr GLuint kMaskField = 1;
inline constexpr GLuint kPlate = 2;
inline constexpr GLuint kMotionField = 3;
inline constexpr GLuint kPre = 4;
inline constexpr GLuint kPhysField = 5;
inline constexpr GLuint kRevealField = 6;
inline constexpr GLuint kGain = 7;
inline constexpr GLuint kState = 8;
inline constexpr GLuint kEcho0 = 9;
} // namespace mainunit
inline constexpr std::array<fx::SamplerUnit, 13> kEffectSamplers = {
    fx::Sampler(EffectUniform::InputTexture, mainunit::kInput),
    fx::Sampler(EffectUniform::MaskField, mainunit::kMaskField),
    fx::Sampler(EffectUniform::PlateTexture, mainunit::kPlate),
    fx::Sampler(EffectUniform::GainTexture, mainunit::kGain),
    fx::Sampler(EffectUniform::MotionField, mainunit::kMotionField),
    fx::Sampler(EffectUniform::PreTex, mainunit::kPre),
    fx::Sampler(EffectUniform::PhysField, mainunit::kPhysField),
    fx::Sampler(EffectUniform::RevealField, mainunit::kRevealField),
    fx::Sampler(EffectUniform::StateTex, mainunit::kState),
    fx::Sampler(EffectUniform::EchoTex0, mainunit::kEcho0),
    fx::Sampler(EffectUniform::EchoTex1, mainunit::kEcho0 + 1),
    fx::Sampler(EffectUniform::EchoTex2, mainunit::kEcho0 + 2),
    fx::Sampler(EffectUniform::EchoTex3, mainunit::kEcho0 + 3),
};

} // namespace fx
