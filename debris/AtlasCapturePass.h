// The atlas capture: every piece born this frame gets a copy of the effect's output around
// its spawn point in its tile of the atlas (AtlasCapturePass.glsl).
#pragma once

#include "debris/DebrisFrameValues.h"
#include "debris/DebrisTargets.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class AtlasCaptureUniform { FxTex, PrevAtlas, S0Tex, S2Tex, Aspect, Count };
inline constexpr auto kAtlasCaptureUniforms =
    fx::UniformNames<AtlasCaptureUniform>("fxTex", "prevAtlas", "s0Tex", "s2Tex", "aspect");

// The next atlas copy from the current one and the next state copies.
void RunAtlasCapture(const DebrisFrameValues& values, const fx::PassProgram& program,
                     const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets);

// How the program is built (name, vertex stage, fragment text, uniforms): the framework
// compiles it from this, and tests build the same program from it.
const fx::PassProgramText& AtlasCaptureProgram();

} // namespace fx
