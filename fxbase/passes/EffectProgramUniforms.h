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

// Texture units of the samplers, the same in all three programs.
namespace mainunit {
constexpr GLuint kInput = 0;
constexpr GLuint kMaskField = 1;
constexpr GLuint kPlate = 2;
constexpr GLuint kMotionField = 3;
constexpr GLuint kPre = 4;
constexpr GLuint kPhysField = 5;
constexpr GLuint kRevealField = 6;
constexpr GLuint kGain = 7;
constexpr GLuint kState = 8;
constexpr GLuint kEcho0 = 9;
} // namespace mainunit

} // namespace fx
