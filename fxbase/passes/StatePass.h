// The state passes: the effect's fxState() into the state pair, the configured number of
// times a frame.
//
// The program is built from the effect's source; the caller sends it the kit's default
// uniforms and the parameter uniforms before the pass (uniform values stay with a program,
// so once per frame is enough). The pass adds the framework's uniforms, overriding the
// kit's `resolution`.
#pragma once

#include "fxbase/frame/EffectMemoryTargets.h"
#include "fxbase/passes/MemoryPassInputs.h"
#include "fxpass/PassProgram.h"

namespace ffglex {
class FFGLScreenQuad;
}

namespace fx {

struct StatePassInputs {
    int iterations = 1; // at least 1
    bool clear = false; // the state clock reset: clear both members first
    float stateDt = 0.0f;
    bool withPre = false; // the pre target holds this frame's result
};

// Timing segment "state", into the state pair EffectMemoryTargets::EnsureState made: the
// iterations, each reading what the one before wrote.
void RunStatePasses(const MemoryFrameInputs& in, const StatePassInputs& state, const fx::PassProgram& stateProgram,
                    const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets);

} // namespace fx
