// The atlas capture: every piece born this frame gets a copy of the effect's output around
// its spawn point in its tile of the atlas (AtlasCapturePass.glsl).
#pragma once

#include "debris/DebrisFrameValues.h"
#include "debris/DebrisTargets.h"
#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class AtlasCaptureUniform { FxTex, PrevAtlas, S0Tex, S2Tex, Aspect, Count };
inline constexpr auto kAtlasCaptureUniforms =
    fx::UniformNames<AtlasCaptureUniform>("fxTex", "prevAtlas", "s0Tex", "s2Tex", "aspect");
// Texture units of the pass's samplers, set once after linking.
namespace atlasunit {
inline constexpr GLuint kFx = 0;
inline constexpr GLuint kPreviousAtlas = 1;
inline constexpr GLuint kState0 = 2;
inline constexpr GLuint kState2 = 3;
} // namespace atlasunit
inline constexpr std::array<fx::SamplerUnit, 4> kAtlasCaptureSamplers = {
    fx::Sampler(AtlasCaptureUniform::FxTex, atlasunit::kFx),
    fx::Sampler(AtlasCaptureUniform::PrevAtlas, atlasunit::kPreviousAtlas),
    fx::Sampler(AtlasCaptureUniform::S0Tex, atlasunit::kState0),
    fx::Sampler(AtlasCaptureUniform::S2Tex, atlasunit::kState2)};

// The next atlas copy from the current one and the next state copies.
void RunAtlasCapture(const DebrisFrameValues& values, const fx::PassProgram& program,
                     const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets);

// How the program is built (name, vertex stage, fragment text, uniforms): the framework
// compiles it from this, and tests build the same program from it.
const fx::PassProgramText& AtlasCaptureProgram();

} // namespace fx
