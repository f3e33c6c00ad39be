// The debris rendering: the effect's output with every live piece composited behind and in
// front of it, drawn into the host's framebuffer (DebrisRenderPass.glsl).
#pragma once

#include "debris/DebrisFrameValues.h"
#include "debris/DebrisTargets.h"

#include <GL/glew.h>

namespace ffglex {
class FFGLScreenQuad;
class FFGLShader;
}

// Draws the current state over targets.Fx() into the bound framebuffer, over `viewport`.
void RenderDebris(const DebrisFrameValues& values, const ffglex::FFGLShader& program,
                  const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets,
                  const GLint viewport[4]);
