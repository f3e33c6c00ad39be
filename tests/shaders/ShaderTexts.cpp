/*
 * Builds whole fragment-program strings for the tests. KitHeaderAndParams is the common front of
 * every program: MainProgram adds the framework's main pass assembled from RealInputs, while
 * FunctionProgram writes the switches, declarations and guards itself and sends the prelude plus
 * the test's code through the guarded-call rewrite. Every piece is joined through AppendLine.
 */
#include "ShaderTexts.h"

#include "fxbase/core/FXBase.h"

#include "ffgl/FFGLKitShaders.h"
#include "shaders/FxShaders.h"

namespace shtest {
namespace {

void AppendLine(std::string& out, std::string_view piece)
{
    // A newline goes in only when the text so far is non-empty and unterminated, so two pieces
    // never share a line, and an empty start gets no leading newline.
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += piece;
}

} // namespace

std::string FullPrelude()
{
    return fx::FXBase::PreludeText();
}

std::string KitHeaderAndParams(bool studio3D, bool motionParams)
{
    std::string text = ffgl_glsl::effect_header;
    const auto param = [&text](const char* name) { AppendLine(text, std::string("uniform float ") + name + ";\n"); };
    if (motionParams) {
        param("Motion_Mode");
        param("Motion");
        param("Motion_Sens");
        param("Motion_Decay");
    }
    if (studio3D)
        param("Studio_3D");
    for (const char* name : {"Debris", "Collide", "Ground", "Material", "Edge_Smooth", "Inertia", "Scope",
                             "Mask_Source", "Luma_Key", "Render_Scale", "Plate_Memory"})
        param(name);
    for (const char* name : {"Capture_Plate", "Show_Mask"})
        AppendLine(text, std::string("uniform bool ") + name + ";\n");
    return text;
}

fx::ShaderAssemblyInputs RealInputs(std::string effectSource, bool studio3D, bool motionParams, bool brand)
{
    fx::ShaderAssemblyInputs in;
    in.effectSource = std::move(effectSource);
    in.studio3D = studio3D;
    in.motionParamsPresent = motionParams;
    in.brandingEnabled = brand;
    in.guardText = shaders_glsl::guards;
    in.preludeText = FullPrelude();
    in.wrapperText = shaders_glsl::wrapper;
    return in;
}

std::string MainProgram(const fx::ShaderAssemblyInputs& in)
{
    // The header takes its flags from the inputs, so the uniforms it declares match what the
    // assembled main pass expects.
    std::string text = KitHeaderAndParams(in.studio3D, in.motionParamsPresent);
    AppendLine(text, fx::MainPassText(in));
    return text;
}

std::string FunctionProgram(std::string_view code)
{
    std::string text = KitHeaderAndParams();
    AppendLine(text, fx::SwitchLine("FX_GENERIC_INERTIA", true));
    AppendLine(text, fx::SwitchLine("FX_MAKE_3D", true));
    AppendLine(text, fx::SwitchLine("FX_MOTION_REVEAL", true));
    AppendLine(text, fx::SwitchLine("FX_BRAND", false));
    AppendLine(text, fx::DeclarationLines());
    AppendLine(text, shaders_glsl::guards);
    std::string body = FullPrelude();
    AppendLine(body, code);
    // The guards are appended as written; only the prelude plus the test code pass through the
    // rewrite.
    AppendLine(text, fx::RewriteGuardedCalls(body));
    return text;
}

} // namespace shtest
