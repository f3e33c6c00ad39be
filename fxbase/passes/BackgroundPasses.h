// The passes of the "Background" mask source in their order, at the plate's size
// (fx::PlateSizeOf): gain (with each texel's reading, and the gain's mipmap chain), guard
// (one texel), learn (the matte through the box filter, then the plate). On the frame that
// makes or captures the plate only the learn pass runs, taking the frame as the plate with
// an empty matte.
#pragma once

#include "fxbase/frame/BackgroundRules.h"
#include "fxbase/frame/PlateTargets.h"
#include "fxpass/Geometry.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <GL/glew.h>

namespace fx {

struct BackgroundPrograms {
    const fx::PassProgram& gain;
    const fx::PassProgram& guard;
    const fx::PassProgram& learn;
};

struct BackgroundFrameInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    PlateFrame frame; // from fx::AdvancePlate
    float dt = 0.0f;  // the frame step the guard counts in
};

// Leaves the stepped plate in the pair's current member, this frame's matte in its alpha.
void RunBackgroundPasses(const BackgroundFrameInputs& in, const BackgroundPrograms& programs,
                         const ffglex::FFGLScreenQuad& quad, PlateTargets& targets);

} // namespace fx
