// The background classify pass: the matte (foreground after the box filter) and each
// texel's brightness ratio to the plate scaled by the gain, at field size.
#pragma once

#include "fxbase/passes/BackgroundGainPass.h"

namespace fx {

enum class BackgroundClassifyUniform { InputTexture, MaxUV, PlateTexture, GainTexture, GainLevel, FieldSize, Count };
inline constexpr auto kBackgroundClassifyUniforms = fx::UniformNames<BackgroundClassifyUniform>(
    "inputTexture", "maxUV", "plateTexture", "gainTexture", "gainLevel", "fieldSize");
inline constexpr std::array<fx::SamplerUnit, 3> kBackgroundClassifySamplers = {
    fx::Sampler(BackgroundClassifyUniform::InputTexture, backgroundunit::kInput),
    fx::Sampler(BackgroundClassifyUniform::PlateTexture, backgroundunit::kPlate),
    fx::Sampler(BackgroundClassifyUniform::GainTexture, backgroundunit::kGain)};

struct BackgroundClassifyInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    GLuint plate = 0; // the plate's current member
    GLuint gain = 0;  // the gain target, its chain regenerated this frame
    int gainLevel = 0;
    fx::Size field;
};

void RunBackgroundClassifyPass(const BackgroundClassifyInputs& in, const fx::PassProgram& program,
                               const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& matte);

} // namespace fx
