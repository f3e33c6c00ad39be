// The targets of the effect-memory passes (the echo ring, the pre target and the state
// pair): their owner, which sizes each group, and whether each group is usable this frame.
#pragma once

#include "fxbase/frame/EffectMemoryRules.h"
#include "fxbase/frame/Ensured.h"
#include "fxbase/frame/FXConfig.h"
#include "fxpass/TargetPair.h"

#include "ffgl/ffglex/FFGLFBO.h"

#include <array>

namespace fx {

class EffectMemoryTargets {
public:
    std::array<ffglex::FFGLFBO, fx::kMaxEchoMembers> echo; // members 0 .. count - 1, RGBA8
    ffglex::FFGLFBO pre;                                   // RGBA16F, RGBA32F at a fixed size
    TargetPair state;                                      // RGBA16F

    // Each makes sure of its group at `size`: (re)created when the size differs or a
    // member is missing. A group is made whole or not at all: on failure nothing of it is
    // kept (Missing, size 0) and the next frame tries again.
    [[nodiscard]] Ensured EnsureEcho(fx::Size size, int memberCount);
    // Full floats for effects that keep exact values in the pre result (a fixed size).
    [[nodiscard]] Ensured EnsurePre(fx::Size size, bool fullFloats);
    [[nodiscard]] Ensured EnsureState(fx::Size size);
    void Release();

    // Sizes the groups were made at; 0 x 0 while a group does not exist.
    fx::Size EchoSize() const { return echoSize; }
    fx::Size PreSize() const { return preSize; }
    fx::Size StateSize() const { return stateSize; }

private:
    fx::Size echoSize, preSize, stateSize;
    int echoMembers = 0;
};

// Members of the echo ring in this configuration, 1..4.
int EchoMemberCount(const FXConfig& config);

// Whether each group is usable this frame: configured and made.
bool EchoRingUsable(const FXConfig& config, const EffectMemoryTargets& targets);
bool PreTargetUsable(const FXConfig& config, const EffectMemoryTargets& targets);
bool StatePairUsable(const FXConfig& config, const EffectMemoryTargets& targets);

} // namespace fx
