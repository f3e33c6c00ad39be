/*
 * Creates, keeps and releases the echo ring, the pre target and the state pair, and says whether
 * each is usable under a configuration. Each Ensure method returns Kept when the recorded size
 * (and member count) matches and the target is ready. Otherwise it clears its record, recreates
 * the targets, and records the size only on success, so a zero size marks a group that the next
 * frame tries again. The usable checks combine the configuration switch, that recorded size, and
 * the readiness of the targets.
 */
#include "fxbase/frame/EffectMemoryTargets.h"

#include <algorithm>

namespace fx {

Ensured EffectMemoryTargets::EnsureEcho(fx::Size size, int memberCount)
{
    // Readiness is checked on member 0 only; the matching count and size cover the rest, since a
    // failed build releases every member.
    if (size == echoSize && memberCount == echoMembers && echo[0].IsReady())
        return Ensured::Kept;
    // The record is cleared first, so any failure below leaves the group at 0 x 0 and the next
    // call rebuilds it.
    echoSize = fx::Size{};
    echoMembers = 0;
    for (ffglex::FFGLFBO& member : echo)
        member.Release();
    for (int member = 0; member < memberCount; ++member) {
        if (!echo[size_t(member)].Initialise(size.width, size.height, GL_RGBA8)) {
            // All four members are released, including those already made in this call.
            for (ffglex::FFGLFBO& made : echo) // never a half-made ring
                made.Release();
            return Ensured::Missing;
        }
    }
    echoSize = size;
    echoMembers = memberCount;
    return Ensured::Made;
}

Ensured EffectMemoryTargets::EnsurePre(fx::Size size, bool fullFloats)
{
    if (size == preSize && pre.IsReady())
        return Ensured::Kept;
    preSize = fx::Size{};
    // RGBA32F only when full floats are asked for; otherwise RGBA16F.
    if (!pre.Initialise(size.width, size.height, fullFloats ? GL_RGBA32F : GL_RGBA16F))
        return Ensured::Missing;
    preSize = size;
    return Ensured::Made;
}

Ensured EffectMemoryTargets::EnsureState(fx::Size size)
{
    if (size == stateSize && state.IsComplete())
        return Ensured::Kept;
    stateSize = fx::Size{};
    if (!state.Create(size.width, size.height, GL_RGBA16F))
        return Ensured::Missing;
    stateSize = size;
    return Ensured::Made;
}

void EffectMemoryTargets::Release()
{
    for (ffglex::FFGLFBO& member : echo)
        member.Release();
    pre.Release();
    state.Release();
    echoSize = preSize = stateSize = fx::Size{};
    echoMembers = 0;
}

int EchoMemberCount(const FXConfig& config)
{
    return std::clamp(config.echoCount, 1, fx::kMaxEchoMembers);
}

bool EchoRingUsable(const FXConfig& config, const EffectMemoryTargets& targets)
{
    // A count of 0 disables the ring even if targets from an earlier configuration still exist.
    if (config.echoCount <= 0 || targets.EchoSize().width <= 0)
        return false;
    // Only the configured members are checked; members beyond the count are ignored.
    for (int member = 0; member < EchoMemberCount(config); ++member)
        if (!targets.echo[size_t(member)].IsReady())
            return false;
    return true;
}

bool PreTargetUsable(const FXConfig& config, const EffectMemoryTargets& targets)
{
    return config.preEnabled && targets.PreSize().width > 0 && targets.pre.IsReady();
}

bool StatePairUsable(const FXConfig& config, const EffectMemoryTargets& targets)
{
    return config.stateEnabled && targets.StateSize().width > 0 && targets.state.IsComplete();
}

} // namespace fx
