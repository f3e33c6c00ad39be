#include "fxbase/passes/StatePass.h"

#include "fxbase/passes/EffectProgramUniforms.h"
#include "fxpass/OffscreenPass.h"

#include <algorithm>

namespace fx {

// Runs the effect's state program over the state pair: unchanging uniforms are sent once, then
// each iteration draws into Next() from Current() and flips.
void RunStatePasses(const MemoryFrameInputs& in, const StatePassInputs& state, const fx::PassProgram& stateProgram,
                    const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets)
{
    // Clearing precedes every draw, so the first iteration after a reset reads transparent state.
    if (state.clear)
        targets.state.ClearToTransparent();

    // Uniforms that are the same for every iteration.
    stateProgram.Set(EffectUniform::Resolution, float(in.viewportWidth), float(in.viewportHeight));
    const fx::Vec2f stateTexel = fx::Texel(targets.StateSize());
    stateProgram.Set(EffectUniform::StateTexel, stateTexel.x, stateTexel.y);
    stateProgram.Set(EffectUniform::StateDt, state.stateDt);
    if (state.withPre) {
        const fx::Vec2f preTexel = fx::Texel(targets.PreSize());
        stateProgram.Set(EffectUniform::PreTexel, preTexel.x, preTexel.y);
    }

    // A count of 0 or less still runs once; for example, 3 runs iterations 0, 1 and 2, told apart
    // by stateIter.
    const int iterations = std::max(1, state.iterations);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        {
            OffscreenPass pass(targets.state.Next(), stateProgram);
            BindFrameInputs(pass, stateProgram, in);
            pass.BindTexture(mainunit::kState, targets.state.Current().GetTextureID());
            if (state.withPre)
                pass.BindTexture(mainunit::kPre, targets.pre.GetTextureID());
            stateProgram.Set(EffectUniform::StateIter, iteration);
            pass.Draw(quad);
        }
        // After this flip, the next iteration's Current() is this iteration's output.
        targets.state.Flip();
    }
}

} // namespace fx
