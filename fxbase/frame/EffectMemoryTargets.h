// The targets of the effect-memory passes (the echo ring, the pre target and the state
// pair) and whether each group is usable this frame.
#pragma once

#include "fxbase/frame/FXConfig.h"
#include "fxbase/frame/EffectMemoryRules.h"
#include "fxbase/frame/PipelineState.h"
#include "fxpass/TargetPair.h"

#include "ffgl/ffglex/FFGLFBO.h"

#include <array>

struct EffectMemoryTargets {
    std::array<ffglex::FFGLFBO, fx::kMaxEchoMembers> echo; // members 0 .. echo count - 1, RGBA8
    ffglex::FFGLFBO pre;                                   // RGBA16F, RGBA32F at a fixed size
    TargetPair state;                                      // RGBA16F

    // Created as a whole or not at all, so the first member stands for the group.
    bool EchoRingExists() const { return echo[0].IsReady(); }
    void Release();
};

// Members of the echo ring in this configuration, 1..4.
int EchoMemberCount(const FXConfig& config);

// Whether each group is usable this frame: configured, stored size above 0, targets there.
bool EchoRingUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state);
bool PreTargetUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state);
bool StatePairUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state);
