/*
 * Computes, without GL, the sizes of the echo ring and the state pair, what the echo ring captures
 * each frame, which member each echo sampler shows, and the state pass's time step. Both sizes go
 * through ScaledSide and then FitPixelBudget. PlanEchoCapture uses EchoNeedsRefill to choose
 * between a whole-ring refill and a single-member write. EchoSamplerMembers maps sampler slots
 * back from the write index through EchoMemberForSlot. Callers keep the write index, the last
 * capture time and the per-member capture times between frames and pass them back in.
 */
#include "fxbase/frame/EffectMemoryRules.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {

// Larger sides only matter until the pixel budget shrinks them; the cap keeps the rounding
// below in the int range whatever scale an effect passes.
constexpr float kMaxScaledSide = 65536.0f;

// max(8, lroundf(side x scale)); a non-finite or tiny product gives the minimum.
int ScaledSide(int side, float scale)
{
    const float value = static_cast<float>(side) * scale;
    // The negated comparison sends NaN, as well as products below kMinBudgetSide, to the minimum;
    // side 10 at scale 0.5 gives 5, which is raised to the minimum.
    if (!(value >= static_cast<float>(kMinBudgetSide)))
        return kMinBudgetSide;
    // Capping before rounding keeps lroundf's result inside int; 1920 at scale 0.5 rounds to 960.
    return std::max(kMinBudgetSide, static_cast<int>(std::lroundf(std::min(value, kMaxScaledSide))));
}

Size ScaledMemorySize(int viewportWidth, int viewportHeight, float scale, double budget)
{
    // Each side is scaled on its own, and then both shrink together if their product exceeds the
    // budget.
    return FitPixelBudget(ScaledSide(viewportWidth, scale), ScaledSide(viewportHeight, scale), budget);
}

int ClampedEchoCount(int echoCount)
{
    // Keeps the count within 1..kMaxEchoMembers, so the modulo below never divides by zero and
    // indices stay inside the four targets.
    return std::clamp(echoCount, 1, kMaxEchoMembers);
}

// Non-negative remainder, whatever the sign of `value`.
int Wrap(int value, int count)
{
    // C++ % keeps the sign of `value`, so -1 % 4 is -1, and adding count turns it into 3.
    const int r = value % count;
    return r < 0 ? r + count : r;
}

} // namespace

// ---- Echo history -------------------------------------------------------------------------

Size EchoSize(int viewportWidth, int viewportHeight, float echoScale)
{
    return ScaledMemorySize(viewportWidth, viewportHeight, echoScale, kEchoPixelBudget);
}

bool EchoNeedsRefill(bool ringRecreated, std::optional<double> lastEchoTime, double now)
{
    // A new ring or a missing capture time gives nothing to measure from, so the whole ring is
    // filled.
    if (ringRecreated || !lastEchoTime)
        return true;
    const double elapsed = now - *lastEchoTime;
    // Written so that a NaN step refills as well.
    return !(elapsed >= 0.0 && elapsed <= kEchoRefillAfter);
}

float EchoInterval(std::optional<float> delayParam, float configuredInterval)
{
    if (!delayParam)
        return configuredInterval;
    // The comparison is false for NaN, so a NaN delay also takes the minimum.
    return *delayParam >= kMinEchoDelay ? *delayParam : kMinEchoDelay; // NaN too
}

EchoCapture PlanEchoCapture(const EchoFrame& frame)
{
    const int n = ClampedEchoCount(frame.echoCount);
    // A stored index from a larger count is brought back into range; index 3 with the count now 2
    // becomes 1.
    const int writeIndex = Wrap(frame.writeIndex, n);
    EchoCapture capture;
    capture.refill = EchoNeedsRefill(frame.ringRecreated, frame.lastEchoTime, frame.now);
    capture.nextWriteIndex = writeIndex;
    // Without a ring nothing is written: memberCount stays 0, while refill and the wrapped index
    // are still reported.
    if (!frame.ringExists)
        return capture;
    if (capture.refill) {
        // A refill writes all n members with the current frame and restarts the ring, so the next
        // single capture overwrites member 0.
        capture.firstMember = 0;
        capture.memberCount = n;
        capture.nextWriteIndex = 0;
        return capture;
    }
    // Dereferencing is valid here because EchoNeedsRefill returns true whenever lastEchoTime is
    // empty, and that case returned above.
    const double elapsed = frame.now - *frame.lastEchoTime; // refill covers "no time yet"
    // With interval 0.1, elapsed 0.12 writes member writeIndex, while elapsed 0.05 writes nothing
    // and keeps the index.
    if (elapsed >= static_cast<double>(frame.interval)) {
        capture.firstMember = writeIndex;
        capture.memberCount = 1;
        // writeIndex is already in [0, n), so plain % suffices; with n = 4, index 3 advances to 0.
        capture.nextWriteIndex = (writeIndex + 1) % n;
    }
    return capture;
}

int EchoMemberForSlot(int echoCount, int writeIndex, int slot)
{
    const int n = ClampedEchoCount(echoCount);
    // The slot is clamped to 0..3 and then to n - 1, so slots past the count repeat the oldest
    // member; with n = 2, slot 3 maps to 1.
    const int newestFirst = std::min(std::clamp(slot, 0, kMaxEchoMembers - 1), n - 1);
    // The member before the write index is the newest capture.
    return Wrap(Wrap(writeIndex, n) - newestFirst - 1, n);
}

float EchoAge(double now, double captureTime)
{
    const double age = now - captureTime;
    // A negative or NaN difference fails the comparison and gives 0.
    return age > 0.0 ? static_cast<float>(age) : 0.0f;
}

EchoSamplers EchoSamplerMembers(int echoCount, int writeIndex, const std::array<double, kMaxEchoMembers>& captureTime,
                                double now)
{
    EchoSamplers samplers;
    // All four slots are filled whatever the echo count, so every sampler gets a member and an
    // age.
    for (int slot = 0; slot < kMaxEchoMembers; ++slot) {
        const int member = EchoMemberForSlot(echoCount, writeIndex, slot);
        samplers.member[size_t(slot)] = member;
        // Capture times are indexed by ring member, not by sampler slot.
        samplers.age[size_t(slot)] = EchoAge(now, captureTime[size_t(member)]);
    }
    return samplers;
}

// ---- State pass -------------------------------------------------------------------------

Size StateSize(int viewportWidth, int viewportHeight, float stateScale)
{
    return ScaledMemorySize(viewportWidth, viewportHeight, stateScale, kStatePixelBudget);
}

StateClockStep StateClock(std::optional<double> lastStateTime, double now, bool pairFresh)
{
    StateClockStep step;
    // A reset returns the default dt unchanged.
    if (pairFresh || !lastStateTime) {
        step.reset = true;
        return step;
    }
    const double elapsed = now - *lastStateTime;
    // Elapsed 0.5 s lies within kStateResetAfter and steps; elapsed 2 s, a negative step or NaN
    // resets.
    if (!(elapsed >= 0.0 && elapsed <= kStateResetAfter)) { // NaN resets too
        step.reset = true;
        return step;
    }
    // Elapsed 0.5 s clamps to kMaxFrameStep, 0.001 s to kMinFrameStep, and 0.03 s passes through
    // unchanged.
    step.dt = elapsed < kMinFrameStepSeconds   ? kMinFrameStep
              : elapsed > kMaxFrameStepSeconds ? kMaxFrameStep
                                               : static_cast<float>(elapsed);
    return step;
}

} // namespace fx
