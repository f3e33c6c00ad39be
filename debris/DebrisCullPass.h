// The debris culling: for each tile of the output, the pieces the rendering pass has to
// visit there (DebrisCullPass.glsl), written into targets.Tiles().
#pragma once

#include "debris/DebrisFrameValues.h"
#include "debris/DebrisTargets.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class DebrisCullUniform {
    S0Tex,
    S1Tex,
    S2Tex,
    S3Tex,
    TileGrid,
    Aspect,
    LastDt,
    MStretch,
    MExpand,
    MFlutA,
    MFlutW,
    MLife,
    MQuant,
    MShape,
    Count
};
inline constexpr auto kDebrisCullUniforms =
    fx::UniformNames<DebrisCullUniform>("s0Tex", "s1Tex", "s2Tex", "s3Tex", "tileGrid", "aspect", "lastDt", "mStretch",
                                        "mExpand", "mFlutA", "mFlutW", "mLife", "mQuant", "mShape");
// Texture units of the pass's samplers, set once after linking.
namespace cullunit {
inline constexpr GLuint kState0 = 0;
inline constexpr GLuint kState1 = 1;
inline constexpr GLuint kState2 = 2;
inline constexpr GLuint kState3 = 3;
} // namespace cullunit
inline constexpr std::array<fx::SamplerUnit, 4> kDebrisCullSamplers = {
    fx::Sampler(DebrisCullUniform::S0Tex, cullunit::kState0), fx::Sampler(DebrisCullUniform::S1Tex, cullunit::kState1),
    fx::Sampler(DebrisCullUniform::S2Tex, cullunit::kState2), fx::Sampler(DebrisCullUniform::S3Tex, cullunit::kState3)};

// The tile lists of the current state copy, for the rendering pass of the same frame.
void CullDebris(const DebrisFrameValues& values, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                const DebrisTargets& targets);

// How the program is built (name, vertex stage, fragment text, uniforms): the framework
// compiles it from this, and tests build the same program from it.
const fx::PassProgramText& DebrisCullProgram();

} // namespace fx
