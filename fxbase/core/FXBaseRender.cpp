// FXBase::Render: the passes of one frame, in order.
#include "debris/DebrisMaterial.h"
#include "debris/DebrisPasses.h"
#include "fxbase/core/FXBase.h"
#include "fxbase/core/FrameworkParams.h"
#include "fxbase/diagnostics/PassTiming.h"
#include "fxbase/passes/BackgroundPasses.h"
#include "fxbase/passes/CopyPass.h"
#include "fxbase/passes/InputStabiliserPass.h"
#include "fxbase/passes/MaskFieldPasses.h"
#include "fxbase/passes/MaskSmoothingPass.h"
#include "fxbase/passes/MotionPass.h"
#include "fxbase/passes/PhysicsPass.h"
#include "fxbase/passes/RevealPass.h"
#include "fxbase/pipeline/EffectMemorySteps.h"
#include "fxbase/pipeline/MainPassBinding.h"
#include "fxbase/pipeline/MemoryMainPassBinding.h"
#include "fxbase/frame/TemporalRules.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

namespace fx {

namespace {

// Returns null when the record, its first entry or the texture itself is unusable: a zero handle
// or a zero width or height; Render then fails the frame.
const FFGLTextureStruct* FirstInput(const ProcessOpenGLStruct* record)
{
    if (!record || record->numInputTextures < 1 || !record->inputTextures || !record->inputTextures[0])
        return nullptr;
    const FFGLTextureStruct* input = record->inputTextures[0];
    if (input->Handle == 0 || input->Width == 0 || input->Height == 0)
        return nullptr;
    return input;
}

} // namespace

// Empty when the effect has no parameter of that name; the fx:: helpers that take the result
// choose the value for that case.
std::optional<float> FXBase::ReadParam(const char* name) const
{
    const ffglqs::Param* param = FindParam(name);
    return param ? std::optional<float>(param->GetValue()) : std::nullopt;
}

bool FXBase::EnsureFieldTargets(fx::Size size)
{
    const Ensured ensured = fields.Ensure(size, config.motionFieldEnabled);
    // A target group that was kept, or could not be made, leaves the counters alone; IsReady says
    // whether Render may continue.
    if (ensured != Ensured::Made)
        return IsReady(ensured);
    // New targets hold no previous result, so the three blending passes run cold again and the
    // frame step starts over.
    pipeline.maskFieldWarmUp = fx::kColdFrames;
    pipeline.motionWarmUp = fx::kColdFrames;
    pipeline.physicsWarmUp = fx::kColdFrames;
    pipeline.frameStep.Reset();
    return true;
}

FrameInput FXBase::StabiliseInput(const FrameInput& host, fx::Size stabilisedSize)
{
    const float edgeSmooth = fx::EdgeSmooth(ReadParam(fxparam::kEdgeSmooth));
    fx::StabilisationRequest request;
    request.stabilise = fx::InputStabilisationWanted(ReadParam(fxparam::kScope), edgeSmooth);
    request.history = fx::MotionHistoryWanted(config.motionParamsPresent, ReadParam(fxparam::kMotionMode),
                                              ReadParam(fxparam::kMotion));
    request.motionParametersExist = config.motionParamsPresent;
    // The temporal pairs are made or checked only when a step is wanted, otherwise they count as
    // Kept; AdvanceStabilisation weighs that against pipeline.stabilisation to choose what runs
    // and how warm.
    const Ensured pairs = fx::StabilisationStepWanted(request)
                              ? temporal.Ensure(stabilisedSize, config.motionParamsPresent)
                              : Ensured::Kept;
    const fx::StabilisationFrame advance = fx::AdvanceStabilisation(pipeline.stabilisation, request, pairs);
    // Without the stabiliser every later pass reads the host texture with the host's maxUV.
    if (!advance.runStabiliser)
        return host;

    // The blend floors use the frame step the previous frame stored.
    const float dt = pipeline.frameStep.dt;
    InputStabiliserInputs stabiliser;
    stabiliser.inputTexture = host.texture;
    stabiliser.maxUV = host.maxUV;
    stabiliser.amin = fx::StabiliserBlendFloor(edgeSmooth, dt);
    stabiliser.warm = advance.stabiliserWarm;
    RunInputStabiliser(stabiliser, Program(FrameworkProgram::InputStabiliser), quad, temporal.stabilised);
    // The reveal pass runs after the stabiliser has flipped, so temporal.stabilised's Current is
    // already this frame's picture.
    if (advance.runReveal) {
        RevealPassInputs revealInputs;
        revealInputs.thr = fx::RevealThreshold(ReadParam(fxparam::kMotionSens));
        revealInputs.decay = fx::RevealDecay(ReadParam(fxparam::kMotionDecay), dt);
        revealInputs.warm = advance.revealWarm;
        RunRevealPass(revealInputs, Program(FrameworkProgram::Reveal), quad, temporal.stabilised, temporal.reveal);
    }
    // The stabilised copy has its own target, so its maxUV is kStabilisedMaxUV rather than the
    // host's.
    return {temporal.stabilised.Current().GetTextureID(), fx::kStabilisedMaxUV};
}

void FXBase::UpdateFields(GLuint inputTexture, fx::Vec2f maxUV)
{
    // Taken before Update below: smoothing and motion scale their decay by the previous frame's
    // step, physics uses the step measured this frame.
    const float previousDt = pipeline.frameStep.dt;
    MaskSmoothingInputs smoothing;
    smoothing.blurredMask = fields.mask.GetTextureID();
    smoothing.amin = fx::SmoothingBlendFloor(fx::EdgeSmooth(ReadParam(fxparam::kEdgeSmooth)), previousDt);
    // Cold while maskFieldWarmUp is above 0, which EnsureFieldTargets sets whenever the field
    // targets are made anew.
    smoothing.warm = fx::ConsumeWarmUp(pipeline.maskFieldWarmUp);
    RunMaskSmoothing(smoothing, Program(FrameworkProgram::Smoothing), quad, fields.maskField);

    // The motion field exists only when the config enables it; elsewhere its texture is then
    // passed as 0.
    if (config.motionFieldEnabled) {
        MotionPassInputs motion;
        motion.inputTexture = inputTexture;
        motion.maxUV = maxUV;
        motion.fieldTexel = fx::FieldTexel(fields.Size().height);
        motion.sens = fx::MotionPassSens(ReadParam(fxparam::kMotionSens));
        motion.decay = fx::MotionPassDecay(ReadParam(fxparam::kMotionDecay), previousDt);
        motion.warm = fx::ConsumeWarmUp(pipeline.motionWarmUp);
        RunMotionPass(motion, Program(FrameworkProgram::Motion), quad, fields.motionField);
    }

    // Measured once per frame that runs the field passes; Show_Mask frames skip UpdateFields and
    // so leave the step as it was.
    pipeline.frameStep.Update(GetHostTime());

    PhysicsInputs physics;
    // maskField was flipped by the smoothing pass, so physics reads this frame's smoothed mask.
    physics.maskField = fields.maskField.Current().GetTextureID();
    physics.dt = pipeline.frameStep.dt;
    physics.inertia = ReadParam(fxparam::kInertia).value_or(fx::physics::kDefaultInertia);
    RunPhysicsPasses(physics, pipeline.physicsWarmUp, Program(FrameworkProgram::Physics),
                     Program(FrameworkProgram::PhysicsQuiet), quad, fields);
}

GLuint FXBase::UpdateBackground(GLuint inputTexture, fx::Vec2f maxUV, fx::Size fieldSize)
{
    // False when the effect has no Capture_Plate button; taken before the source test, so it is
    // read on every frame.
    const bool captured = capturePlate && capturePlate->WasTriggered();
    if (!fx::BackgroundSelected(ReadParam(fxparam::kMaskSource))) {
        // Selected again later, the stage may have changed: the plate is then made afresh.
        pipeline.plate.Reset();
        return 0;
    }
    const Ensured ensured = plates.Ensure(fx::PlateSizeOf(fieldSize));
    // With no plate targets the mask pass gets 0 and reads an empty matte.
    if (ensured == Ensured::Missing)
        return 0;
    if (ensured == Ensured::Made)
        pipeline.plate.Reset();
    // The plate keeps its own step from host time in pipeline.plate, apart from frameStep.
    const float dt = fx::PlateStep(pipeline.plate, GetHostTime());
    const float memorySeconds = fx::PlateMemorySeconds(ReadParam(fxparam::kPlateMemory));
    BackgroundFrameInputs in;
    in.inputTexture = inputTexture;
    in.maxUV = maxUV;
    in.frame = fx::AdvancePlate(pipeline.plate, memorySeconds, dt, captured);
    in.dt = dt;
    RunBackgroundPasses(in,
                        {Program(FrameworkProgram::BackgroundGain), Program(FrameworkProgram::BackgroundGuard),
                         Program(FrameworkProgram::BackgroundLearn)},
                        quad, plates);
    // The plate's Current after the passes, whose alpha the mask pass takes as matte.
    return plates.plate.Current().GetTextureID();
}

FFResult FXBase::Render(ProcessOpenGLStruct* record)
{
    const FFGLTextureStruct* input = FirstInput(record);
    if (!input)
        return FF_FAIL;

    // The fields are sized from the kit's currentViewport; the GL viewport read below sizes the
    // output side.
    const fx::Size fieldSize = fx::FieldSize(int(currentViewport.width), int(currentViewport.height));
    const int fieldHeight = fieldSize.height;
    if (!EnsureFieldTargets(fieldSize))
        return FF_FAIL;

    MaskFieldInputs mask;
    mask.maskMode = fx::MaskMode(ReadParam(fxparam::kMaskSource), ReadParam(fxparam::kScope));
    mask.lumaKey = fx::LumaKey(ReadParam(fxparam::kLumaKey));
    mask.fieldHeight = fieldHeight;
    const fx::Size picture{int(input->Width), int(input->Height)};
    // maxUV marks the part of the hardware-sized texture that the picture fills; every pass
    // reading the input uses it.
    const FrameInput hostInput{input->Handle,
                               fx::MaxUV(picture, {int(input->HardwareWidth), int(input->HardwareHeight)})};

    GLint hostViewport[4];
    // Read before any pass binds its own viewport; the final copy and debris draw back into it.
    glGetIntegerv(GL_VIEWPORT, hostViewport);
    perfLog.FrameBegin();
    const float renderScale = fx::RenderScale(ReadParam(fxparam::kRenderScale), hostViewport[2], hostViewport[3]);
    const fx::ScaledOutput scaled = fx::ScaledOutputSize(hostViewport[2], hostViewport[3], renderScale);

    // Each mark ends the stage before it; Hist, Pre and State are marked inside RunEffectMemory.
    MarkPassStage(passTimer, PassStage::Stab);
    const FrameInput frameInput = StabiliseInput(hostInput, fx::StabilisedInputSize(picture, renderScale, scaled.size));
    mask.inputTexture = frameInput.texture;
    mask.maxUV = frameInput.maxUV;

    MarkPassStage(passTimer, PassStage::Fields);
    // Runs even on Show_Mask frames, since the shown mask reads the plate, and before the mask
    // passes, which take it as matte.
    mask.matte = UpdateBackground(mask.inputTexture, mask.maxUV, fieldSize);
    // The shown mask reads the input and the plate alone (the main program's maskAt).
    const bool showMask = fx::ShowMaskWanted(ReadParam(fxparam::kShowMask));
    if (showMask) {
        // On Show_Mask frames no mask, field or memory pass runs, and OnFieldsReady is not called.
        pipeline.HoldForMaskView();
    } else {
        RunMaskFieldPasses(mask, Program(FrameworkProgram::Mask), Program(FrameworkProgram::Blur), quad, fields);
        UpdateFields(mask.inputTexture, mask.maxUV);
        OnFieldsReady();
        RunEffectMemory(mask, hostViewport, scaled);
    }

    MarkPassStage(passTimer, PassStage::Main);
    const fx::MainPassTarget target = RouteMainPass(renderScale, scaled, showMask);
    RunMainPass(target, mask.inputTexture, mask.maxUV);
    // The blit and debris stages are marked only on frames that reach them.
    if (fx::NeedsFinalCopy(target)) {
        MarkPassStage(passTimer, PassStage::Blit);
        CopyScaledOutputToHost(hostViewport);
    }
    if (target == fx::MainPassTarget::Fx) {
        MarkPassStage(passTimer, PassStage::Debris);
        RunDebris(hostViewport);
    }

    ReportPassTimes(passTimer);
    perfLog.FrameEnd(hostViewport[2], hostViewport[3], renderScale);
    return FF_SUCCESS;
}

void FXBase::RunEffectMemory(const MaskFieldInputs& mask, const GLint hostViewport[4], const fx::ScaledOutput& scaled)
{
    // Nothing to do when neither history, pre nor state pass is on; echoCount above 0 stands for
    // history.
    if (config.echoCount <= 0 && !config.preEnabled && !config.stateEnabled)
        return;
    MemoryFrameInputs in;
    in.now = GetHostTime();
    in.viewportWidth = hostViewport[2];
    in.viewportHeight = hostViewport[3];
    in.inputTexture = mask.inputTexture;
    in.maxUV = mask.maxUV;
    in.maskField = fields.maskField.Current().GetTextureID();
    in.fieldTexel = fx::FieldTexel(fields.Size().height);
    in.motionField = config.motionFieldEnabled ? fields.motionField.Current().GetTextureID() : 0;
    in.physField = fields.physics.Current().GetTextureID();
    // Peek, whereas RunMainPass calls Update on the same clock later in this frame.
    in.beatClock = pipeline.barClock.Peek(GetBarPhase());
    if (config.echoCount > 0) {
        MarkPassStage(passTimer, PassStage::Hist);
        EchoHistoryStep(in, config, ReadParam(fxparam::kDelay), Program(FrameworkProgram::EchoCopy), quad, memory,
                        pipeline);
    }
    if (config.preEnabled) {
        MarkPassStage(passTimer, PassStage::Pre);
        const fx::PassProgram& pre = Program(FrameworkProgram::Pre);
        // Pre and state programs are built from the effect's source like the main pass, so they
        // get the same default uniforms and parameters before their step.
        SendDefaultUniforms(pre.Shader());
        SendParams(pre.Shader());
        PreStep(in, config, scaled, pre, quad, memory);
    }
    if (config.stateEnabled) {
        MarkPassStage(passTimer, PassStage::State);
        const fx::PassProgram& state = Program(FrameworkProgram::State);
        SendDefaultUniforms(state.Shader());
        SendParams(state.Shader());
        StateStep(in, config, state, quad, memory, pipeline);
    }
}

fx::MainPassTarget FXBase::RouteMainPass(float renderScale, const fx::ScaledOutput& scaled, bool showMask)
{
    // Debris needs a frame without Show_Mask, the debris parameters and its targets at the scaled
    // size; the short circuit makes those targets only when debris is wanted.
    const bool debrisActive = !showMask && DebrisWanted(ReadParam(fxparam::kMaterial), ReadParam(fxparam::kDebris)) &&
                              debris.Ensure(scaled.size);
    // Debris takes the main pass even when a render scale is set, so the scaled target is made
    // only without debris.
    const bool scaledTargetReady =
        !debrisActive && fx::RendersScaled(renderScale) && IsReady(scaledOutput.Ensure(scaled.size));
    return fx::RouteMainPass(debrisActive, renderScale, scaledTargetReady);
}

void FXBase::RunMainPass(fx::MainPassTarget target, GLuint inputTexture, fx::Vec2f maxUV)
{
    MainPassInputs in;
    in.inputTexture = inputTexture;
    in.maxUV = maxUV;
    in.fieldTexel = fx::FieldTexel(fields.Size().height);
    in.maskField = fields.maskField.Current().GetTextureID();
    in.motionField = config.motionFieldEnabled ? fields.motionField.Current().GetTextureID() : 0;
    in.physField = fields.physics.Current().GetTextureID();
    // The reveal field is passed only when motion parameters exist and its pair is complete;
    // otherwise 0.
    in.revealField =
        config.motionParamsPresent && temporal.reveal.IsComplete() ? temporal.reveal.Current().GetTextureID() : 0;
    // Update is called here once per frame; the memory passes only Peek at it.
    in.beatClock = pipeline.barClock.Update(GetBarPhase());
    // Plate inputs only while Background is selected and its targets exist; otherwise those fields
    // of in keep their defaults.
    if (fx::BackgroundSelected(ReadParam(fxparam::kMaskSource)) && plates.Exists()) {
        in.plate = plates.plate.Current().GetTextureID();
        in.gain = plates.gain.GetTextureID();
        in.gainLevel = plates.GainLevel();
    }

    // An intermediate target is bound only for the draw, cleared first.
    const ffglex::FFGLFBO* intermediate = target == fx::MainPassTarget::Fx             ? &debris.Fx()
                                          : target == fx::MainPassTarget::ScaledOutput ? &scaledOutput.Target()
                                                                                       : nullptr;
    // Optionals keep an intermediate target's binding and viewport alive through the draw and
    // hooks; without one the draw goes to whatever was bound on entry.
    std::optional<ffglex::ScopedFBOBinding> targetBinding;
    std::optional<ffglex::ScopedViewport> targetViewport;
    if (intermediate) {
        targetBinding.emplace(intermediate->GetGLID());
        targetViewport.emplace(0, 0, intermediate->GetWidth(), intermediate->GetHeight());
        intermediate->ClearToTransparent();
        in.targetResolution = fx::Size{intermediate->GetWidth(), intermediate->GetHeight()};
    }
    // The kit bound the full program and sent it the frame's uniforms; the resting one
    // gets the same here.
    const bool resting = LooksAtRest();
    // The resting variant exists only when the effect has look switches; LooksAtRest is false
    // without it.
    const ffglex::FFGLShader& program = resting ? restingMain : shader;
    const fx::UniformLocations& uniforms = resting ? restingUniforms : mainUniforms;
    std::optional<ffglex::ScopedShaderBinding> restingBinding;
    if (resting) {
        restingBinding.emplace(restingMain.GetGLID());
        SendDefaultUniforms(restingMain);
        SendParams(restingMain);
    }
    MainPassBinding binding(uniforms, in);
    MemoryMainPassBinding memoryBinding(uniforms, config, memory, pipeline, GetHostTime());
    // The branding hooks run only with branding on, and get the GL name of the program that
    // actually draws.
    if (config.brandingEnabled)
        OnBindMain(program.GetGLID());
    OnBeforeMain();
    quad.Draw();
    OnAfterMain();
    if (config.brandingEnabled)
        OnUnbindMain();
}

bool FXBase::LooksAtRest() const
{
    // Without a compiled resting program the full one runs.
    if (!restingMain.IsReady())
        return false;
    // Exactly 0: a look may start at any value above it.
    for (const std::string& name : config.lookSwitches)
        if (ReadParam(name.c_str()).value_or(0.0f) != 0.0f)
            return false;
    return true;
}

void FXBase::RunDebris(const GLint hostViewport[4])
{
    DebrisParams debrisParams;
    debrisParams.material = ReadParam(fxparam::kMaterial);
    debrisParams.debris = ReadParam(fxparam::kDebris);
    debrisParams.collide = ReadParam(fxparam::kCollide);
    debrisParams.ground = ReadParam(fxparam::kGround);
    debrisParams.inertia = ReadParam(fxparam::kInertia);
    // dt is the step UpdateFields measured this frame; debris runs only when Show_Mask is off, so
    // the field passes ran.
    const DebrisFrameValues values =
        StartDebrisFrame(debrisParams, config.autoMaterialRow, pipeline.frameStep.dt, debris.Fx().GetWidth(),
                         debris.Fx().GetHeight(), pipeline.debrisClock);
    DebrisFieldInputs inputs;
    inputs.maskField = fields.maskField.Current().GetTextureID();
    inputs.physicsField = fields.physics.Current().GetTextureID();
    inputs.motionField = config.motionFieldEnabled ? fields.motionField.Current().GetTextureID() : 0;
    DebrisRenderPrograms render;
    // The render variants are consecutive values of FrameworkProgram starting at
    // DebrisRenderFragment; a value inserted among them would shift this mapping.
    for (int variant = 0; variant < kDebrisRenderVariants; ++variant)
        render[size_t(variant)] = &Program(FrameworkProgram(int(FrameworkProgram::DebrisRenderFragment) + variant));
    const DebrisPrograms debrisPrograms{Program(FrameworkProgram::DebrisSimulation),
                                        Program(FrameworkProgram::AtlasCapture), Program(FrameworkProgram::DebrisCull),
                                        render};
    RunDebrisFrame(values, inputs, debrisPrograms, quad, debris, hostViewport);
}

void FXBase::CopyScaledOutputToHost(const GLint hostViewport[4])
{
    // Draws the scaled output texture into the host viewport read at the start of the frame.
    RunCopyPass(scaledOutput.Target().GetTextureID(), hostViewport, Program(FrameworkProgram::Copy), quad);
}

} // namespace fx
