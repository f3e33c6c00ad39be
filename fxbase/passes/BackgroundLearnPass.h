// The background learn pass: the plate's next member, stepped towards this frame's colour
// (taken whole when the plate is made or captured).
// The pair flips after it.
#pragma once

#include "fxbase/frame/BackgroundRules.h"
#include "fxbase/passes/BackgroundGainPass.h" // backgroundunit
#include "fxpass/TargetPair.h"

namespace fx {

enum class BackgroundLearnUniform {
    InputTexture,
    MaxUV,
    PlateTexture,
    MatteTexture,
    FieldSize,
    FullStep,
    SlowStep,
    Dither,
    TakeFrame,
    GuardTexture,
    RelearnFullStep,
    RelearnSlowStep,
    Count
};
inline constexpr auto kBackgroundLearnUniforms = fx::UniformNames<BackgroundLearnUniform>(
    "inputTexture", "maxUV", "plateTexture", "matteTexture", "fieldSize", "fullStep", "slowStep", "dither", "takeFrame",
    "guardTexture", "relearnFullStep", "relearnSlowStep");
inline constexpr std::array<fx::SamplerUnit, 4> kBackgroundLearnSamplers = {
    fx::Sampler(BackgroundLearnUniform::InputTexture, backgroundunit::kInput),
    fx::Sampler(BackgroundLearnUniform::PlateTexture, backgroundunit::kPlate),
    fx::Sampler(BackgroundLearnUniform::MatteTexture, backgroundunit::kMatte),
    fx::Sampler(BackgroundLearnUniform::GuardTexture, backgroundunit::kGuard)};

struct BackgroundLearnInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    GLuint matte = 0; // this frame's
    fx::Size field;
    PlateSteps steps;
    PlateSteps relearn; // while the guard's state says so
    GLuint guard = 0;   // the guard's current state
    float dither = 0.0f;
    bool takeFrame = false;
};

void RunBackgroundLearnPass(const BackgroundLearnInputs& in, const fx::PassProgram& program,
                            const ffglex::FFGLScreenQuad& quad, TargetPair& plate);

} // namespace fx
