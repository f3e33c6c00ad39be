/*
 * Runs the passes that feed an effect's memory before its main pass and then binds their results
 * for it. The passes are an echo ring of input copies captured on a planned schedule, a pre pass
 * drawn at its own size, and a ping-pong state pair run for a set number of iterations. Each Run
 * function rebuilds its targets when the wanted size changes or the target is not ready. It
 * records the size in PipelineState only when creation succeeds, so after a failure the Usable
 * checks shared by the passes and by MemoryMainPassBinding see width 0 and skip. RunStatePasses
 * reads whatever the pre target holds when it runs.
 */
#include "fxbase/EffectMemoryPasses.h"

#include "fxbase/MainPassBinding.h"
#include "fxpass/OffscreenPass.h"

#include <algorithm>

namespace {

// Indexed by slot. Both the main program and the memory programs point each name at unit kEcho0
// plus its slot.
constexpr const char* kEchoSamplers[fx::kMaxEchoMembers] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};

int EchoCount(const FXConfig& config)
{
    // Clamps into 1..kMaxEchoMembers, so 9 becomes kMaxEchoMembers. Callers rule out zero or
    // negative counts before calling it, because the clamp would turn them into 1.
    return std::clamp(config.echoCount, 1, fx::kMaxEchoMembers);
}

// The pre and state programs see the same framework inputs as the main pass, on the same
// units, so effect code reads them alike in all three.
void BindFrameInputs(OffscreenPass& pass, const ffglex::FFGLShader& program, const MemoryFrameInputs& in)
{
    pass.BindTexture("inputTexture", mainunit::kInput, in.inputTexture);
    program.Set("maxUV", in.maxUV.x, in.maxUV.y);
    pass.BindTexture("maskField", mainunit::kMaskField, in.maskField);
    program.Set("fieldTexel", in.fieldTexel.x, in.fieldTexel.y);
    program.Set("beatClock", in.beatClock);
    // With no motion field, the sampler still gets its own unit instead of the default unit 0,
    // where the input is bound.
    if (in.motionField != 0)
        pass.BindTexture("motionField", mainunit::kMotionField, in.motionField);
    else
        program.Set("motionField", int(mainunit::kMotionField));
    pass.BindTexture("physField", mainunit::kPhysField, in.physField);
}

// Samplers these passes do not feed point at units of their own rather than at the input's
// unit 0, as in the main pass.
void PointUnfedSamplers(const ffglex::FFGLShader& program)
{
    program.Set("revealField", int(mainunit::kRevealField));
    for (int slot = 0; slot < fx::kMaxEchoMembers; ++slot)
        program.Set(kEchoSamplers[slot], int(mainunit::kEcho0) + slot);
}

} // namespace

void EffectMemoryTargets::Release()
{
    // Releases every member, not just the configured count, because an earlier ring may have been
    // larger.
    for (ffglex::FFGLFBO& member : echo)
        member.Release();
    pre.Release();
    state.Release();
}

bool EchoRingUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state)
{
    // An echoSize width of 0 marks a ring that was never made or failed to build. Only the first
    // EchoCount members need to be ready.
    if (config.echoCount <= 0 || state.echoSize.width <= 0)
        return false;
    for (int member = 0; member < EchoCount(config); ++member)
        if (!targets.echo[size_t(member)].IsReady())
            return false;
    return true;
}

bool PreTargetUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state)
{
    return config.preEnabled && state.preSize.width > 0 && targets.pre.IsReady();
}

bool StatePairUsable(const FXConfig& config, const EffectMemoryTargets& targets, const PipelineState& state)
{
    return config.stateEnabled && state.stateSize.width > 0 && targets.state.IsComplete();
}

// ---- Echo capture -------------------------------------------------------------------------

