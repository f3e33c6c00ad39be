/*
 * Builds and runs the kit's effect base. InitGL compiles the main-pass program from the vertex
 * text and a fragment text made of the header, one declaration per parameter and the effect's
 * code, then sets up the quad and calls the derived Init; DeInitGL undoes this only after InitGL
 * got that far. Each ProcessOpenGL advances the frame count and the clock, consumes event latches,
 * binds the main program, sends the default uniforms and the parameter values, and then calls
 * Update and Render. A parameter added after InitGL has no declaration in the compiled program.
 */
#include "ffgl/ffglqs/Plugin.h"

#include "ffgl/FFGLGlew.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ffglqs {
namespace {

// Read once, in the constructor. Only the exact text "1" selects host time; "true" or "01" keeps
// the system clock.
bool TimeFromHostRequested()
{
    const char* value = std::getenv("FFGL_TIME_FROM_HOST");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace

Plugin::Plugin() : timeFromHost(TimeFromHostRequested()) {}

FFResult Plugin::InitGL(const FFGLViewportStruct* viewport)
{
    // A zero-sized or missing viewport fails before any GL work, so there is nothing to release.
    if (!viewport || viewport->width == 0 || viewport->height == 0)
        return FF_FAIL;
    // This failure returns before glInitialised is set, so a later DeInitGL stays a no-op.
    if (!ffgl::InitGlewOnce())
        return FF_FAIL;
    currentViewport = *viewport;
    glInitialised = true; // from here DeInitGL has something to undo
    // Steps run in order and stop at the first failure. DeInitGL then frees the shader and quad
    // and calls Clean even when Init never ran, so Clean must cope with a partial or absent Init.
    if (!shader.Compile(vertexText, GetMainFragmentText()) || !quad.Initialise() || Init() != FF_SUCCESS) {
        DeInitGL();
        return FF_FAIL;
    }
    return FF_SUCCESS;
}

FFResult Plugin::DeInitGL()
{
    if (!glInitialised)
        return FF_SUCCESS;
    shader.FreeGLResources();
    quad.Release();
    Clean();
    glInitialised = false;
    return FF_SUCCESS;
}

FFResult Plugin::ProcessOpenGL(ProcessOpenGLStruct* record)
{
    if (!glInitialised || !record)
        return FF_FAIL;
    // Starts at 0, so the first frame sends frame 1.
    ++frame;
    // With the system clock, the first frame's deltaTime is the whole time since construction:
    // built 2.5 s earlier, timeNow goes from 0 to 2.5 and deltaTime is 2.5.
    const float now = timeFromHost
                          ? static_cast<float>(GetHostTime())
                          : std::chrono::duration<float>(std::chrono::steady_clock::now() - constructed).count();
    deltaTime = now - timeNow;
    timeNow = now;
    // Once per frame, before anything reads them: a press since the previous frame
    // belongs to this one, however many passes send the parameters.
    for (ParamEvent* event : events)
        event->Consume();

    // Keeps the main program bound through Update and Render, and the uniform sets below need it
    // bound.
    ffglex::ScopedShaderBinding binding(shader.GetGLID());
    SendDefaultUniforms(shader);
    SendParams(shader);
    Update();
    return Render(record);
}

void Plugin::AddParam(std::shared_ptr<Param> param)
{
    if (!param)
        return;
    // A non-owning pointer; it stays valid because params keeps the shared_ptr and nothing removes
    // parameters.
    if (auto* event = dynamic_cast<ParamEvent*>(param.get()))
        events.push_back(event);
    params.push_back(std::move(param));
}

std::shared_ptr<Param> Plugin::GetParam(unsigned index) const
{
    // An out-of-range index gives null rather than throwing.
    return index < params.size() ? params[index] : nullptr;
}

Param* Plugin::FindParam(const char* name) const
{
    for (const auto& param : params)
        if (std::strcmp(param->GetName().c_str(), name) == 0)
            return param.get();
    return nullptr;
}

void Plugin::SetParamDisplayName(unsigned index, std::string displayName, bool notifyHost)
{
    // Hosts of this interface cannot be told about a rename after the fact; the name is
    // read when they query it.
    (void)notifyHost;
    if (index < params.size())
        params[index]->SetDisplayName(std::move(displayName));
}

std::string Plugin::BuildFragmentText(const std::string& code, const std::vector<std::string>& zeroed) const
{
    std::string text = fragmentHeader;
    // Without the newline the first declaration would join the header's last line.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    for (const auto& param : params) {
        // Events are declared as bool too; SendParams sends both kinds as 0 or 1.
        const bool isBool = param->GetType() == FF_TYPE_BOOLEAN || param->GetType() == FF_TYPE_EVENT;
        // With zeroed {"glow"} and a range named glow, this writes "const float glow = 0.0;".
        const bool isZeroed = std::find(zeroed.begin(), zeroed.end(), param->GetName()) != zeroed.end();
        if (isZeroed)
            text += isBool ? "const bool " : "const float ";
        else
            text += isBool ? "uniform bool " : "uniform float ";
        text += param->GetName();
        if (isZeroed)
            text += isBool ? " = false" : " = 0.0";
        text += ";\n";
    }
    text += code;
    return text;
}

void Plugin::SendDefaultUniforms(const ffglex::FFGLShader& program) const
{
    program.Set("time", timeNow);
    program.Set("deltaTime", deltaTime);
    program.Set("frame", frame);
    program.Set("resolution", float(currentViewport.width), float(currentViewport.height));
    program.Set("bpm", bpm);
    program.Set("phase", barPhase);
}

void Plugin::SendParams(const ffglex::FFGLShader& program) const
{
    for (const auto& param : params) {
        const bool isBool = param->GetType() == FF_TYPE_BOOLEAN || param->GetType() == FF_TYPE_EVENT;
        // For an event the shader value is 1 only in the frame that consumed a press.
        if (isBool)
            program.Set(param->GetName().c_str(), param->GetShaderValue() > 0.5f ? 1 : 0);
        else
            program.Set(param->GetName().c_str(), param->GetShaderValue());
    }
}

} // namespace ffglqs
