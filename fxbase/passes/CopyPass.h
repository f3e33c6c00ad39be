// The final copy: the reduced-size result stretched over the host's viewport, in the
// host's framebuffer.
#pragma once

#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <GL/glew.h>

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class CopyUniform { Src, Count };
inline constexpr auto kCopyUniforms = fx::UniformNames<CopyUniform>("src");
// Texture units of the pass's samplers, set once after linking.
namespace copyunit {
inline constexpr GLuint kSource = 0;
} // namespace copyunit
inline constexpr std::array<fx::SamplerUnit, 1> kCopySamplers = {fx::Sampler(CopyUniform::Src, copyunit::kSource)};

// Draws `source` over `viewport` (x, y, width, height) into the bound framebuffer; the
// viewport, program and texture unit are restored afterwards.
void RunCopyPass(GLuint source, const GLint viewport[4], const fx::PassProgram& program,
                 const ffglex::FFGLScreenQuad& quad);

} // namespace fx