void RunEchoCapture(const MemoryFrameInputs& in, const FXConfig& config, std::optional<float> delay,
                    const ffglex::FFGLShader& echoCopyProgram, const ffglex::FFGLScreenQuad& quad,
                    EffectMemoryTargets& targets, PipelineState& state)
{
    if (config.echoCount <= 0)
        return;
    const int count = EchoCount(config);

    const fx::Size size = fx::EchoSize(in.viewportWidth, in.viewportHeight, config.echoScale);
    bool recreated = false;
    // recreated tells the planner that the ring's contents were lost this frame.
    if (size != state.echoSize || !targets.EchoRingExists()) {
        recreated = true;
        // The size is cleared first, so a failed creation leaves the ring unusable for
        // EchoRingUsable and for the planner's ringExists.
        state.echoSize = fx::Size{};
        for (ffglex::FFGLFBO& member : targets.echo)
            member.Release();
        bool created = true;
        // Stops at the first member that fails to initialise.
        for (int member = 0; member < count && created; ++member)
            created = targets.echo[size_t(member)].Initialise(size.width, size.height, GL_RGBA8);
        if (created)
            state.echoSize = size;
        else
            for (ffglex::FFGLFBO& member : targets.echo) // never a half-made ring
                member.Release();
    }

    fx::EchoFrame frame;
    frame.echoCount = count;
    frame.writeIndex = state.echoWriteIndex;
    frame.ringExists = state.echoSize.width > 0;
    frame.ringRecreated = recreated;
    frame.lastEchoTime = fx::StoredTime(state.lastEchoTime);
    frame.now = in.now;
    frame.interval = fx::EchoInterval(delay, config.echoInterval);
    const fx::EchoCapture capture = fx::PlanEchoCapture(frame);
    if (!capture.Captures())
        return;

    // Writes members firstMember through firstMember+memberCount-1; for example, firstMember 2 and
    // memberCount 2 write members 2 and 3. Each capture time stamped here later gives that
    // member's age in EchoSamplerMembers.
    for (int member = capture.firstMember; member < capture.firstMember + capture.memberCount; ++member) {
        OffscreenPass pass(targets.echo[size_t(member)], echoCopyProgram);
        pass.BindTexture("inputTexture", 0, in.inputTexture);
        echoCopyProgram.Set("maxUV", in.maxUV.x, in.maxUV.y);
        pass.Draw(quad);
        state.echoCaptureTime[size_t(member)] = in.now;
    }
    // The write index and the last capture time move only when a capture happened, because the
    // early return above skips them.
    state.echoWriteIndex = capture.nextWriteIndex;
    state.lastEchoTime = in.now;
}

// ---- Pre pass -----------------------------------------------------------------------------

void RunPrePass(const MemoryFrameInputs& in, const FXConfig& config, const fx::ScaledOutput& scaled,
                const ffglex::FFGLShader& preProgram, const ffglex::FFGLScreenQuad& quad,
                EffectMemoryTargets& targets, PipelineState& state)
{
    if (!config.preEnabled)
        return;
    // A fixed size is for effects that keep exact values in the pre result: full floats.
    const bool fixedSize = config.preFixedWidth > 0;
    const fx::Size size = fx::PreTargetSize(scaled, config.preScale, config.prePixelBudget,
                                            {config.preFixedWidth, config.preFixedHeight});
    if (size != state.preSize || !targets.pre.IsReady()) {
        // Cleared before Initialise, so a failed creation makes PreTargetUsable false for this
        // pass, the state passes and the main pass.
        state.preSize = fx::Size{};
        if (targets.pre.Initialise(size.width, size.height, fixedSize ? GL_RGBA32F : GL_RGBA16F))
            state.preSize = size;
    }
    if (!PreTargetUsable(config, targets, state))
        return;

    OffscreenPass pass(targets.pre, preProgram);
    BindFrameInputs(pass, preProgram, in);
    PointUnfedSamplers(preProgram);
    // These samplers are given their units, but this pass binds no texture to them.
    preProgram.Set("stateTex", int(mainunit::kState));
    preProgram.Set("preTex", int(mainunit::kPre));
    // The pre program's resolution is the scaled output size, not the viewport.
    preProgram.Set("resolution", float(scaled.size.width), float(scaled.size.height));
    const fx::Vec2f texel = fx::Texel(state.preSize);
    preProgram.Set("preTexel", texel.x, texel.y);
    pass.Draw(quad);
}

// ---- State passes -------------------------------------------------------------------------

