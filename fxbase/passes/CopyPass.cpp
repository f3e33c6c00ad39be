/*
 * Stretches `source` across the given viewport of the currently bound framebuffer with the copy
 * program. No framebuffer is bound here, so the caller decides where the copy lands.
 */
#include "fxbase/passes/CopyPass.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"

namespace fx {

void RunCopyPass(GLuint source, const GLint viewport[4], const fx::PassProgram& program,
                 const ffglex::FFGLScreenQuad& quad)
{
    ffglex::ScopedViewport hostViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    ffglex::ScopedShaderBinding binding(program.GetGLID());
    ffglex::ScopedTextureUnitBinding unit(copyunit::kSource, source);
    quad.Draw();
}

} // namespace fx
