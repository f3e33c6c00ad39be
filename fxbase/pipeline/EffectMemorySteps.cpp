/*
 * Drives a frame's three effect-memory stages. Each one ensures its targets through
 * EffectMemoryTargets and runs its pass only when they are ready. The echo step plans a capture
 * from the ring and its clock, and it may skip the frame. The state step advances its clock in
 * PipelineState even when its pair is missing.
 */
#include "fxbase/pipeline/EffectMemorySteps.h"

#include "fxbase/passes/EchoCapturePass.h"
#include "fxbase/passes/PrePass.h"
#include "fxbase/passes/StatePass.h"

namespace fx {

void EchoHistoryStep(const MemoryFrameInputs& in, const FXConfig& config, std::optional<float> delay,
                     const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets,
                     PipelineState& state)
{
    const int count = EchoMemberCount(config);
    const Ensured ring = targets.EnsureEcho(fx::EchoSize(in.viewportWidth, in.viewportHeight, config.echoScale), count);
    fx::EchoFrame frame;
    frame.echoCount = count;
    frame.writeIndex = state.echoWriteIndex;
    frame.ringExists = IsReady(ring);
    frame.ringRecreated = ring != Ensured::Kept;
    frame.lastEchoTime = state.lastEchoTime;
    frame.now = in.now;
    frame.interval = fx::EchoInterval(delay, config.echoInterval);
    const fx::EchoCapture capture = fx::PlanEchoCapture(frame);
    // With no capture this frame, the write index, the capture times and lastEchoTime keep their
    // values.
    if (!capture.Captures())
        return;
    RunEchoCapture(in, capture, program, quad, targets);
    // Stamps every member the capture wrote; for example, firstMember 2 with memberCount 2 stamps
    // members 2 and 3.
    for (int member = capture.firstMember; member < capture.firstMember + capture.memberCount; ++member)
        state.echoCaptureTime[size_t(member)] = in.now;
    // The next write index comes from the plan, so ring wrap-around stays the planner's rule.
    state.echoWriteIndex = capture.nextWriteIndex;
    state.lastEchoTime = fx::KeptTime(in.now);
}

void PreStep(const MemoryFrameInputs& in, const FXConfig& config, const fx::ScaledOutput& scaled,
             const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets)
{
    // A fixed size is for effects that keep exact values in the pre result: full floats.
    const fx::Size size = fx::PreTargetSize(scaled, config.preScale, config.prePixelBudget,
                                            {config.preFixedWidth, config.preFixedHeight});
    // The pass runs only into a ready target; whether a fixed width is set goes to EnsurePre with
    // the size.
    if (IsReady(targets.EnsurePre(size, config.preFixedWidth > 0)))
        RunPrePass(in, scaled.size, program, quad, targets);
}

void StateStep(const MemoryFrameInputs& in, const FXConfig& config, const fx::PassProgram& program,
               const ffglex::FFGLScreenQuad& quad, EffectMemoryTargets& targets, PipelineState& state)
{
    const Ensured pair = targets.EnsureState(fx::StateSize(in.viewportWidth, in.viewportHeight, config.stateScale));
    // The clock runs whether or not the pair exists, so a pair that comes back later starts
    // from a reset.
    const fx::StateClockStep clock = fx::StateClock(state.lastStateTime, in.now, pair == Ensured::Made);
    state.stateDt = clock.dt;
    state.lastStateTime = fx::KeptTime(in.now);
    // Without a ready pair, the clock has still moved on, but no pass runs.
    if (!IsReady(pair))
        return;
    StatePassInputs pass;
    pass.iterations = config.stateIterations;
    // Clearing follows clock.reset, so whenever the clock resets, both state members are cleared
    // before the first iteration.
    pass.clear = clock.reset;
    pass.stateDt = state.stateDt;
    // The pre target holds this frame's result only if PreStep ran earlier in the same frame.
    pass.withPre = PreTargetUsable(config, targets);
    RunStatePasses(in, pass, program, quad, targets);
}

} // namespace fx
