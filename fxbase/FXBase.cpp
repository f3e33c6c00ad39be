#include "FXBase.h"

#include "FrameworkParams.h"
#include "FxShaders.h"
#include "ffglex/FFGLScopedBindings.h"

#include <algorithm>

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
    config.preFixedWidth = std::max(0, fixedWidth);
    config.preFixedHeight = std::max(0, fixedHeight);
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

void FXBase::Setup(const std::string& effectSource, bool studio3D, int autoMaterialRow, int defaultScope)
{
    config.studio3D = studio3D;
    config.autoMaterialRow = std::clamp(autoMaterialRow, 0, 9);
    AddFrameworkParams(*this, config, studio3D, defaultScope);
    SetFragmentShader(effectSource);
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
    return CompileInOrder(FrameworkProgramSources(), programs) ? FF_SUCCESS : FF_FAIL;
}

void FXBase::Clean()
{
    for (ffglex::FFGLShader& program : programs)
        program.FreeGLResources();
    pipeline.ResetForClean();
}

FFResult FXBase::Render(ProcessOpenGLStruct* record)
{
    if (!record || record->numInputTextures < 1 || !record->inputTextures || !record->inputTextures[0])
        return FF_FAIL;
    const FFGLTextureStruct& input = *record->inputTextures[0];
    if (input.Handle == 0 || input.HardwareWidth == 0 || input.HardwareHeight == 0)
        return FF_FAIL;

    const float maxU = float(input.Width) / float(input.HardwareWidth);
    const float maxV = float(input.Height) / float(input.HardwareHeight);
    ffglex::ScopedTextureUnitBinding inputBinding(0, input.Handle);
    shader.Set("inputTexture", 0);
    shader.Set("maxUV", maxU, maxV);
    OnBeforeMain();
    quad.Draw();
    OnAfterMain();
    return FF_SUCCESS;
}
