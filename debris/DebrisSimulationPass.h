// The debris simulation: four stages of one program advance all pieces by one frame, each
// writing one of the four state textures (DebrisSimulationPass.glsl).
#pragma once

#include "debris/DebrisFrameValues.h"
#include "debris/DebrisTargets.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <GL/glew.h>

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class DebrisSimulationUniform {
    FxTex,
    S0Tex,
    S1Tex,
    S2Tex,
    S3Tex,
    PhysTex,
    FieldTex,
    MotionTex,
    UseMotion,
    Dt,
    Amount,
    Inertia,
    Seed,
    Stage,
    Aspect,
    MG,
    MTau,
    MInherit,
    MPop,
    MSpin,
    MLife,
    MSizeMin,
    MSizeMax,
    MSpawn,
    MDrip,
    MTurb,
    MSizeBy,
    MRest,
    MFric,
    MCollide,
    MFloor,
    Count
};
inline constexpr auto kDebrisSimulationUniforms = fx::UniformNames<DebrisSimulationUniform>(
    "fxTex", "s0Tex", "s1Tex", "s2Tex", "s3Tex", "physTex", "fieldTex", "motionTex", "useMotion", "dt", "amount",
    "inertia", "seed", "stage", "aspect", "mG", "mTau", "mInherit", "mPop", "mSpin", "mLife", "mSizeMin", "mSizeMax",
    "mSpawn", "mDrip", "mTurb", "mSizeBy", "mRest", "mFric", "mCollide", "mFloor");
// Texture units of the pass's samplers, set once after linking.
namespace simulationunit {
inline constexpr GLuint kFx = 0;
inline constexpr GLuint kState0 = 1;
inline constexpr GLuint kState1 = 2;
inline constexpr GLuint kState2 = 3;
inline constexpr GLuint kPhysics = 4;
inline constexpr GLuint kField = 5;
inline constexpr GLuint kMotion = 6;
inline constexpr GLuint kState3 = 7;
} // namespace simulationunit
inline constexpr std::array<fx::SamplerUnit, 8> kDebrisSimulationSamplers = {
    fx::Sampler(DebrisSimulationUniform::FxTex, simulationunit::kFx),
    fx::Sampler(DebrisSimulationUniform::S0Tex, simulationunit::kState0),
    fx::Sampler(DebrisSimulationUniform::S1Tex, simulationunit::kState1),
    fx::Sampler(DebrisSimulationUniform::S2Tex, simulationunit::kState2),
    fx::Sampler(DebrisSimulationUniform::PhysTex, simulationunit::kPhysics),
    fx::Sampler(DebrisSimulationUniform::FieldTex, simulationunit::kField),
    fx::Sampler(DebrisSimulationUniform::MotionTex, simulationunit::kMotion),
    fx::Sampler(DebrisSimulationUniform::S3Tex, simulationunit::kState3)};

// The framework's analysis fields of this frame.
struct DebrisFieldInputs {
    GLuint maskField = 0;    // current mask field
    GLuint physicsField = 0; // current physics field
    GLuint motionField = 0;  // current motion field; 0 when the effect has no motion detection
};

// Stages 0..3: the next copy of s0..s3 from the current copies.
void RunDebrisSimulation(const DebrisFrameValues& values, const DebrisFieldInputs& fields,
                         const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                         const DebrisTargets& targets);

// How the program is built (name, vertex stage, fragment text, uniforms): the framework
// compiles it from this, and tests build the same program from it.
const fx::PassProgramText& DebrisSimulationProgram();

} // namespace fx
