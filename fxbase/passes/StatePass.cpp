#include "fxbase/passes/StatePass.h"

#include "fxbase/passes/EffectProgramUniforms.h"
#include "fxpass/OffscreenPass.h"

#include <algorithm>

void RunStatePasses(const MemoryFrameInputs& in, const FXConfig& config, const fx::PassProgram& stateProgram,
                    const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets, PipelineState& state)
{
    if (!config.stateEnabled)
        return;
    const fx::Size size = fx::StateSize(in.viewportWidth, in.viewportHeight, config.stateScale);
    bool fresh = false;
    if (size != state.stateSize || !targets.state.IsComplete()) {
        state.stateSize = fx::Size{};
        if (targets.state.Create(size.width, size.height, GL_RGBA16F)) {
            state.stateSize = size;
            fresh = true;
        }
    }

    // The clock runs whether or not the pair exists, so a pair that comes back later starts
    // from a reset.
    const fx::StateClockStep clock = fx::StateClock(fx::StoredTime(state.lastStateTime), in.now, fresh);
    state.stateDt = clock.dt;
    state.lastStateTime = in.now;
    if (!StatePairUsable(config, targets, state))
        return;
    if (clock.reset)
        targets.state.ClearToTransparent();

    // Uniforms that are the same for every iteration.
    stateProgram.Set(EffectUniform::Resolution, float(in.viewportWidth), float(in.viewportHeight));
    const fx::Vec2f stateTexel = fx::Texel(state.stateSize);
    stateProgram.Set(EffectUniform::StateTexel, stateTexel.x, stateTexel.y);
    stateProgram.Set(EffectUniform::StateDt, state.stateDt);
    PointUnfedSamplers(stateProgram);
    const bool withPre = PreTargetUsable(config, targets, state);
    if (withPre) {
        const fx::Vec2f preTexel = fx::Texel(state.preSize);
        stateProgram.Set(EffectUniform::PreTexel, preTexel.x, preTexel.y);
    }

    const int iterations = std::max(1, config.stateIterations);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        {
            OffscreenPass pass(targets.state.Next(), stateProgram);
            BindFrameInputs(pass, stateProgram, in);
            pass.BindTexture(EffectUniform::StateTex, mainunit::kState, targets.state.Current().GetTextureID());
            if (withPre)
                pass.BindTexture(EffectUniform::PreTex, mainunit::kPre, targets.pre.GetTextureID());
            else
                stateProgram.Set(EffectUniform::PreTex, int(mainunit::kPre));
            stateProgram.Set(EffectUniform::StateIter, iteration);
            pass.Draw(quad);
        }
        targets.state.Flip();
    }
}
