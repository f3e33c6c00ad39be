// The mask pass: the performer's coverage and the premultiplied luma of the input, at field
// size, into the mask target.
#pragma once

#include "fxpass/Geometry.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <GL/glew.h>

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class MaskUniform { InputTexture, MaxUV, FieldTexel, MaskMode, LumaKey, MatteTexture, MatteReady, Count };
inline constexpr auto kMaskUniforms = fx::UniformNames<MaskUniform>("inputTexture", "maxUV", "fieldTexel", "maskMode",
                                                                    "lumaKey", "matteTexture", "matteReady");
// Texture units of the pass's samplers, set once after linking.
namespace maskunit {
inline constexpr GLuint kInput = 0;
inline constexpr GLuint kMatte = 1;
} // namespace maskunit
inline constexpr std::array<fx::SamplerUnit, 2> kMaskSamplers = {
    fx::Sampler(MaskUniform::InputTexture, maskunit::kInput), fx::Sampler(MaskUniform::MatteTexture, maskunit::kMatte)};

struct MaskPassInputs {
    GLuint inputTexture = 0; // the stabilised input when it ran this frame
    fx::Vec2f maxUV;
    fx::Vec2f fieldTexel; // fx::FieldTexel of the field
    float maskMode = 0.0f;
    float lumaKey = 0.0f;
    GLuint matte = 0; // the background plate (alpha: the matte); read only in that mode; 0: none
};

void RunMaskPass(const MaskPassInputs& in, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                 const ffglex::FFGLFBO& target);

} // namespace fx
