#include "fxbase/passes/MaskFieldPasses.h"

#include "fxbase/passes/BlurPass.h"
#include "fxbase/passes/MaskPass.h"

namespace fx {

// Runs the mask field's three draws in order, building the mask pass's inputs from the caller's.
void RunMaskFieldPasses(const MaskFieldInputs& in, const fx::PassProgram& maskProgram,
                        const fx::PassProgram& blurProgram, const ffglex::FFGLScreenQuad& quad, FieldTargets& targets)
{
    MaskPassInputs mask;
    mask.inputTexture = in.inputTexture;
    mask.maxUV = in.maxUV;
    mask.fieldTexel = fx::FieldTexel(in.fieldHeight);
    mask.maskMode = in.maskMode;
    mask.lumaKey = in.lumaKey;
    mask.matte = in.matte;
    RunMaskPass(mask, maskProgram, quad, targets.mask);
    // The horizontal blur reads the mask target and writes the blur target. The vertical blur then
    // reads the blur target and writes back into the mask target, so no pass reads the target it
    // draws into.
    RunBlurPass(BlurAxis::Horizontal, targets.mask.GetTextureID(), fx::HorizontalBlurStep(), blurProgram, quad,
                targets.blur);
    RunBlurPass(BlurAxis::Vertical, targets.blur.GetTextureID(), fx::VerticalBlurStep(in.fieldHeight), blurProgram,
                quad, targets.mask);
}

} // namespace fx
