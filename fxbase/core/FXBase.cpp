#include "fxbase/core/FXBase.h"

#include "fxbase/core/FrameworkParams.h"
#include "fxbase/core/ShaderAssembly.h"
#include "fxbase/passes/BackgroundConstants.h"
#include "fxbase/passes/EffectProgramUniforms.h"
#include "shaders/FxShaders.h"

#include "ffgl/FFGLLog.h"

#include <algorithm>
#include <string>

namespace fx {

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

void FXBase::AddLookSwitch(std::string paramName)
{
    config.lookSwitches.push_back(std::move(paramName));
}

std::string FXBase::PreludeText()
{
    // The pieces every pass shares (luma weights, the picture read, the background's
    // constants), the common section, then the looks the wrapper uses, then the brand kit.
    return std::string(shaders_glsl::luma_weights) + shaders_glsl::picture_read + BackgroundGlslPiece() +
           shaders_glsl::prelude + shaders_glsl::prelude_looks + shaders_glsl::prelude_brand;
}

void FXBase::Setup(const std::string& effectSource, bool studio3D, int autoMaterialRow, int defaultScope)
{
    config.studio3D = studio3D;
    config.autoMaterialRow = std::clamp(autoMaterialRow, 0, 9);
    AddFrameworkParams(*this, config, studio3D, defaultScope);
    capturePlate = dynamic_cast<const ffglqs::ParamEvent*>(FindParam(fxparam::kCapturePlate));
    if (studio3D)
        config.lookSwitches.emplace_back(fxparam::kStudio3D);
    if (config.motionParamsPresent)
        config.lookSwitches.emplace_back(fxparam::kMotionMode);
    // A name no parameter has would compile out nothing and only cost a second program.
    auto& switches = config.lookSwitches;
    switches.erase(std::remove_if(switches.begin(), switches.end(),
                                  [this](const std::string& name) { return FindParam(name.c_str()) == nullptr; }),
                   switches.end());

    fx::ShaderAssemblyInputs in;
    in.effectSource = effectSource;
    in.studio3D = config.studio3D;
    in.motionParamsPresent = config.motionParamsPresent;
    in.brandingEnabled = config.brandingEnabled;
    in.prePassEnabled = config.preEnabled;
    in.statePassEnabled = config.stateEnabled;
    in.guardText = shaders_glsl::guards;
    in.preludeText = PreludeText();
    in.wrapperText = shaders_glsl::wrapper;
    SetFragmentShader(fx::MainPassText(in));
    prePassText = fx::PrePassText(in);
    statePassText = fx::StatePassText(in);
}

std::vector<ProgramSource> FXBase::FrameworkProgramSources() const
{
    std::vector<ProgramSource> sources;
    for (FrameworkProgram program : ProgramsToCompile(config)) {
        const fx::PassProgramText& text = FrameworkProgramRowOf(program).text;
        ProgramSource source{program, fx::PassVertexText(), fx::FragmentText(text)};
        if (text.vertex == fx::VertexStage::MainPass) {
            // Built from the effect's source like the main pass, so they see i_uv.
            const std::string& assembled = program == FrameworkProgram::State ? statePassText : prePassText;
            source.vertexText = GetVertexText();
            source.fragmentText = assembled.empty() ? std::string() : BuildFragmentText(assembled);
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
    if (!CompileInOrder(FrameworkProgramSources(), programs))
        return FF_FAIL;
    // The kit has linked the main program before Init.
    mainUniforms.Resolve(shader, kEffectUniforms);
    mainUniforms.SetSamplers(kEffectSamplers);
    if (!config.lookSwitches.empty()) {
        if (!restingMain.Compile(GetVertexText(), GetMainFragmentText(config.lookSwitches), "main, looks at rest"))
            return FF_FAIL;
        restingUniforms.Resolve(restingMain, kEffectUniforms);
        restingUniforms.SetSamplers(kEffectSamplers);
    }
    return FF_SUCCESS;
}

void FXBase::Clean()
{
    for (fx::PassProgram& program : programs)
        program.Release();
    mainUniforms.Clear();
    restingMain.FreeGLResources();
    restingUniforms.Clear();
    fields.Release();
    temporal.Release();
    plates.Release();
    scaledOutput.Release();
    memory.Release();
    debris.Release();
    perfLog.ReleaseQueries();
    passTimer.Release();
    pipeline.ResetForClean();
}

} // namespace fx
