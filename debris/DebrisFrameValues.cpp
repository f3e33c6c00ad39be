/*
 * Turns the parameters, frame step and fx size into one frame's uniform values and advances the
 * clocks the framework keeps. StartDebrisFrame is the only function here that changes DebrisClock,
 * so calling it twice for one frame steps both the particle clock and the seed twice.
 */
#include "debris/DebrisFrameValues.h"

#include <cmath>

namespace fx {

float DebrisAspect(int fxWidth, int fxHeight)
{
    // A zero or negative height falls back to the default aspect rather than dividing by it.
    if (fxHeight < 1)
        return kDefaultDebrisAspect;
    return float(fxWidth) / float(fxHeight);
}

float AdvanceParticleClock(float clock, float dt)
{
    // For example, a clock of 4095.99 with dt 0.02 comes back as about 0.01.
    return std::fmod(clock + dt, kParticleClockPeriod);
}

float DebrisSeed(uint32_t frameNumber)
{
    // In double, so that no two frames of a period fold onto the same seed.
    const double step = double(frameNumber % kSeedPeriod) * double(kSeedStep);
    // Frame 2: step = 1.23606, fraction 0.23606, times 61.8 plus 1 gives about 15.59; the result
    // always lies in 1 .. 62.8.
    return float(step - std::floor(step)) * kSeedSpan + 1.0f;
}

DebrisFrameValues StartDebrisFrame(const DebrisParams& params, int autoMaterialRow, float dt, int fxWidth, int fxHeight,
                                   DebrisClock& clock)
{
    DebrisFrameValues v;
    v.aspect = DebrisAspect(fxWidth, fxHeight);
    v.dt = dt;
    clock.particleClock = AdvanceParticleClock(clock.particleClock, dt);
    v.ptime = clock.particleClock;
    // The counter is bumped before the seed is taken, so the first debris frame seeds from frame
    // 1.
    clock.frameCounter += 1u; // unsigned: wraps to 0
    v.seed = DebrisSeed(clock.frameCounter);
    v.materialRow = DebrisMaterialRow(params.material, autoMaterialRow);
    v.material = DebrisMaterialAt(v.materialRow);
    v.amount = params.debris.value_or(0.0f);
    v.inertia = params.inertia.value_or(1.0f);
    // A row whose collide is 0, such as Light, switches collisions off whatever the Collide
    // parameter says.
    v.collide = params.collide.value_or(1.0f) * v.material.collide;
    v.floor = params.ground.value_or(1.0f);
    return v;
}

} // namespace fx
