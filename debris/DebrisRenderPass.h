// The debris rendering: the effect's output with every live piece composited behind and in
// front of it, drawn into the host's framebuffer (DebrisRenderPass.glsl).
#pragma once

#include "debris/DebrisFrameValues.h"
#include "debris/DebrisShape.h"
#include "debris/DebrisTargets.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <GL/glew.h>

#include <array>

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class DebrisRenderUniform {
    FxTex,
    AtlasTex,
    S0Tex,
    S1Tex,
    S2Tex,
    S3Tex,
    TileTex,
    Aspect,
    Ptime,
    MLife,
    LastDt,
    MStretch,
    MExpand,
    MTwinkle,
    MAdditive,
    MQuant,
    MFlutA,
    MFlutW,
    Count
};
inline constexpr auto kDebrisRenderUniforms = fx::UniformNames<DebrisRenderUniform>(
    "fxTex", "atlasTex", "s0Tex", "s1Tex", "s2Tex", "s3Tex", "tileTex", "aspect", "ptime", "mLife", "lastDt",
    "mStretch", "mExpand", "mTwinkle", "mAdditive", "mQuant", "mFlutA", "mFlutW");
// Texture units of the pass's samplers, set once after linking.
namespace renderunit {
inline constexpr GLuint kFx = 0;
inline constexpr GLuint kAtlas = 1;
inline constexpr GLuint kState0 = 2;
inline constexpr GLuint kState1 = 3;
inline constexpr GLuint kState2 = 4;
inline constexpr GLuint kState3 = 5;
inline constexpr GLuint kTiles = 6;
} // namespace renderunit
inline constexpr std::array<fx::SamplerUnit, 7> kDebrisRenderSamplers = {
    fx::Sampler(DebrisRenderUniform::FxTex, renderunit::kFx),
    fx::Sampler(DebrisRenderUniform::AtlasTex, renderunit::kAtlas),
    fx::Sampler(DebrisRenderUniform::S0Tex, renderunit::kState0),
    fx::Sampler(DebrisRenderUniform::S1Tex, renderunit::kState1),
    fx::Sampler(DebrisRenderUniform::S2Tex, renderunit::kState2),
    fx::Sampler(DebrisRenderUniform::S3Tex, renderunit::kState3),
    fx::Sampler(DebrisRenderUniform::TileTex, renderunit::kTiles)};

// The pass is built once per piece shape, with the shape as a constant: a pixel then runs
// the code of its material's shape only, not every shape's code with all but one masked
// off. Variant k draws the shape of value k (DebrisShape.h); the last one, pixel blocks,
// also draws every value beyond the list, as the pass's text does.
inline constexpr int kDebrisRenderVariants = kDebrisShapeCount;
int DebrisRenderVariant(int shape);

// The built programs, indexed by variant.
using DebrisRenderPrograms = std::array<const fx::PassProgram*, kDebrisRenderVariants>;

// Draws the current state over targets.Fx() into the bound framebuffer, over `viewport`,
// visiting at each pixel the pieces its tile lists in targets.Tiles() (CullDebris), with
// the program of the material's shape.
void RenderDebris(const DebrisFrameValues& values, const DebrisRenderPrograms& programs,
                  const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets, const GLint viewport[4]);

// How the program of a variant is built (name, vertex stage, fragment text, uniforms): the
// framework compiles it from this, and tests build the same program from it.
const fx::PassProgramText& DebrisRenderProgram(int variant);

} // namespace fx
