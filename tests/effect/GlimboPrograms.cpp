/*
 * Builds the effect tests' shader texts from the Glimbo source and moves images into and out of
 * GL. PluginMainPass returns the plug-in's own main pass. EffectProgram assembles the same pass
 * with the caller's entry as the wrapper. CompileForQuad rewrites the kit inputs for the support
 * quad, and Upload and Render bridge images and textures.
 */
#include "GlimboPrograms.h"

#include "fxbase/core/FXBase.h"
#include "shaders/FxShaders.h"
#include "effect/GlimboShaders.h"
#include "fxbase/core/ShaderAssembly.h"
#include "effect/ZEMA_Glimbo.h"

using namespace fx;

namespace glimbotest {

std::string PluginMainPass()
{
    const ZEMA_Glimbo effect;
    return effect.GetMainFragmentText();
}

std::string EffectProgram(const std::string& entry)
{
    const ZEMA_Glimbo effect;
    // The config's switches are copied so the assembly picks the same branches as the plug-in's
    // own main pass.
    fx::ShaderAssemblyInputs in;
    in.effectSource = effect_glsl::glimbo;
    in.studio3D = effect.GetConfig().studio3D;
    in.motionParamsPresent = effect.GetConfig().motionParamsPresent;
    in.brandingEnabled = effect.GetConfig().brandingEnabled;
    in.guardText = shaders_glsl::guards;
    in.preludeText = FXBase::PreludeText();
    in.wrapperText = entry;
    return effect.BuildFragmentText(fx::MainPassText(in));
}

ffglhost::Expected<testsupport::QuadProgram> CompileForQuad(std::string text)
{
    const struct {
        std::string declaration, replacement;
    } inputs[] = {{"in vec2 i_uv;", "in vec2 v_uv;\n#define i_uv ( v_uv * maxUV )"},
                  {"in vec2 i_pictureUV;", "#define i_pictureUV v_uv"}};
    // Only the first occurrence of each declaration is replaced, and a text without it passes
    // through unchanged.
    for (const auto& input : inputs) {
        const std::size_t at = text.find(input.declaration);
        if (at != std::string::npos)
            text.replace(at, input.declaration.size(), input.replacement);
    }
    return testsupport::QuadProgram::Compile(text);
}

ffglhost::Texture2D Upload(const shref::Image& image)
{
    auto texture = ffglhost::Texture2D::Create(uint32_t(image.w), uint32_t(image.h), ffglhost::PixelFormat::RGBA32F);
    texture.UploadPicture(uint32_t(image.w), uint32_t(image.h), image.rgba.data());
    return texture;
}

shref::Image Render(const testsupport::QuadProgram& program, int w, int h,
                    const std::vector<testsupport::SamplerInput>& inputs)
{
    shref::Image out(w, h);
    out.rgba = testsupport::RenderToFloats(program, uint32_t(w), uint32_t(h), inputs);
    return out;
}

} // namespace glimbotest
