// The passes of one debris frame: four simulation stages into the next state copies, the
// atlas capture into the next atlas copy, the flip, the culling pass that lists the pieces
// per screen tile, and the rendering pass that draws the final picture into the host's
// framebuffer.
#pragma once

#include "debris/AtlasCapturePass.h"
#include "debris/DebrisCullPass.h"
#include "debris/DebrisFrameValues.h"
#include "debris/DebrisRenderPass.h"
#include "debris/DebrisSimulationPass.h"
#include "debris/DebrisTargets.h"

#include <GL/glew.h>

namespace ffglex {
class FFGLScreenQuad;
}

namespace fx {

struct DebrisPrograms {
    const fx::PassProgram& simulation;   // DebrisSimulationProgram()
    const fx::PassProgram& atlasCapture; // AtlasCaptureProgram()
    const fx::PassProgram& cull;         // DebrisCullProgram()
    const DebrisRenderPrograms& render;  // DebrisRenderProgram(variant), by variant
};

// One whole debris frame. Expects this frame's main-pass output in targets.Fx() and the
// host's framebuffer bound; `hostViewport` is (x, y, width, height) as saved at the start
// of the frame. Leaves the framebuffer binding, viewport, program and texture units as it
// found them.
void RunDebrisFrame(const DebrisFrameValues& values, const DebrisFieldInputs& fields, const DebrisPrograms& programs,
                    const ffglex::FFGLScreenQuad& quad, DebrisTargets& targets, const GLint hostViewport[4]);

} // namespace fx
