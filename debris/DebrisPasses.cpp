/*
 * Runs one debris frame with its passes in dependency order: the simulation and the atlas capture
 * write the next copies, the flip makes them current, and then culling and rendering read them.
 */
#include "debris/DebrisPasses.h"

namespace fx {

void RunDebrisFrame(const DebrisFrameValues& values, const DebrisFieldInputs& fields, const DebrisPrograms& programs,
                    const ffglex::FFGLScreenQuad& quad, DebrisTargets& targets, const GLint hostViewport[4])
{
    RunDebrisSimulation(values, fields, programs.simulation, quad, targets);
    RunAtlasCapture(values, programs.atlasCapture, quad, targets);
    targets.Flip();
    CullDebris(values, programs.cull, quad, targets);
    RenderDebris(values, programs.render, quad, targets, hostViewport);
}

} // namespace fx
