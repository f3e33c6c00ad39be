/*
 * Runs two ping-pong passes. Each draws into the Next member of its pair while sampling the
 * Current member as history, then flips so Current becomes the new result. The flip comes after
 * the pass's scope has closed, once the draw is done.
 */
#include "fxbase/MotionPasses.h"

#include "fxpass/OffscreenPass.h"
#include "fxbase/TemporalRules.h"

void RunMotionPass(const MotionPassInputs& in, const ffglex::FFGLShader& program,
                   const ffglex::FFGLScreenQuad& quad, TargetPair& motionField)
{
    {
        OffscreenPass pass(motionField.Next(), program);
        pass.BindTexture("inputTexture", 0, in.inputTexture);
        // Before the flip, Current is still last frame's motion field, which the pass reads as
        // history.
        pass.BindTexture("prevTex", 1, motionField.Current().GetTextureID());
        program.Set("maxUV", in.maxUV.x, in.maxUV.y);
        program.Set("fieldTexel", in.fieldTexel.x, in.fieldTexel.y);
        program.Set("sens", in.sens);
        program.Set("decay", in.decay);
        program.Set("warm", fx::WarmUniform(in.warm));
        pass.Draw(quad);
    }
    motionField.Flip();
}

void RunRevealPass(const RevealPassInputs& in, const ffglex::FFGLShader& program,
                   const ffglex::FFGLScreenQuad& quad, const TargetPair& stabilised, TargetPair& reveal)
{
    // The target reference is taken once and stays with the member written this frame. After Flip
    // it is reveal.Current().
    const ffglex::FFGLFBO& target = reveal.Next();
    {
        OffscreenPass pass(target, program);
        pass.BindTexture("curTex", 0, stabilised.Current().GetTextureID());
        pass.BindTexture("prevTex", 1, stabilised.Next().GetTextureID());
        pass.BindTexture("histTex", 2, reveal.Current().GetTextureID());
        // The texel comes from the reveal target's own size, since the reveal pair follows the
        // stabilised size rather than the field size.
        const fx::Vec2f texel = fx::Texel({target.GetWidth(), target.GetHeight()});
        program.Set("texel", texel.x, texel.y);
        program.Set("thr", in.thr);
        program.Set("decay", in.decay);
        program.Set("warm", fx::WarmUniform(in.warm));
        pass.Draw(quad);
    }
    reveal.Flip();
}
