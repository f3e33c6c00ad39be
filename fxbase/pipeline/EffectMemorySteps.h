// The effect-memory stages of a frame ("hist", "pre", "state"), for effects that enable
// them: each makes sure of its targets through their owner, keeps its clock and runs its
// pass, which only draws. The pre and state programs get the kit's default and parameter
// uniforms from the caller first.
#pragma once

#include "fxbase/frame/EffectMemoryTargets.h"
#include "fxbase/frame/FXConfig.h"
#include "fxbase/frame/PipelineState.h"
#include "fxbase/passes/MemoryPassInputs.h"
#include "fxpass/PassProgram.h"

#include <optional>

namespace ffglex {
class FFGLScreenQuad;
}

namespace fx {

// `delay` is the effect's `Delay` parameter, if it has one.
void EchoHistoryStep(const MemoryFrameInputs& in, const FXConfig& config, std::optional<float> delay,
                     const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets,
                     PipelineState& state);
// `scaled` is this frame's scaled output; the pre program's `resolution` is its size.
void PreStep(const MemoryFrameInputs& in, const FXConfig& config, const fx::ScaledOutput& scaled,
             const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets);
// Reads this frame's pre result when the pre target is usable.
void StateStep(const MemoryFrameInputs& in, const FXConfig& config, const fx::PassProgram& program,
               const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets, PipelineState& state);

} // namespace fx
