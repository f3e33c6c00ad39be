// The body physics pass: optical flow of the performer on the mask field and the inertial
// spring it drives, written into the physics pair (rg velocity, ba spring displacement) and
// the spring pair (rg spring velocity, b/a the tracking signal for the next frame), both
// in one pass.
#pragma once

#include "fxbase/frame/FieldTargets.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class PhysicsUniform { FieldTex, PhysTex, PhysVTex, QuietTex, QuietBlock, FieldTexel, Dt, Warm, Inertia, Count };
inline constexpr auto kPhysicsUniforms = fx::UniformNames<PhysicsUniform>(
    "fieldTex", "physTex", "physVTex", "quietTex", "quietBlock", "fieldTexel", "dt", "warm", "inertia");
// Texture units of the pass's samplers, set once after linking.
namespace physicsunit {
inline constexpr GLuint kField = 0;
inline constexpr GLuint kPhysics = 1;
inline constexpr GLuint kSpring = 2;
inline constexpr GLuint kQuiet = 3;
} // namespace physicsunit
inline constexpr std::array<fx::SamplerUnit, 4> kPhysicsSamplers = {
    fx::Sampler(PhysicsUniform::FieldTex, physicsunit::kField),
    fx::Sampler(PhysicsUniform::PhysTex, physicsunit::kPhysics),
    fx::Sampler(PhysicsUniform::PhysVTex, physicsunit::kSpring),
    fx::Sampler(PhysicsUniform::QuietTex, physicsunit::kQuiet)};

namespace physics {

// `Inertia` when the effect has no such parameter. The spring's own constants live in the
// pass program (PhysicsPass.glsl), the only code that uses them.
inline constexpr float kDefaultInertia = 1.0f;

} // namespace physics

struct PhysicsInputs {
    GLuint maskField = 0;             // the current mask field, after this frame's smoothing
    float dt = fx::kDefaultFrameStep; // this frame's step, updated just before the pass
    float inertia = fx::physics::kDefaultInertia;
};

// The quiet-block pass (`quietProgram`, PhysicsQuietPass) marks where the flow window
// would read only zero signal; then one draw evaluates the window once, where it has to,
// and writes both pairs' next members (through `own`'s framebuffer for that index),
// reading the current ones; then both pairs flip together. The pairs are created together
// (index 0) and only flipped here, so they always hold the same frame.
// `fieldTexel` is one texel of the pairs, whose size the mask field shares; at the field
// width of 480 it is exactly the 1/480 the other passes send.
// The pass runs cold (zero velocity and displacement, signal only) while `warmUp` is above
// 0, and counts it down by one. The pairs and `own` are the ones FieldTargets::Ensure made.
void RunPhysicsPasses(const PhysicsInputs& in, int& warmUp, const fx::PassProgram& program,
                      const fx::PassProgram& quietProgram, const ffglex::FFGLScreenQuad& quad, TargetPair& physics,
                      TargetPair& spring, const PhysicsTargets& own);

inline void RunPhysicsPasses(const PhysicsInputs& in, int& warmUp, const fx::PassProgram& program,
                             const fx::PassProgram& quietProgram, const ffglex::FFGLScreenQuad& quad,
                             FieldTargets& targets)
{
    RunPhysicsPasses(in, warmUp, program, quietProgram, quad, targets.physics, targets.spring, targets.physicsOwn);
}

} // namespace fx
