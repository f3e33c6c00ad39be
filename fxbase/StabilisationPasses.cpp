/*
 * Creates the stabilised-input and reveal target pairs and runs two feedback passes, input
 * stabilisation and mask smoothing, each blending a new texture with its pair's previous result
 * under an amin floor and a warm flag. Each pass draws into Next while reading Current, then
 * flips, so Current holds the newest frame.
 */
#include "fxbase/StabilisationPasses.h"

#include "fxpass/OffscreenPass.h"
#include "fxbase/TemporalRules.h"

bool CreateTemporalPairs(fx::Size size, TargetPair& stabilised, TargetPair* reveal)
{
    // A null reveal counts as made; when the stabilised pair fails, the reveal pair is not
    // attempted.
    const bool created = stabilised.Create(size.width, size.height, kStabilisedInputFormat) &&
                         (!reveal || reveal->Create(size.width, size.height, kRevealFieldFormat));
    // Any failure releases both, so neither pair is left half made.
    if (!created) {
        stabilised.Release();
        if (reveal)
            reveal->Release();
        return false;
    }
    // Cleared so the first frames blend with transparency.
    stabilised.ClearToTransparent();
    if (reveal)
        reveal->ClearToTransparent();
    return true;
}

void RunInputStabiliser(const InputStabiliserInputs& in, const ffglex::FFGLShader& program,
                        const ffglex::FFGLScreenQuad& quad, TargetPair& stabilised)
{
    {
        OffscreenPass pass(stabilised.Next(), program);
        pass.BindTexture("inputTexture", 0, in.inputTexture);
        pass.BindTexture("prevTex", 1, stabilised.Current().GetTextureID());
        program.Set("maxUV", in.maxUV.x, in.maxUV.y);
        program.Set("amin", in.amin);
        program.Set("warm", fx::WarmUniform(in.warm));
        pass.Draw(quad);
    }
    stabilised.Flip();
}

void RunMaskSmoothing(const MaskSmoothingInputs& in, const ffglex::FFGLShader& program,
                      const ffglex::FFGLScreenQuad& quad, TargetPair& maskField)
{
    {
        OffscreenPass pass(maskField.Next(), program);
        pass.BindTexture("curTex", 0, in.blurredMask);
        pass.BindTexture("prevTex", 1, maskField.Current().GetTextureID());
        program.Set("amin", in.amin);
        program.Set("warm", fx::WarmUniform(in.warm));
        pass.Draw(quad);
    }
    maskField.Flip();
}
