// The pre pass: the effect's fxPre() at reduced size into the pre target. Does nothing when
// the effect has no pre pass.
//
// The program is built from the effect's source; the caller sends it the kit's default
// uniforms and the parameter uniforms before the pass (uniform values stay with a program,
// so once per frame is enough). The pass adds the framework's uniforms, overriding the
// kit's `resolution`.
#pragma once

#include "fxbase/frame/FXConfig.h"
#include "fxbase/passes/MemoryPassInputs.h"
#include "fxbase/frame/EffectMemoryTargets.h"
#include "fxbase/frame/PipelineRules.h"
#include "fxbase/frame/PipelineState.h"
#include "fxpass/PassProgram.h"

namespace ffglex {
class FFGLScreenQuad;
}

// Timing segment "pre". `scaled` is this frame's scaled output; the pre program's
// `resolution` is its size.
void RunPrePass(const MemoryFrameInputs& in, const FXConfig& config, const fx::ScaledOutput& scaled,
                const fx::PassProgram& preProgram, const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets,
                PipelineState& state);
