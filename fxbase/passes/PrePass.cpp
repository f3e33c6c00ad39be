#include "fxbase/passes/PrePass.h"

#include "fxbase/passes/EffectProgramUniforms.h"
#include "fxpass/OffscreenPass.h"

void RunPrePass(const MemoryFrameInputs& in, const FXConfig& config, const fx::ScaledOutput& scaled,
                const fx::PassProgram& preProgram, const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets,
                PipelineState& state)
{
    if (!config.preEnabled)
        return;
    // A fixed size is for effects that keep exact values in the pre result: full floats.
    const bool fixedSize = config.preFixedWidth > 0;
    const fx::Size size = fx::PreTargetSize(scaled, config.preScale, config.prePixelBudget,
                                            {config.preFixedWidth, config.preFixedHeight});
    if (size != state.preSize || !targets.pre.IsReady()) {
        state.preSize = fx::Size{};
        if (targets.pre.Initialise(size.width, size.height, fixedSize ? GL_RGBA32F : GL_RGBA16F))
            state.preSize = size;
    }
    if (!PreTargetUsable(config, targets, state))
        return;

    OffscreenPass pass(targets.pre, preProgram);
    BindFrameInputs(pass, preProgram, in);
    PointUnfedSamplers(preProgram);
    preProgram.Set(EffectUniform::StateTex, int(mainunit::kState));
    preProgram.Set(EffectUniform::PreTex, int(mainunit::kPre));
    preProgram.Set(EffectUniform::Resolution, float(scaled.size.width), float(scaled.size.height));
    const fx::Vec2f texel = fx::Texel(state.preSize);
    preProgram.Set(EffectUniform::PreTexel, texel.x, texel.y);
    pass.Draw(quad);
}
