// The background gain pass: this frame's and the plate's luma weighted by last frame's
// background, into the gain target, whose mipmap chain is then regenerated so that its
// last level holds the field's means, and each texel's reading against the plate, into the
// reading target, in the same draw (PlateTargets::ReadFramebuffer).
#pragma once

#include "fxbase/frame/PlateTargets.h"
#include "fxpass/Geometry.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <GL/glew.h>

namespace fx {

enum class BackgroundGainUniform { InputTexture, MaxUV, PlateTexture, PlateSize, Count };
inline constexpr auto kBackgroundGainUniforms =
    fx::UniformNames<BackgroundGainUniform>("inputTexture", "maxUV", "plateTexture", "plateSize");

// Texture units of the background passes' samplers, the same in all three, set once after
// linking.
namespace backgroundunit {
inline constexpr GLuint kInput = 0;
inline constexpr GLuint kPlate = 1;
inline constexpr GLuint kGain = 2;
inline constexpr GLuint kGuard = 3;
inline constexpr GLuint kReading = 4;
} // namespace backgroundunit
inline constexpr std::array<fx::SamplerUnit, 2> kBackgroundGainSamplers = {
    fx::Sampler(BackgroundGainUniform::InputTexture, backgroundunit::kInput),
    fx::Sampler(BackgroundGainUniform::PlateTexture, backgroundunit::kPlate)};

struct BackgroundGainInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    GLuint plate = 0; // the plate's current member; its alpha is last frame's matte
    fx::Size grid;    // the plate's size: the passes draw one fragment per plate texel
};

// Draws over the plate into both targets of `targets.ReadFramebuffer()`, then regenerates
// the gain target's chain.
void RunBackgroundGainPass(const BackgroundGainInputs& in, const fx::PassProgram& program,
                           const ffglex::FFGLScreenQuad& quad, const PlateTargets& targets);

} // namespace fx
