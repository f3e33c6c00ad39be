// The passes of one debris frame: four simulation stages into the next state copies, the
// atlas capture into the next atlas copy, the flip, and the rendering pass that draws the
// final picture into the host's framebuffer.
#pragma once

#include "debris/DebrisFrameValues.h"
#include "debris/DebrisTargets.h"

#include <GL/glew.h>

namespace ffglex {
class FFGLScreenQuad;
class FFGLShader;
}

// The framework's analysis fields of this frame.
struct DebrisFieldInputs {
    GLuint maskField = 0;    // current mask field
    GLuint physicsField = 0; // current physics field
    GLuint motionField = 0;  // current motion field; 0 when the effect has no motion detection
};

struct DebrisPrograms {
    const ffglex::FFGLShader& simulation;   // debris_simulation
    const ffglex::FFGLShader& atlasCapture; // atlas_capture
    const ffglex::FFGLShader& render;       // debris_render
};

// One whole debris frame. Expects this frame's main-pass output in targets.Fx() and the
// host's framebuffer bound; `hostViewport` is (x, y, width, height) as saved at the start
// of the frame. Leaves the framebuffer binding, viewport, program and texture units as it
// found them.
void RunDebrisFrame(const DebrisFrameValues& values, const DebrisFieldInputs& fields,
                    const DebrisPrograms& programs, const ffglex::FFGLScreenQuad& quad,
                    DebrisTargets& targets, const GLint hostViewport[4]);

// The steps of RunDebrisFrame, for tests that look between them.

// Stages 0..3: the next copy of s0..s3 from the current copies.
void RunDebrisSimulation(const DebrisFrameValues& values, const DebrisFieldInputs& fields,
                         const ffglex::FFGLShader& program, const ffglex::FFGLScreenQuad& quad,
                         const DebrisTargets& targets);
// The next atlas copy from the current one and the next state copies.
void RunAtlasCapture(const DebrisFrameValues& values, const ffglex::FFGLShader& program,
                     const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets);
// Draws the current state over targets.Fx() into the bound framebuffer, over `viewport`.
void RenderDebris(const DebrisFrameValues& values, const ffglex::FFGLShader& program,
                  const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets,
                  const GLint viewport[4]);
