// The values one debris frame sends to its passes, computed from the parameters, the frame
// step, the fx target's size and the debris clocks kept by the framework.
#pragma once

#include "debris/DebrisMaterial.h"

#include <cstdint>
#include <optional>

namespace fx {

// Parameter values as read this frame; empty when the effect lacks the parameter.
struct DebrisParams {
    std::optional<float> material; // option value: 0 None, 1 Auto, 2.. the rows
    std::optional<float> debris;   // amount, 0 when missing
    std::optional<float> collide;  // 1 when missing
    std::optional<float> ground;   // 1 when missing
    std::optional<float> inertia;  // 1 when missing
};

// Only debris frames advance these; they live in the framework's per-instance state.
struct DebrisClock {
    float particleClock = 0.0f; // seconds, wraps at kParticleClockPeriod
    uint32_t frameCounter = 0;  // debris frames so far, wrapping at 2^32
};

inline constexpr float kDefaultDebrisAspect = 1.7778f;
inline constexpr float kParticleClockPeriod = 4096.0f;
inline constexpr uint32_t kSeedPeriod = 9973;
inline constexpr float kSeedStep = 0.61803f;
inline constexpr float kSeedSpan = 61.8f;

struct DebrisFrameValues {
    float aspect = kDefaultDebrisAspect; // fx target width / height
    float dt = 0.0f;                     // this frame's step, seconds
    float ptime = 0.0f;                  // particle clock after this frame's step
    float seed = 1.0f;
    float amount = 0.0f;
    float inertia = 1.0f;
    float collide = 1.0f; // `mCollide` as sent: Collide x the row's collide
    float floor = 1.0f;   // `mFloor`: the floor acts above 0.5
    int materialRow = 0;
    DebrisMaterial material = DebrisMaterialAt(0);
};

float DebrisAspect(int fxWidth, int fxHeight);
// (clock + dt) modulo the period.
float AdvanceParticleClock(float clock, float dt);
// Repeats every 9973 debris frames. The golden-ratio step is folded into 1 .. 62.8 so that
// the hashes that take the seed keep their fraction bits: (n mod 9973) x 0.61803 + 1
// grows to about 6000, where float products with the hash constants lose every fraction
// bit and late in the period whole slots stop spawning.
float DebrisSeed(uint32_t frameNumber);

// Advances the clock by one debris frame and returns that frame's values.
DebrisFrameValues StartDebrisFrame(const DebrisParams& params, int autoMaterialRow, float dt, int fxWidth, int fxHeight,
                                   DebrisClock& clock);

} // namespace fx
