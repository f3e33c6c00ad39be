// The reveal pass: luma and alpha change between the two newest stabilised frames, at their
// size, into the reveal pair. It runs one pass into the other member of its pair and flips
// it; the warm-up counter stays with the caller (fx::AdvanceStabilisation gives `warm`).
#pragma once

#include "fxpass/PassProgram.h"
#include "fxpass/TargetPair.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class RevealUniform { CurTex, PrevTex, HistTex, Texel, Thr, Decay, Warm, Count };
inline constexpr auto kRevealUniforms =
    fx::UniformNames<RevealUniform>("curTex", "prevTex", "histTex", "texel", "thr", "decay", "warm");
// Texture units of the pass's samplers, set once after linking.
namespace revealunit {
inline constexpr GLuint kCurrent = 0;
inline constexpr GLuint kPrevious = 1;
inline constexpr GLuint kHistory = 2;
} // namespace revealunit
inline constexpr std::array<fx::SamplerUnit, 3> kRevealSamplers = {
    fx::Sampler(RevealUniform::CurTex, revealunit::kCurrent),
    fx::Sampler(RevealUniform::PrevTex, revealunit::kPrevious),
    fx::Sampler(RevealUniform::HistTex, revealunit::kHistory)};

struct RevealPassInputs {
    float thr = 0.074f; // fx::RevealThreshold
    float decay = 0.0f; // fx::RevealDecay
    bool warm = false;
};

// Compares `stabilised.Current()` (this frame, the stabiliser has just run) with the other
// member (the frame before). The reveal pair has the stabilised pair's size. Afterwards
// `reveal.Current()` is this frame's reveal field.
void RunRevealPass(const RevealPassInputs& in, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                   const TargetPair& stabilised, TargetPair& reveal);

} // namespace fx
