// The background learn pass: the plate's next member, stepped towards this frame's colour
// divided by the gain (or this frame's colour itself when the plate is made or captured).
// The pair flips after it.
#pragma once

#include "fxbase/frame/BackgroundRules.h"
#include "fxbase/passes/BackgroundGainPass.h"
#include "fxpass/TargetPair.h"

namespace fx {

enum class BackgroundLearnUniform {
    InputTexture,
    MaxUV,
    PlateTexture,
    MatteTexture,
    GainTexture,
    GainLevel,
    FieldSize,
    FullStep,
    SlowStep,
    Dither,
    TakeFrame,
    Count
};
inline constexpr auto kBackgroundLearnUniforms =
    fx::UniformNames<BackgroundLearnUniform>("inputTexture", "maxUV", "plateTexture", "matteTexture", "gainTexture",
                                             "gainLevel", "fieldSize", "fullStep", "slowStep", "dither", "takeFrame");

struct BackgroundLearnInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    GLuint matte = 0; // this frame's
    GLuint gain = 0;
    int gainLevel = 0;
    fx::Size field;
    PlateSteps steps;
    float dither = 0.0f;
    bool takeFrame = false;
};

void RunBackgroundLearnPass(const BackgroundLearnInputs& in, const fx::PassProgram& program,
                            const ffglex::FFGLScreenQuad& quad, TargetPair& plate);

} // namespace fx
