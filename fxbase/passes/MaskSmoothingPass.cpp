/*
 * Filters the blurred mask against last frame's mask field with one draw into the pair's other
 * member, then flips the pair so that member becomes current.
 */
#include "fxbase/passes/MaskSmoothingPass.h"

#include "fxbase/frame/TemporalRules.h"
#include "fxpass/OffscreenPass.h"

namespace fx {

void RunMaskSmoothing(const MaskSmoothingInputs& in, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                      TargetPair& maskField)
{
    {
        OffscreenPass pass(maskField.Next(), program);
        pass.BindTexture(smoothingunit::kCurrent, in.blurredMask);
        pass.BindTexture(smoothingunit::kPrevious, maskField.Current().GetTextureID());
        program.Set(MaskSmoothingUniform::Amin, in.amin);
        program.Set(MaskSmoothingUniform::Warm, fx::WarmUniform(in.warm));
        pass.Draw(quad);
    }
    // The flip comes after the pass's scope ends, so the draw is finished before Current() names
    // its result.
    maskField.Flip();
}

} // namespace fx
