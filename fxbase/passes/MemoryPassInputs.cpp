/*
 * Binds the framework's frame inputs on an already open offscreen pass, on the main pass's units,
 * so the pre and state programs read them exactly as the main program does.
 */
#include "fxbase/passes/MemoryPassInputs.h"

#include "fxbase/frame/EffectMemoryRules.h"
#include "fxbase/passes/EffectProgramUniforms.h"
#include "fxpass/OffscreenPass.h"

namespace fx {

void BindFrameInputs(OffscreenPass& pass, const fx::PassProgram& program, const MemoryFrameInputs& in)
{
    pass.BindTexture(mainunit::kInput, in.inputTexture);
    program.Set(EffectUniform::MaxUV, in.maxUV.x, in.maxUV.y);
    pass.BindTexture(mainunit::kMaskField, in.maskField);
    program.Set(EffectUniform::FieldTexel, in.fieldTexel.x, in.fieldTexel.y);
    program.Set(EffectUniform::BeatClock, in.beatClock);
    // A zero id means the motion field is off, so its unit is left unbound.
    if (in.motionField != 0)
        pass.BindTexture(mainunit::kMotionField, in.motionField);
    pass.BindTexture(mainunit::kPhysField, in.physField);
}

} // namespace fx
