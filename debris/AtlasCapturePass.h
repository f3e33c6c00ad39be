// The atlas capture: every piece born this frame gets a copy of the effect's output around
// its spawn point in its tile of the atlas (AtlasCapturePass.glsl).
#pragma once

#include "debris/DebrisFrameValues.h"
#include "debris/DebrisTargets.h"

namespace ffglex {
class FFGLScreenQuad;
class FFGLShader;
}

// The next atlas copy from the current one and the next state copies.
void RunAtlasCapture(const DebrisFrameValues& values, const ffglex::FFGLShader& program,
                     const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets);
