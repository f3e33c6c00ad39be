/*
 * Runs the effect's pre program once into the pre target, with the shared frame inputs, the scaled
 * output's resolution and the pre target's texel.
 */
#include "fxbase/passes/PrePass.h"

#include "fxbase/passes/EffectProgramUniforms.h"
#include "fxpass/OffscreenPass.h"

namespace fx {

void RunPrePass(const MemoryFrameInputs& in, fx::Size resolution, const fx::PassProgram& preProgram,
                const ffglex::FFGLScreenQuad& quad, const EffectMemoryTargets& targets)
{
    OffscreenPass pass(targets.pre, preProgram);
    BindFrameInputs(pass, preProgram, in);
    preProgram.Set(EffectUniform::Resolution, float(resolution.width), float(resolution.height));
    // The texel follows the pre target's own size, not the output's.
    const fx::Vec2f texel = fx::Texel(targets.PreSize());
    preProgram.Set(EffectUniform::PreTexel, texel.x, texel.y);
    pass.Draw(quad);
}

} // namespace fx
