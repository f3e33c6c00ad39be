/*
 * Advances the guard's one-texel state: draws from its current member and the gain target's chosen
 * mip level into the pair's next member, then flips so the new state becomes current.
 */
#include "fxbase/passes/BackgroundGuardPass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

void RunBackgroundGuardPass(const BackgroundGuardInputs& in, const fx::PassProgram& program,
                            const ffglex::FFGLScreenQuad& quad, TargetPair& guard)
{
    {
        OffscreenPass pass(guard.Next(), program);
        pass.BindTexture(backgroundunit::kGuard, guard.Current().GetTextureID());
        pass.BindTexture(backgroundunit::kGain, in.gain);
        program.Set(BackgroundGuardUniform::GainLevel, in.gainLevel);
        program.Set(BackgroundGuardUniform::Dt, in.dt);
        pass.Draw(quad);
    }
    // The flip comes after the pass's scope has closed.
    guard.Flip();
}

} // namespace fx
