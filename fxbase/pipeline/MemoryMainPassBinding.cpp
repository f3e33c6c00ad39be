/*
 * For the main pass, the constructor binds up to three groups of effect-memory textures: the echo
 * ring, the state pair's current member and the pre target. It binds a group only when its usable
 * check passes, and it sets that group's uniforms through the locations the main program resolved.
 * Each binding is kept in the `bindings` array, so this object owns them and they all end together
 * with it.
 */
#include "fxbase/pipeline/MemoryMainPassBinding.h"

#include "fxbase/passes/EffectProgramUniforms.h"

namespace fx {

MemoryMainPassBinding::MemoryMainPassBinding(const fx::UniformLocations& program, const FXConfig& config,
                                             const EffectMemoryTargets& targets, const PipelineState& state, double now)
{
    if (EchoRingUsable(config, targets)) {
        const int echoCount = EchoMemberCount(config);
        const fx::EchoSamplers echoes =
            fx::EchoSamplerMembers(echoCount, state.echoWriteIndex, state.echoCaptureTime, now);
        // Every slot up to kMaxEchoMembers gets a texture, not only the first `echoCount`. Each
        // slot's ring index comes from `echoes.member`.
        for (int slot = 0; slot < fx::kMaxEchoMembers; ++slot)
            Bind(mainunit::kEcho0 + GLuint(slot), targets.echo[size_t(echoes.member[size_t(slot)])].GetTextureID());
        program.Set(EffectUniform::EchoAge, echoes.age[0], echoes.age[1], echoes.age[2], echoes.age[3]);
        program.Set(EffectUniform::EchoCount, echoCount);
    } else {
        // An effect that checks the count sees no echoes rather than last frame's count.
        program.Set(EffectUniform::EchoAge, 0.0f, 0.0f, 0.0f, 0.0f);
        program.Set(EffectUniform::EchoCount, 0);
    }

    if (StatePairUsable(config, targets)) {
        Bind(mainunit::kState, targets.state.Current().GetTextureID());
        // The texel is one over each side of the state size. For a 256×128 state this gives
        // (1/256, 1/128).
        const fx::Vec2f texel = fx::Texel(targets.StateSize());
        program.Set(EffectUniform::StateTexel, texel.x, texel.y);
        program.Set(EffectUniform::StateDt, state.stateDt);
    }

    if (PreTargetUsable(config, targets)) {
        Bind(mainunit::kPre, targets.pre.GetTextureID());
        const fx::Vec2f texel = fx::Texel(targets.PreSize());
        program.Set(EffectUniform::PreTexel, texel.x, texel.y);
    }
}

void MemoryMainPassBinding::Bind(GLuint unit, GLuint texture)
{
    // `count` only grows. The array holds kMaxEchoMembers slots plus one each for state and pre,
    // and each group binds at most once per constructor.
    bindings[count++].emplace(unit, texture);
}

} // namespace fx
