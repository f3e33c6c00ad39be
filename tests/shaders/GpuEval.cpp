/*
 * Joins the shader tests to the support quad. It rewrites GLSL texts so the kit's input
 * declarations become macros over v_uv, compiles them, uploads argument rows as RGBA32F textures,
 * draws over a float target and reads the result back as an image. Compare then picks the single
 * worst channel difference against a CPU reference.
 */
#include "GpuEval.h"

#include "ShaderTexts.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace shtest {

std::string ForSupportQuad(std::string text)
{
    const struct {
        std::string declaration, replacement;
    } inputs[] = {{"in vec2 i_uv;", "in vec2 v_uv;\n#define i_uv ( v_uv * maxUV )"},
                  {"in vec2 i_pictureUV;", "#define i_pictureUV v_uv"}};
    for (const auto& input : inputs) {
        // Only the first occurrence of each declaration is replaced; a text without it passes
        // through unchanged, and any use of i_uv then also needs maxUV declared in the text.
        const std::size_t pos = text.find(input.declaration);
        if (pos != std::string::npos)
            text.replace(pos, input.declaration.size(), input.replacement);
    }
    return text;
}

ffglhost::Expected<testsupport::QuadProgram> CompileProgramText(const std::string& text)
{
    return testsupport::QuadProgram::Compile(ForSupportQuad(text));
}

ffglhost::Expected<testsupport::QuadProgram> CompileFunctionProgram(const std::string& code)
{
    return CompileProgramText(FunctionProgram(code));
}

ffglhost::Texture2D MakeTexture(const shref::Image& image)
{
    auto texture = ffglhost::Texture2D::Create(uint32_t(image.w), uint32_t(image.h), ffglhost::PixelFormat::RGBA32F);
    texture.UploadPicture(uint32_t(image.w), uint32_t(image.h), image.rgba.data());
    return texture;
}

shref::Image Render(const testsupport::QuadProgram& program, int w, int h,
                    const std::vector<testsupport::SamplerInput>& inputs)
{
    shref::Image out(w, h);
    // The image is sized by w and h, but its pixels are whatever RenderToFloats returns for that
    // target.
    out.rgba = testsupport::RenderToFloats(program, uint32_t(w), uint32_t(h), inputs);
    // Also catches uniform setters that did not match the declared type.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return out;
}

shref::Image ArgumentRow(const std::vector<shref::vec4>& args)
{
    shref::Image row(int(args.size()), 1);
    for (int i = 0; i < row.w; ++i)
        row.set(i, 0, args[std::size_t(i)]);
    return row;
}

Difference Compare(const shref::Image& gpu, const shref::Image& cpu)
{
    Difference d;
    // Iterates over the CPU image's size, so the GPU image must be at least as large.
    for (int y = 0; y < cpu.h; ++y)
        for (int x = 0; x < cpu.w; ++x)
            for (int c = 0; c < 4; ++c) {
                const float g = gpu.fetch(x, y)[c], r = cpu.fetch(x, y)[c];
                // Absolute below 1, relative above: guards legitimately return 1e30 and more.
                float diff = 0.0f;
                // Example: r = 1e30, g = 1.00001e30 gives 1e-5 relative; r = 0.5, g = 0.50001
                // gives 1e-5 absolute.
                if (std::isnan(g) || std::isnan(r))
                    diff = std::isnan(g) == std::isnan(r) ? 0.0f : INFINITY;
                else if (g != r)
                    diff = std::fabs(g - r) / std::max(1.0f, std::fabs(r));
                // Ties keep the first location; when everything matches exactly, x, y and channel
                // stay -1.
                if (!(diff <= d.worst)) {
                    d.worst = diff;
                    d.x = x, d.y = y, d.channel = c, d.gpu = g, d.cpu = r;
                }
            }
    return d;
}

std::ostream& operator<<(std::ostream& os, const Difference& d)
{
    return os << "worst difference " << d.worst << " at (" << d.x << ", " << d.y << ") channel " << d.channel
              << ": gpu " << d.gpu << ", cpu " << d.cpu;
}

float WrappedDistance(float a, float b)
{
    const float d = std::fabs(a - b);
    // Example: 0.95 and 0.05 give d = 0.9, so the distance is 0.1.
    return std::min(d, 1.0f - d);
}

} // namespace shtest
