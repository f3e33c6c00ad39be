// The effect-memory passes: echo capture, pre pass and state passes, and their bindings in
// the main pass. Each pass function does nothing when its feature is not configured, so
// Render can call all three in their stages unconditionally.
//
// The pre and state programs are built from the effect's source; the caller sends them the
// kit's default uniforms and the parameter uniforms before the pass (uniform values stay
// with a program, so once per frame is enough). The pass functions add the framework's
// uniforms, overriding the kit's `resolution`.
#pragma once

#include "fxbase/EffectMemoryRules.h"
#include "fxbase/FXConfig.h"
#include "fxbase/PipelineState.h"
#include "fxpass/TargetPair.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"

#include <array>
#include <optional>

namespace ffglex {
class FFGLScreenQuad;
class FFGLShader;
}

struct EffectMemoryTargets {
    std::array<ffglex::FFGLFBO, fx::kMaxEchoMembers> echo; // members 0 .. echo count - 1, RGBA8
    ffglex::FFGLFBO pre;                                   // RGBA16F, RGBA32F at a fixed size
    TargetPair state;                                      // RGBA16F

    // Created as a whole or not at all, so the first member stands for the group.
    bool EchoRingExists() const { return echo[0].IsReady(); }
    void Release();
};

// What the memory passes take from the frame so far.
struct MemoryFrameInputs {
    double now = 0.0;                          // host time
    int viewportWidth = 0, viewportHeight = 0; // host viewport
    GLuint inputTexture = 0;                   // the stabilised input when it ran
    fx::Vec2f maxUV;
    GLuint maskField = 0;
    fx::Vec2f fieldTexel;
    GLuint motionField = 0; // 0: the motion field is off
    GLuint physField = 0;
    // BarClock::Peek: these passes run before the main pass takes this frame's bar phase.
    float beatClock = 0.0f;
};

// Timing segment "hist". `delay` is the effect's `Delay` parameter, if it has one.
void RunEchoCapture(const MemoryFrameInputs& in, const FXConfig& config, std::optional<float> delay,
                    const ffglex::FFGLShader& echoCopyProgram, const ffglex::FFGLScreenQuad& quad,
                    EffectMemoryTargets& targets, PipelineState& state);

// Timing segment "pre". `scaled` is this frame's scaled output; the pre program's
// `resolution` is its size.
void RunPrePass(const MemoryFrameInputs& in, const FXConfig& config, const fx::ScaledOutput& scaled,
                const ffglex::FFGLShader& preProgram, const ffglex::FFGLScreenQuad& quad,
                EffectMemoryTargets& targets, PipelineState& state);

// Timing segment "state": the configured number of iterations, each reading what the one
// before wrote. Reads this frame's pre result when the pre pass has a target.
void RunStatePasses(const MemoryFrameInputs& in, const FXConfig& config,
                    const ffglex::FFGLShader& stateProgram, const ffglex::FFGLScreenQuad& quad,
                    EffectMemoryTargets& targets, PipelineState& state);

// The memory textures and uniforms of the main pass: echo frames on units 9..12 with
// `echoAge` and `echoCount`, `stateTex` on unit 8 with `stateTexel` and `stateDt`, `preTex`
// on unit 4 with `preTexel`. Only groups that exist are bound; without an echo ring
// `echoCount` is 0. The textures are unbound at the end of the scope.
class MemoryMainPassBinding {
public:
    MemoryMainPassBinding(const ffglex::FFGLShader& mainProgram, const FXConfig& config,
                          const EffectMemoryTargets& targets, const PipelineState& state, double now);
    MemoryMainPassBinding(const MemoryMainPassBinding&) = delete;
    MemoryMainPassBinding& operator=(const MemoryMainPassBinding&) = delete;

private:
    void Bind(GLuint unit, GLuint texture);

    std::array<std::optional<ffglex::ScopedTextureUnitBinding>, fx::kMaxEchoMembers + 2> bindings;
    size_t count = 0;
};

// Whether each group is usable this frame: configured, stored size above 0, targets there.
bool EchoRingUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state);
bool PreTargetUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state);
bool StatePairUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state);
