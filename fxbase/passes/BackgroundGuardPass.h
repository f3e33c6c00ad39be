// The background guard pass: advances the guard's state, kept in a 1 x 1 pair on the GPU
// beside the gain, from the share of the field last frame's matte flagged. The learn pass
// reads it to choose the relearning steps; nothing is read back.
#pragma once

#include "fxbase/passes/BackgroundGainPass.h"
#include "fxpass/TargetPair.h"

namespace fx {

enum class BackgroundGuardUniform { GuardTexture, GainTexture, GainLevel, Dt, Count };
inline constexpr auto kBackgroundGuardUniforms =
    fx::UniformNames<BackgroundGuardUniform>("guardTexture", "gainTexture", "gainLevel", "dt");
inline constexpr std::array<fx::SamplerUnit, 2> kBackgroundGuardSamplers = {
    fx::Sampler(BackgroundGuardUniform::GuardTexture, backgroundunit::kGuard),
    fx::Sampler(BackgroundGuardUniform::GainTexture, backgroundunit::kGain)};

struct BackgroundGuardInputs {
    GLuint gain = 0; // the gain target, its chain regenerated this frame
    int gainLevel = 0;
    float dt = 0.0f;
};

void RunBackgroundGuardPass(const BackgroundGuardInputs& in, const fx::PassProgram& program,
                            const ffglex::FFGLScreenQuad& quad, TargetPair& guard);

} // namespace fx
