// The pre pass: the effect's fxPre() at reduced size into the pre target.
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

// Timing segment "pre", into the pre target EffectMemoryTargets::EnsurePre made. The pre
// program's `resolution` is `resolution`, the scaled output's size.
void RunPrePass(const MemoryFrameInputs& in, fx::Size resolution, const fx::PassProgram& preProgram,
                const ffglex::FFGLScreenQuad& quad, const EffectMemoryTargets& targets);

} // namespace fx
