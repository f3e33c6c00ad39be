// The background learn pass: this frame's matte, from the readings over a box judged with
// this frame's gain, into the alpha of the plate's next member, whose colour is stepped
// towards this frame's (taken whole when the plate is made or captured). The pair flips
// after it.
#pragma once

#include "fxbase/frame/BackgroundRules.h"
#include "fxbase/passes/BackgroundGainPass.h" // backgroundunit
#include "fxpass/TargetPair.h"

namespace fx {

enum class BackgroundLearnUniform {
    InputTexture,
    MaxUV,
    PlateTexture,
    ReadingTexture,
    GainTexture,
    GainLevel,
    PlateSize,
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
    "inputTexture", "maxUV", "plateTexture", "readingTexture", "gainTexture", "gainLevel", "plateSize", "fullStep",
    "slowStep", "dither", "takeFrame", "guardTexture", "relearnFullStep", "relearnSlowStep");
inline constexpr std::array<fx::SamplerUnit, 5> kBackgroundLearnSamplers = {
    fx::Sampler(BackgroundLearnUniform::InputTexture, backgroundunit::kInput),
    fx::Sampler(BackgroundLearnUniform::PlateTexture, backgroundunit::kPlate),
    fx::Sampler(BackgroundLearnUniform::ReadingTexture, backgroundunit::kReading),
    fx::Sampler(BackgroundLearnUniform::GainTexture, backgroundunit::kGain),
    fx::Sampler(BackgroundLearnUniform::GuardTexture, backgroundunit::kGuard)};

struct BackgroundLearnInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    GLuint reading = 0; // this frame's, from the gain pass
    GLuint gain = 0;    // the gain target, its chain regenerated this frame
    int gainLevel = 0;
    fx::Size grid; // the plate's size: the passes draw one fragment per plate texel
    PlateSteps steps;
    PlateSteps relearn; // while the guard's state says so
    GLuint guard = 0;   // the guard's current state
    float dither = 0.0f;
    bool takeFrame = false;
};

void RunBackgroundLearnPass(const BackgroundLearnInputs& in, const fx::PassProgram& program,
                            const ffglex::FFGLScreenQuad& quad, TargetPair& plate);

} // namespace fx
