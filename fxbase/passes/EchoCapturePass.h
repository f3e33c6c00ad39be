// The echo capture: the picture scaled onto the members of the echo ring that this frame
// writes. Does nothing when the effect has no echo history.
#pragma once

#include "fxbase/frame/FXConfig.h"
#include "fxbase/passes/MemoryPassInputs.h"
#include "fxbase/frame/EffectMemoryTargets.h"
#include "fxbase/frame/PipelineState.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <optional>

// The pass's uniforms, named once; set through the enumerators.
enum class EchoCaptureUniform { InputTexture, MaxUV, Count };
inline constexpr auto kEchoCaptureUniforms = fx::UniformNames<EchoCaptureUniform>("inputTexture", "maxUV");

// Timing segment "hist". `delay` is the effect's `Delay` parameter, if it has one.
void RunEchoCapture(const MemoryFrameInputs& in, const FXConfig& config, std::optional<float> delay,
                    const fx::PassProgram& echoCopyProgram, const ffglex::FFGLScreenQuad& quad,
                    EffectMemoryTargets& targets, PipelineState& state);
