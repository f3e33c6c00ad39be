// FXBase::Render: the passes of one frame, in order.
#include "FXBase.h"

#include "FrameworkParams.h"
#include "MainPassBinding.h"
#include "MaskFieldPasses.h"
#include "PassTiming.h"

#include "ffglex/FFGLScopedBindings.h"

namespace {

// Returns the first input only when the record, its input array and first entry exist and the
// texture has a handle and a nonzero width and height. In every other case it returns null, and
// Render refuses the frame with FF_FAIL.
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

// The result is empty when FindParam finds no parameter of that name. This keeps an effect without
// the parameter apart from one whose parameter is at 0.
std::optional<float> FXBase::ReadParam(const char* name) const
{
    const ffglqs::Param* param = FindParam(name);
    return param ? std::optional<float>(param->GetValue()) : std::nullopt;
}

bool FXBase::EnsureFieldTargets(fx::Size size)
{
    // Existing field targets are kept only while the size matches and they still exist.
    if (pipeline.fieldSize == size && fields.Exists())
        return true;
    // The stored size is cleared before Create. If creation fails, no size matches on the next
    // frame, so that frame tries again.
    pipeline.fieldSize = fx::Size{};
    if (!fields.Create(size, config.motionFieldEnabled))
        return false;
    pipeline.fieldSize = size;
    // New targets hold no history. Each warm-up counter therefore restarts at kColdFrames, and the
    // frame step is reset.
    pipeline.maskFieldWarmUp = PipelineState::kColdFrames;
    pipeline.motionWarmUp = PipelineState::kColdFrames;
    pipeline.physicsWarmUp = PipelineState::kColdFrames;
    pipeline.frameStep.Reset();
    return true;
}

FFResult FXBase::Render(ProcessOpenGLStruct* record)
{
    const FFGLTextureStruct* input = FirstInput(record);
    if (!input)
        return FF_FAIL;

    const int fieldHeight = fx::FieldHeight(int(currentViewport.width), int(currentViewport.height));
    if (!EnsureFieldTargets(fx::FieldSize(int(currentViewport.width), int(currentViewport.height))))
        return FF_FAIL;

    MaskFieldInputs mask;
    mask.maskMode = fx::MaskMode(ReadParam(fxparam::kMaskSource), ReadParam(fxparam::kScope));
    mask.lumaKey = fx::LumaKey(ReadParam(fxparam::kLumaKey));
    mask.fieldHeight = fieldHeight;
    mask.maxUV = fx::MaxUV({int(input->Width), int(input->Height)},
                           {int(input->HardwareWidth), int(input->HardwareHeight)});
    mask.inputTexture = input->Handle;

    // The host viewport is read from GL state rather than taken from currentViewport. Its width
    // and height size the render scale and the scaled output, and the whole rectangle is restored
    // for the final copy.
    GLint hostViewport[4];
    glGetIntegerv(GL_VIEWPORT, hostViewport);
    const float renderScale = fx::RenderScale(ReadParam(fxparam::kRenderScale), hostViewport[2], hostViewport[3]);
    const fx::ScaledOutput scaled = fx::ScaledOutputSize(hostViewport[2], hostViewport[3], renderScale);

    {
        PassTimingSegment segment(PassStage::Stab);
        // Input stabilisation and the reveal pass have their place here.
    }
    {
        PassTimingSegment segment(PassStage::Fields);
        RunMaskFieldPasses(mask, Program(FrameworkProgram::Mask), Program(FrameworkProgram::Blur), quad, fields);
        pipeline.frameStep.Update(GetHostTime());
    }
    // Runs after the fields segment has closed, so the hook's GPU work is timed under no stage.
    OnFieldsReady();
    {
        PassTimingSegment segment(PassStage::Hist);
    }
    {
        PassTimingSegment segment(PassStage::Pre);
    }
    {
        PassTimingSegment segment(PassStage::State);
    }
    bool needsFinalCopy = false;
    {
        PassTimingSegment segment(PassStage::Main);
        // RunMainPass reports whether it drew into the scaled output. That result alone decides
        // whether the blit stage runs.
        needsFinalCopy = RunMainPass(mask.inputTexture, mask.maxUV, renderScale, scaled);
    }
    if (needsFinalCopy) {
        PassTimingSegment segment(PassStage::Blit);
        CopyScaledOutputToHost(hostViewport);
    }
    {
        PassTimingSegment segment(PassStage::Debris);
    }
    return FF_SUCCESS;
}

bool FXBase::RunMainPass(GLuint inputTexture, fx::Vec2f maxUV, float renderScale, const fx::ScaledOutput& scaled)
{
    bool intoScaledOutput = false;
    if (fx::RendersScaled(renderScale)) {
        // The scaled output is rebuilt when its size changed or it is not ready. The stored size
        // is cleared first, so a failed Initialise retries next frame.
        if (pipeline.scaledOutputSize != scaled.size || !scaledOutput.IsReady()) {
            pipeline.scaledOutputSize = fx::Size{};
            if (scaledOutput.Initialise(scaled.size.width, scaled.size.height, GL_RGBA8))
                pipeline.scaledOutputSize = scaled.size;
        }
        // If creation failed, the pass falls back to drawing straight into the host framebuffer.
        intoScaledOutput = scaledOutput.IsReady();
    }

    MainPassInputs in;
    in.inputTexture = inputTexture;
    in.maxUV = maxUV;
    in.fieldTexel = fx::FieldTexel(pipeline.fieldSize.height);
    in.maskField = fields.mask.GetTextureID();
    // With the motion field off this stays 0, so MainPassBinding leaves its unit unbound.
    in.motionField = config.motionFieldEnabled ? fields.motionField.Current().GetTextureID() : 0;
    in.physField = fields.physics.Current().GetTextureID();
    in.beatClock = pipeline.barClock.Update(GetBarPhase());

    // The intermediate target, when there is one, is bound only for the draw.
    std::optional<ffglex::ScopedFBOBinding> targetBinding;
    // Both bindings are declared outside the inner block, so they are destroyed after
    // MainPassBinding unbinds its textures. The host framebuffer and viewport are then restored
    // before RunMainPass returns.
    std::optional<ffglex::ScopedViewport> targetViewport;
    if (intoScaledOutput) {
        targetBinding.emplace(scaledOutput.GetGLID());
        targetViewport.emplace(0, 0, scaledOutput.GetWidth(), scaledOutput.GetHeight());
        // The target is cleared every frame so nothing of an earlier frame shows through.
        // targetResolution then replaces the kit's resolution with the scaled size.
        scaledOutput.ClearToTransparent();
        in.targetResolution = pipeline.scaledOutputSize;
    }
    {
        // Branding hooks run only when branding is on. OnBeforeMain and OnAfterMain always run,
        // around the one draw.
        MainPassBinding binding(shader, in);
        if (config.brandingEnabled)
            OnBindMain(shader.GetGLID());
        OnBeforeMain();
        quad.Draw();
        OnAfterMain();
        if (config.brandingEnabled)
            OnUnbindMain();
    }
    return intoScaledOutput;
}

void FXBase::CopyScaledOutputToHost(const GLint hostViewport[4])
{
    // The draw fills the host viewport, sampling the scaled output on unit 0. It goes into
    // whatever framebuffer was bound before RunMainPass, because that function's FBO binding has
    // already been released.
    const ffglex::FFGLShader& copy = Program(FrameworkProgram::Copy);
    ffglex::ScopedViewport viewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    ffglex::ScopedShaderBinding program(copy.GetGLID());
    ffglex::ScopedTextureUnitBinding source(0, scaledOutput.GetTextureID());
    copy.Set("src", 0);
    quad.Draw();
}
