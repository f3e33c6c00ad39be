// What every pass after the stabilisation step reads as the frame's input, and where the
// picture lies in it.
#pragma once

#include "fxpass/Geometry.h"

#include <GL/glew.h>

namespace fx {

struct FrameInput {
    GLuint texture = 0;
    fx::Vec2f maxUV;
};

} // namespace fx
