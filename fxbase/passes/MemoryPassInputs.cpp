#include "fxbase/passes/MemoryPassInputs.h"

#include "fxbase/frame/EffectMemoryRules.h"
#include "fxbase/passes/EffectProgramUniforms.h"
#include "fxpass/OffscreenPass.h"

namespace fx {

void BindFrameInputs(OffscreenPass& pass, const fx::PassProgram& program, const MemoryFrameInputs& in)
{
    pass.BindTexture(EffectUniform::InputTexture, mainunit::kInput, in.inputTexture);
    program.Set(EffectUniform::MaxUV, in.maxUV.x, in.maxUV.y);
    pass.BindTexture(EffectUniform::MaskField, mainunit::kMaskField, in.maskField);
    program.Set(EffectUniform::FieldTexel, in.fieldTexel.x, in.fieldTexel.y);
    program.Set(EffectUniform::BeatClock, in.beatClock);
    if (in.motionField != 0)
        pass.BindTexture(EffectUniform::MotionField, mainunit::kMotionField, in.motionField);
    else
        program.Set(EffectUniform::MotionField, int(mainunit::kMotionField));
    pass.BindTexture(EffectUniform::PhysField, mainunit::kPhysField, in.physField);
}

void PointUnfedSamplers(const fx::PassProgram& program)
{
    program.Set(EffectUniform::RevealField, int(mainunit::kRevealField));
    for (int slot = 0; slot < fx::kMaxEchoMembers; ++slot)
        program.Set(EchoSampler(slot), int(mainunit::kEcho0) + slot);
}

} // namespace fx
