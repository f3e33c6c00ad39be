// One axis of the mask field's separable blur: the horizontal pass blurs the mask into
// the blur target, the vertical pass blurs that back into the mask target.
#pragma once

#include "fxpass/Geometry.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <GL/glew.h>

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class BlurUniform { Src, Dir, PassIndex, Count };
inline constexpr auto kBlurUniforms = fx::UniformNames<BlurUniform>("src", "dir", "passIndex");
// Texture units of the pass's samplers, set once after linking.
namespace blurunit {
inline constexpr GLuint kSource = 0;
} // namespace blurunit
inline constexpr std::array<fx::SamplerUnit, 1> kBlurSamplers = {fx::Sampler(BlurUniform::Src, blurunit::kSource)};

enum class BlurAxis { Horizontal, Vertical };

// `step` is one field texel along the axis (fx::HorizontalBlurStep, fx::VerticalBlurStep).
void RunBlurPass(BlurAxis axis, GLuint source, fx::Vec2f step, const fx::PassProgram& program,
                 const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& target);

} // namespace fx
