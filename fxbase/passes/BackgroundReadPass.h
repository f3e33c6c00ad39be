// The background read pass: each field texel of this frame against the plate scaled by
// the gain, unfiltered (foreground or not, and its brightness ratio), for the classify
// pass's box filter.
#pragma once

#include "fxbase/passes/BackgroundGainPass.h"

namespace fx {

enum class BackgroundReadUniform { InputTexture, MaxUV, PlateTexture, GainTexture, GainLevel, FieldSize, Count };
inline constexpr auto kBackgroundReadUniforms = fx::UniformNames<BackgroundReadUniform>(
    "inputTexture", "maxUV", "plateTexture", "gainTexture", "gainLevel", "fieldSize");
inline constexpr std::array<fx::SamplerUnit, 3> kBackgroundReadSamplers = {
    fx::Sampler(BackgroundReadUniform::InputTexture, backgroundunit::kInput),
    fx::Sampler(BackgroundReadUniform::PlateTexture, backgroundunit::kPlate),
    fx::Sampler(BackgroundReadUniform::GainTexture, backgroundunit::kGain)};

struct BackgroundReadInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    GLuint plate = 0; // the plate's current member
    GLuint gain = 0;  // the gain target, its chain regenerated this frame
    int gainLevel = 0;
    fx::Size field;
};

void RunBackgroundReadPass(const BackgroundReadInputs& in, const fx::PassProgram& program,
                           const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& reading);

} // namespace fx
