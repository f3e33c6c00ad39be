// The echo capture: the picture scaled onto the members of the echo ring that this frame
// writes.
#pragma once

#include "fxbase/frame/EffectMemoryRules.h"
#include "fxbase/frame/EffectMemoryTargets.h"
#include "fxbase/passes/MemoryPassInputs.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class EchoCaptureUniform { InputTexture, MaxUV, Count };
inline constexpr auto kEchoCaptureUniforms = fx::UniformNames<EchoCaptureUniform>("inputTexture", "maxUV");
// Texture units of the pass's samplers, set once after linking.
namespace echocaptureunit {
inline constexpr GLuint kInput = 0;
} // namespace echocaptureunit
inline constexpr std::array<fx::SamplerUnit, 1> kEchoCaptureSamplers = {
    fx::Sampler(EchoCaptureUniform::InputTexture, echocaptureunit::kInput)};

// Timing segment "hist": draws the input onto the members `capture` names, in a ring that
// EffectMemoryTargets::EnsureEcho made.
void RunEchoCapture(const MemoryFrameInputs& in, const fx::EchoCapture& capture, const fx::PassProgram& program,
                    const ffglex::FFGLScreenQuad& quad, const EffectMemoryTargets& targets);

} // namespace fx
