/*
 * Compares the two newest stabilised frames and accumulates the change into the reveal history:
 * one draw into the reveal pair's next member, reading its current one, then a flip.
 */
#include "fxbase/passes/RevealPass.h"

#include "fxbase/frame/TemporalRules.h"
#include "fxpass/Geometry.h"
#include "fxpass/OffscreenPass.h"

namespace fx {

void RunRevealPass(const RevealPassInputs& in, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                   const TargetPair& stabilised, TargetPair& reveal)
{
    const ffglex::FFGLFBO& target = reveal.Next();
    {
        OffscreenPass pass(target, program);
        pass.BindTexture(revealunit::kCurrent, stabilised.Current().GetTextureID());
        // After the stabiliser's flip, its Next() member still holds the frame before this one;
        // here it is only read.
        pass.BindTexture(revealunit::kPrevious, stabilised.Next().GetTextureID());
        pass.BindTexture(revealunit::kHistory, reveal.Current().GetTextureID());
        // Texel of the reveal target, which has the stabilised pair's size.
        const fx::Vec2f texel = fx::Texel({target.GetWidth(), target.GetHeight()});
        program.Set(RevealUniform::Texel, texel.x, texel.y);
        program.Set(RevealUniform::Thr, in.thr);
        program.Set(RevealUniform::Decay, in.decay);
        program.Set(RevealUniform::Warm, fx::WarmUniform(in.warm));
        pass.Draw(quad);
    }
    // Flipped after the scope, so the next frame reads this result as its history.
    reveal.Flip();
}

} // namespace fx
