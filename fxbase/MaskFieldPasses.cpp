/*
 * Runs three field-size passes. The first writes the mask into targets.mask, the second blurs it
 * horizontally into targets.blur, and the third blurs vertically back into targets.mask. One blur
 * program serves both directions, told apart by dir and passIndex.
 */
#include "fxbase/MaskFieldPasses.h"

#include "fxpass/OffscreenPass.h"

namespace {
constexpr float kHorizontalPass = 0.0f;
constexpr float kVerticalPass = 1.0f;
} // namespace

void RunMaskFieldPasses(const MaskFieldInputs& in, const ffglex::FFGLShader& maskProgram,
                        const ffglex::FFGLShader& blurProgram, const ffglex::FFGLScreenQuad& quad,
                        FieldTargets& targets)
{
    // Only the mask pass uses the field texel; the vertical blur takes its step from the field
    // height.
    const fx::Vec2f texel = fx::FieldTexel(in.fieldHeight);
    {
        OffscreenPass pass(targets.mask, maskProgram);
        pass.BindTexture("inputTexture", 0, in.inputTexture);
        maskProgram.Set("maxUV", in.maxUV.x, in.maxUV.y);
        maskProgram.Set("fieldTexel", texel.x, texel.y);
        maskProgram.Set("maskMode", in.maskMode);
        maskProgram.Set("lumaKey", in.lumaKey);
        pass.Draw(quad);
    }
    const fx::Vec2f horizontal = fx::HorizontalBlurStep();
    {
        OffscreenPass pass(targets.blur, blurProgram);
        pass.BindTexture("src", 0, targets.mask.GetTextureID());
        blurProgram.Set("dir", horizontal.x, horizontal.y);
        blurProgram.Set("passIndex", kHorizontalPass);
        pass.Draw(quad);
    }
    const fx::Vec2f vertical = fx::VerticalBlurStep(in.fieldHeight);
    {
        // Writing into the mask target is possible because this pass reads only the blur target,
        // so no pass samples the target it draws into.
        OffscreenPass pass(targets.mask, blurProgram);
        pass.BindTexture("src", 0, targets.blur.GetTextureID());
        blurProgram.Set("dir", vertical.x, vertical.y);
        blurProgram.Set("passIndex", kVerticalPass);
        pass.Draw(quad);
    }
}
