// The state passes: the effect's fxState() into the state pair, the configured number of
// times a frame. Does nothing when the effect has no state pass.
//
// The program is built from the effect's source; the caller sends it the kit's default
// uniforms and the parameter uniforms before the pass (uniform values stay with a program,
// so once per frame is enough). The pass adds the framework's uniforms, overriding the
// kit's `resolution`.
#pragma once

#include "fxbase/frame/FXConfig.h"
#include "fxbase/passes/MemoryPassInputs.h"
#include "fxbase/frame/EffectMemoryTargets.h"
#include "fxbase/frame/PipelineState.h"
#include "fxpass/PassProgram.h"

namespace ffglex {
class FFGLScreenQuad;
}

// Timing segment "state": the configured number of iterations, each reading what the one
// before wrote. Reads this frame's pre result when the pre pass has a target.
void RunStatePasses(const MemoryFrameInputs& in, const FXConfig& config, const fx::PassProgram& stateProgram,
                    const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets, PipelineState& state);
