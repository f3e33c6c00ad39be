#include "fxbase/passes/EchoCapturePass.h"

#include "fxpass/OffscreenPass.h"

void RunEchoCapture(const MemoryFrameInputs& in, const FXConfig& config, std::optional<float> delay,
                    const fx::PassProgram& echoCopyProgram, const ffglex::FFGLScreenQuad& quad,
                    EffectMemoryTargets& targets, PipelineState& state)
{
    if (config.echoCount <= 0)
        return;
    const int count = EchoMemberCount(config);

    const fx::Size size = fx::EchoSize(in.viewportWidth, in.viewportHeight, config.echoScale);
    bool recreated = false;
    if (size != state.echoSize || !targets.EchoRingExists()) {
        recreated = true;
        state.echoSize = fx::Size{};
        for (ffglex::FFGLFBO& member : targets.echo)
            member.Release();
        bool created = true;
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

    for (int member = capture.firstMember; member < capture.firstMember + capture.memberCount; ++member) {
        OffscreenPass pass(targets.echo[size_t(member)], echoCopyProgram);
        pass.BindTexture(EchoCaptureUniform::InputTexture, 0, in.inputTexture);
        echoCopyProgram.Set(EchoCaptureUniform::MaxUV, in.maxUV.x, in.maxUV.y);
        pass.Draw(quad);
        state.echoCaptureTime[size_t(member)] = in.now;
    }
    state.echoWriteIndex = capture.nextWriteIndex;
    state.lastEchoTime = in.now;
}
