// Pure rules of the effect-memory passes: echo history, pre pass and state pass. Sizes,
// when the echo ring captures and which members it writes, which member each echo sampler
// of the main pass shows, and the state pass's clock. No GL here; the memory passes wire
// the results to targets and uniforms.
#pragma once

#include "fxbase/frame/PipelineRules.h"

#include <array>
#include <optional>

namespace fx {

// ---- Echo history -------------------------------------------------------------------------

inline constexpr int kMaxEchoMembers = 4;             // four targets, four samplers
inline constexpr double kEchoPixelBudget = 2073600.0; // 1920 x 1080
// A pause longer than this refills the ring, so no echo shows a frame from before it.
inline constexpr double kEchoRefillAfter = 1.5;
// `Delay` below this would capture nearly every frame and turn echoes into a copy.
inline constexpr float kMinEchoDelay = 0.02f;

// Host viewport x echo scale, each side at least 8, then the echo pixel budget.
Size EchoSize(int viewportWidth, int viewportHeight, float echoScale);

// The whole ring is filled with the current frame when it was just (re)created, when
// nothing was captured yet, or when host time ran back or paused longer than
// kEchoRefillAfter.
bool EchoNeedsRefill(bool ringRecreated, std::optional<double> lastEchoTime, double now);

// Seconds between captures: `Delay` (raised to kMinEchoDelay) when the effect has it, else
// the configured interval.
float EchoInterval(std::optional<float> delayParam, float configuredInterval);

struct EchoFrame {
    int echoCount = 0;          // configured members, 1..4
    int writeIndex = 0;         // member written next
    bool ringExists = false;    // stored echo size above 0
    bool ringRecreated = false; // (re)created this frame
    std::optional<double> lastEchoTime;
    double now = 0.0;
    float interval = 0.1f;
};

// What one frame of echo history writes: members [firstMember, firstMember + memberCount).
struct EchoCapture {
    bool refill = false;
    int firstMember = 0;
    int memberCount = 0; // 0: no capture this frame
    int nextWriteIndex = 0;

    bool Captures() const { return memberCount > 0; }
};

EchoCapture PlanEchoCapture(const EchoFrame& frame);

// Ring member shown by echo sampler `slot` (0 newest .. 3). Slots beyond the count repeat
// the oldest member.
int EchoMemberForSlot(int echoCount, int writeIndex, int slot);

// Seconds since a capture; 0 when the capture is not in the past (clock ran back, or the
// member was never written).
float EchoAge(double now, double captureTime);

struct EchoSamplers {
    std::array<int, kMaxEchoMembers> member{};
    std::array<float, kMaxEchoMembers> age{};
};

// Members and ages behind `echoTex0`..`echoTex3` and `echoAge`, newest first.
EchoSamplers EchoSamplerMembers(int echoCount, int writeIndex, const std::array<double, kMaxEchoMembers>& captureTime,
                                double now);

// ---- State pass -------------------------------------------------------------------------

inline constexpr double kStatePixelBudget = 2073600.0; // 1920 x 1080
// After a longer pause the state is cleared rather than stepped.
inline constexpr double kStateResetAfter = 1.0;

// Host viewport x state scale, each side at least 8, then the state pixel budget.
Size StateSize(int viewportWidth, int viewportHeight, float stateScale);

struct StateClockStep {
    bool reset = false; // clear both members before the first iteration
    float dt = kDefaultFrameStep;
};

// Reset (dt 1/60) when there is no previous state time, when time ran back or paused longer
// than kStateResetAfter, or when the pair was just created; otherwise dt is the elapsed
// time clamped to 1/240 .. 1/15.
StateClockStep StateClock(std::optional<double> lastStateTime, double now, bool pairFresh);

} // namespace fx
