// The background gain pass: this frame's and the plate's luma weighted by last frame's
// background, into the gain target, whose mipmap chain is then regenerated so that its
// last level holds the field's means (PlateTargets).
#pragma once

#include "fxpass/Geometry.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <GL/glew.h>

namespace fx {

enum class BackgroundGainUniform { InputTexture, MaxUV, PlateTexture, MatteTexture, FieldSize, Count };
inline constexpr auto kBackgroundGainUniforms =
    fx::UniformNames<BackgroundGainUniform>("inputTexture", "maxUV", "plateTexture", "matteTexture", "fieldSize");

// Texture units of the background passes' samplers, the same in all five, set once after
// linking.
namespace backgroundunit {
inline constexpr GLuint kInput = 0;
inline constexpr GLuint kPlate = 1;
inline constexpr GLuint kMatte = 2;
inline constexpr GLuint kGain = 3;
inline constexpr GLuint kGuard = 4;
inline constexpr GLuint kReading = 5;
} // namespace backgroundunit
inline constexpr std::array<fx::SamplerUnit, 3> kBackgroundGainSamplers = {
    fx::Sampler(BackgroundGainUniform::InputTexture, backgroundunit::kInput),
    fx::Sampler(BackgroundGainUniform::PlateTexture, backgroundunit::kPlate),
    fx::Sampler(BackgroundGainUniform::MatteTexture, backgroundunit::kMatte)};

struct BackgroundGainInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    GLuint plate = 0; // the plate's current member
    GLuint matte = 0; // last frame's matte
    fx::Size field;
};

void RunBackgroundGainPass(const BackgroundGainInputs& in, const fx::PassProgram& program,
                           const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& gainTarget);

} // namespace fx
