#include "fxbase/frame/EffectMemoryTargets.h"

#include <algorithm>

void EffectMemoryTargets::Release()
{
    for (ffglex::FFGLFBO& member : echo)
        member.Release();
    pre.Release();
    state.Release();
}

int EchoMemberCount(const FXConfig& config)
{
    return std::clamp(config.echoCount, 1, fx::kMaxEchoMembers);
}

bool EchoRingUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state)
{
    if (config.echoCount <= 0 || state.echoSize.width <= 0)
        return false;
    for (int member = 0; member < EchoMemberCount(config); ++member)
        if (!targets.echo[size_t(member)].IsReady())
            return false;
    return true;
}

bool PreTargetUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state)
{
    return config.preEnabled && state.preSize.width > 0 && targets.pre.IsReady();
}

bool StatePairUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state)
{
    return config.stateEnabled && state.stateSize.width > 0 && targets.state.IsComplete();
}
