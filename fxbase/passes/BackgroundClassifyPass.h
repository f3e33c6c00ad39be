// The background classify pass: the matte (the read pass's foreground after the box
// filter) and each texel's brightness ratio, at field size.
#pragma once

#include "fxbase/passes/BackgroundGainPass.h"

namespace fx {

enum class BackgroundClassifyUniform { ReadingTexture, FieldSize, Count };
inline constexpr auto kBackgroundClassifyUniforms =
    fx::UniformNames<BackgroundClassifyUniform>("readingTexture", "fieldSize");
inline constexpr std::array<fx::SamplerUnit, 1> kBackgroundClassifySamplers = {
    fx::Sampler(BackgroundClassifyUniform::ReadingTexture, backgroundunit::kReading)};

struct BackgroundClassifyInputs {
    GLuint reading = 0; // this frame's, from the read pass
    fx::Size field;
};

void RunBackgroundClassifyPass(const BackgroundClassifyInputs& in, const fx::PassProgram& program,
                               const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& matte);

} // namespace fx
