/*
 * Computes this frame's motion field from the input and last frame's field: one draw into the
 * pair's next member, then a flip makes it current.
 */
#include "fxbase/passes/MotionPass.h"

#include "fxbase/frame/TemporalRules.h"
#include "fxpass/OffscreenPass.h"

namespace fx {

void RunMotionPass(const MotionPassInputs& in, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                   TargetPair& motionField)
{
    {
        OffscreenPass pass(motionField.Next(), program);
        pass.BindTexture(motionunit::kInput, in.inputTexture);
        // The previous field is read from Current() while Next() is written, so the pass never
        // samples the texture it draws into.
        pass.BindTexture(motionunit::kPrevious, motionField.Current().GetTextureID());
        program.Set(MotionUniform::MaxUV, in.maxUV.x, in.maxUV.y);
        program.Set(MotionUniform::FieldTexel, in.fieldTexel.x, in.fieldTexel.y);
        program.Set(MotionUniform::Sens, in.sens);
        program.Set(MotionUniform::Decay, in.decay);
        program.Set(MotionUniform::Warm, fx::WarmUniform(in.warm));
        pass.Draw(quad);
    }
    // Flipped after the scope closes, so the next frame's call reads this result as its previous
    // field.
    motionField.Flip();
}

} // namespace fx