void RunStatePasses(const MemoryFrameInputs& in, const FXConfig& config,
                    const ffglex::FFGLShader& stateProgram, const ffglex::FFGLScreenQuad& quad,
                    EffectMemoryTargets& targets, PipelineState& state)
{
    if (!config.stateEnabled)
        return;
    const fx::Size size = fx::StateSize(in.viewportWidth, in.viewportHeight, config.stateScale);
    // True only when the pair was created this frame; StateClock uses it to decide on a reset.
    bool fresh = false;
    if (size != state.stateSize || !targets.state.IsComplete()) {
        state.stateSize = fx::Size{};
        if (targets.state.Create(size.width, size.height, GL_RGBA16F)) {
            state.stateSize = size;
            fresh = true;
        }
    }

    // The clock runs whether or not the pair exists, so a pair that comes back later starts
    // from a reset.
    const fx::StateClockStep clock = fx::StateClock(fx::StoredTime(state.lastStateTime), in.now, fresh);
    // Stored so the main-pass binding sends the same dt that the state iterations saw.
    state.stateDt = clock.dt;
    state.lastStateTime = in.now;
    if (!StatePairUsable(config, targets, state))
        return;
    // A reset clears the pair before the first iteration reads Current.
    if (clock.reset)
        targets.state.ClearToTransparent();

    // Uniforms that are the same for every iteration.
    stateProgram.Set("resolution", float(in.viewportWidth), float(in.viewportHeight));
    const fx::Vec2f stateTexel = fx::Texel(state.stateSize);
    stateProgram.Set("stateTexel", stateTexel.x, stateTexel.y);
    stateProgram.Set("stateDt", state.stateDt);
    PointUnfedSamplers(stateProgram);
    // Decided once, because the loop does not change the pre target.
    const bool withPre = PreTargetUsable(config, targets, state);
    if (withPre) {
        const fx::Vec2f preTexel = fx::Texel(state.preSize);
        stateProgram.Set("preTexel", preTexel.x, preTexel.y);
    }

    // A configured count of zero or less still runs one iteration.
    const int iterations = std::max(1, config.stateIterations);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        {
            // The inner scope ends the pass before Flip, so drawing into Next is finished before
            // the two swap roles. Each iteration reads Current and writes Next; with 3 iterations
            // the pair flips 3 times, and Current holds the last result for the main pass.
            OffscreenPass pass(targets.state.Next(), stateProgram);
            BindFrameInputs(pass, stateProgram, in);
            pass.BindTexture("stateTex", mainunit::kState, targets.state.Current().GetTextureID());
            if (withPre)
                pass.BindTexture("preTex", mainunit::kPre, targets.pre.GetTextureID());
            else
                stateProgram.Set("preTex", int(mainunit::kPre));
            stateProgram.Set("stateIter", iteration);
            pass.Draw(quad);
        }
        targets.state.Flip();
    }
}

// ---- Main pass ----------------------------------------------------------------------------

MemoryMainPassBinding::MemoryMainPassBinding(const ffglex::FFGLShader& program, const FXConfig& config,
                                             const EffectMemoryTargets& targets, const PipelineState& state,
                                             double now)
{
    // Every slot is pointed at its own unit first, so even with no usable ring no echo sampler is
    // left on unit 0.
    for (int slot = 0; slot < fx::kMaxEchoMembers; ++slot)
        program.Set(kEchoSamplers[slot], int(mainunit::kEcho0) + slot);
    if (EchoRingUsable(config, targets, state)) {
        const int count = EchoCount(config);
        const fx::EchoSamplers echoes =
            fx::EchoSamplerMembers(count, state.echoWriteIndex, state.echoCaptureTime, now);
        // Every slot gets a texture, including slots beyond count; EchoSamplerMembers chooses
        // which ring member each slot shows.
        for (int slot = 0; slot < fx::kMaxEchoMembers; ++slot)
            Bind(mainunit::kEcho0 + GLuint(slot), targets.echo[size_t(echoes.member[size_t(slot)])].GetTextureID());
        program.Set("echoAge", echoes.age[0], echoes.age[1], echoes.age[2], echoes.age[3]);
        program.Set("echoCount", count);
    } else {
        // An effect that checks the count sees no echoes rather than last frame's count.
        program.Set("echoAge", 0.0f, 0.0f, 0.0f, 0.0f);
        program.Set("echoCount", 0);
    }

    // The sampler always gets its unit, but the texture is bound only for a usable pair; the same
    // holds for pre below.
    program.Set("stateTex", int(mainunit::kState));
    if (StatePairUsable(config, targets, state)) {
        Bind(mainunit::kState, targets.state.Current().GetTextureID());
        const fx::Vec2f texel = fx::Texel(state.stateSize);
        program.Set("stateTexel", texel.x, texel.y);
        program.Set("stateDt", state.stateDt);
    }

    program.Set("preTex", int(mainunit::kPre));
    if (PreTargetUsable(config, targets, state)) {
        Bind(mainunit::kPre, targets.pre.GetTextureID());
        const fx::Vec2f texel = fx::Texel(state.preSize);
        program.Set("preTexel", texel.x, texel.y);
    }
}

void MemoryMainPassBinding::Bind(GLuint unit, GLuint texture)
{
    // Each call takes the next entry of bindings, in call order.
    bindings[count++].emplace(unit, texture);
}
