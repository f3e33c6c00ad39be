#include "fxbase/FXBase.h"

#include "ffgl/FFGLLog.h"
#include "fxbase/FrameworkParams.h"
#include "fxbase/ShaderAssembly.h"
#include "debris/DebrisShaders.h"
#include "shaders/FxShaders.h"

#include <algorithm>
#include <string>

FXBase::FXBase()
{
    // The kit's effect base already asks for one input; the family insists on it.
    SetMinInputs(1);
    SetMaxInputs(1);
}

// GL objects are released by Clean, which the kit runs before an instance is deleted; a
// prototype never had any. So this makes no GL call.
FXBase::~FXBase() = default;

void FXBase::EnablePre(float scale, double pixelBudget, int fixedWidth, int fixedHeight)
{
    config.preEnabled = true;
    config.preScale = scale;
    config.prePixelBudget = pixelBudget;
    // A fixed size needs both sides; half of one would make a target that never exists.
    const bool fixedSize = fixedWidth > 0 && fixedHeight > 0;
    config.preFixedWidth = fixedSize ? fixedWidth : 0;
    config.preFixedHeight = fixedSize ? fixedHeight : 0;
}

void FXBase::EnableState(float scale, int iterations)
{
    config.stateEnabled = true;
    config.stateScale = scale;
    config.stateIterations = std::max(1, iterations);
}

void FXBase::EnableHistory(int echoCount, float echoScale, float echoInterval)
{
    config.echoCount = std::clamp(echoCount, 1, FXConfig::kMaxEchoCount);
    config.echoScale = echoScale;
    config.echoInterval = echoInterval;
}

std::string FXBase::PreludeText()
{
    // The common section, then the looks the wrapper uses, then the brand kit.
    return std::string(fxshaders::prelude) + fxshaders::prelude_looks + fxshaders::prelude_brand;
}

void FXBase::Setup(const std::string& effectSource, bool studio3D, int autoMaterialRow, int defaultScope)
{
    config.studio3D = studio3D;
    config.autoMaterialRow = std::clamp(autoMaterialRow, 0, 9);
    AddFrameworkParams(*this, config, studio3D, defaultScope);

    fx::ShaderAssemblyInputs in;
    in.effectSource = effectSource;
    in.studio3D = config.studio3D;
    in.motionParamsPresent = config.motionParamsPresent;
    in.brandingEnabled = config.brandingEnabled;
    in.prePassEnabled = config.preEnabled;
    in.statePassEnabled = config.stateEnabled;
    in.guardText = fxshaders::guards;
    in.preludeText = PreludeText();
    in.wrapperText = fxshaders::wrapper;
    SetFragmentShader(fx::MainPassText(in));
    prePassText = fx::PrePassText(in);
    statePassText = fx::StatePassText(in);
}

std::vector<ProgramSource> FXBase::FrameworkProgramSources() const
{
    std::vector<ProgramSource> sources;
    for (FrameworkProgram program : ProgramsToCompile(config)) {
        ProgramSource source{program, fxshaders::pass_vertex, std::string()};
        switch (program) {
        case FrameworkProgram::State:
        case FrameworkProgram::Pre: {
            // Built from the effect's source like the main pass, so they see i_uv.
            const std::string& text = program == FrameworkProgram::State ? statePassText : prePassText;
            source.vertexText = GetVertexText();
            if (!text.empty())
                source.fragmentText = BuildFragmentText(text);
            break;
        }
        case FrameworkProgram::Mask:
            source.fragmentText = fxshaders::mask;
            break;
        case FrameworkProgram::Blur:
            source.fragmentText = fxshaders::blur;
            break;
        case FrameworkProgram::Motion:
            source.fragmentText = fxshaders::motion;
            break;
        case FrameworkProgram::Physics:
            source.fragmentText = fxshaders::physics;
            break;
        case FrameworkProgram::DebrisSimulation:
            source.fragmentText = debrisshaders::DebrisSimulationPass;
            break;
        case FrameworkProgram::DebrisRender:
            source.fragmentText = debrisshaders::DebrisRenderPass;
            break;
        case FrameworkProgram::AtlasCapture:
            source.fragmentText = debrisshaders::AtlasCapturePass;
            break;
        case FrameworkProgram::InputStabiliser:
            source.fragmentText = fxshaders::input_stabiliser;
            break;
        case FrameworkProgram::Smoothing:
            source.fragmentText = fxshaders::smoothing;
            break;
        case FrameworkProgram::Reveal:
            source.fragmentText = fxshaders::reveal;
            break;
        case FrameworkProgram::EchoCopy:
            source.fragmentText = fxshaders::echo_copy;
            break;
        case FrameworkProgram::Copy:
            source.fragmentText = fxshaders::copy;
            break;
        default:
            break; // no program for this pass in this build
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

FFResult FXBase::Init()
{
    // Setup assembles the pre and state texts for the passes switched on when it runs. A
    // pass switched on later has no text, and would run every frame without a program:
    // refuse the instance and tell the effect's author which call to move.
    const struct {
        bool enabled;
        const std::string& text;
        const char* pass;
        const char* call;
    } memoryPasses[] = {
        {config.stateEnabled, statePassText, "state pass", "EnableState"},
        {config.preEnabled, prePassText, "pre pass", "EnablePre"},
    };
    for (const auto& memoryPass : memoryPasses) {
        if (memoryPass.enabled && memoryPass.text.empty()) {
            const std::string message = std::string("FXBase: the ") + memoryPass.pass +
                                        " is switched on but has no shader text: call " + memoryPass.call +
                                        " before Setup";
            FFGLLog::LogToHost(message.c_str());
            return FF_FAIL;
        }
    }
    return CompileInOrder(FrameworkProgramSources(), programs) ? FF_SUCCESS : FF_FAIL;
}

void FXBase::Clean()
{
    for (ffglex::FFGLShader& program : programs)
        program.FreeGLResources();
    fields.Release();
    stabilisedInput.Release();
    reveal.Release();
    scaledOutput.Release();
    memory.Release();
    debris.Release();
    perfLog.ReleaseQueries();
    passTimer.Release();
    pipeline.ResetForClean();
}
