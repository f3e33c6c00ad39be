// The mask pass and the blur pass on a real GL context, compared texel by texel with the
// CPU model in MaskFieldReference. Both run with the framework's pass vertex stage, as
// FXBase builds them.
//
// Most tests render into small fields (a few hundred texels) with a matching fieldTexel:
// the passes depend only on fieldTexel, dir and uv, and small fields keep failures readable.
// The chain test runs the code Render calls, on the framework's own 480 x 16 field targets.
#include "fxbase/pipeline/PassRegistry.h"
#include "fxbase/frame/BackgroundRules.h"
#include "fxbase/frame/FieldTargets.h"
#include "GlTest.h"
#include "fxbase/passes/MaskFieldPasses.h"
#include "fxbase/passes/MaskPass.h"
#include "ImageComparison.h"
#include "MaskFieldReference.h"
#include "fxbase/frame/PipelineRules.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

#include "ffglhost/PixelReadBack.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace fx;

namespace {

using maskref::Image;
using maskref::Rgba;

// ---- GL rig ---------------------------------------------------------------------------------

std::string CompileLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log;
}

// The whole fragment text of a framework program, as Init compiles it.
std::string FrameworkText(FrameworkProgram program)
{
    return fx::FragmentText(FrameworkProgramRowOf(program).text);
}

// A framework pass program: the shared pass vertex stage and one of the pass fragments.
class PassProgram {
public:
    explicit PassProgram(const char* fragmentSource)
    {
        const GLuint vertex = Stage(GL_VERTEX_SHADER, fx::PassVertexText(), "vertex");
        const GLuint fragment = Stage(GL_FRAGMENT_SHADER, fragmentSource, "fragment");
        if (vertex == 0 || fragment == 0)
            return;
        id_ = glCreateProgram();
        glAttachShader(id_, vertex);
        glAttachShader(id_, fragment);
        glLinkProgram(id_);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = GL_FALSE;
        glGetProgramiv(id_, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[2048] = {};
            glGetProgramInfoLog(id_, sizeof log, nullptr, log);
            error_ += std::string("link: ") + log;
            glDeleteProgram(id_);
            id_ = 0;
        }
    }
    PassProgram(const PassProgram&) = delete;
    PassProgram& operator=(const PassProgram&) = delete;
    ~PassProgram()
    {
        if (id_ != 0)
            glDeleteProgram(id_);
    }

    GLuint Id() const { return id_; }
    const std::string& Error() const { return error_; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint Stage(GLenum type, const char* source, const char* name)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok)
            return shader;
        error_ += std::string(name) + ": " + CompileLog(shader);
        glDeleteShader(shader);
        return 0;
    }

    GLuint id_ = 0;
    std::string error_;
};

// Two triangles over clip space with uv 0..1, fed to attributes 0 (vPosition) and 1 (vUV)
// as the kit's quad is.
class Quad {
public:
    Quad()
    {
        const float vertices[] = {
            // x, y, z, w, u, v
            -1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, 1,  1, 0, 1, 1, 1,
            -1, -1, 0, 1, 0, 0, 1, 1,  0, 1, 1, 1, -1, 1, 0, 1, 0, 1,
        };
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
        const GLsizei stride = 6 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    Quad(const Quad&) = delete;
    Quad& operator=(const Quad&) = delete;
    ~Quad()
    {
        glDeleteBuffers(1, &vbo_);
        glDeleteVertexArrays(1, &vao_);
    }
    void Draw() const
    {
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
    }

private:
    GLuint vao_ = 0, vbo_ = 0;
};

// A render target as the framework makes them: one float colour texture, linear, clamp to
// edge. RGBA16F is the field format; RGBA32F gives exact read-back.
class Target {
public:
    Target(int width, int height, GLenum internalFormat) : width_(width), height_(height)
    {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target()
    {
        glDeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &texture_);
    }

    bool Complete() const { return complete_; }
    GLuint Texture() const { return texture_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Draws `program` over the whole target with `texture` on unit 0 as `sampler`.
    void Draw(const PassProgram& program, const Quad& quad, const char* sampler, GLuint texture,
              const std::function<void()>& setUniforms) const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, width_, height_);
        glUseProgram(program.Id());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(program.Uniform(sampler), 0);
        setUniforms();
        quad.Draw();
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    Image Read() const
    {
        const std::vector<float> values =
            ffglhost::ReadPixelsRGBAFloat(fbo_, {0, 0, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)});
        Image image(width_, height_);
        for (size_t i = 0; i < image.texels.size(); ++i)
            image.texels[i] = {values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
        return image;
    }

private:
    int width_, height_;
    GLuint texture_ = 0, fbo_ = 0;
    bool complete_ = false;
};

// The image as an RGBA32F texture, the whole texture: pictures that do not fill it carry
// their surroundings in the image.
ffglhost::Texture2D Upload(const Image& image)
{
    std::vector<float> values;
    values.reserve(image.texels.size() * 4);
    for (const Rgba& t : image.texels) {
        values.push_back(static_cast<float>(t.r));
        values.push_back(static_cast<float>(t.g));
        values.push_back(static_cast<float>(t.b));
        values.push_back(static_cast<float>(t.a));
    }
    ffglhost::Texture2D texture =
        ffglhost::Texture2D::Create(image.width, image.height, ffglhost::PixelFormat::RGBA32F);
    texture.UploadPicture(image.width, image.height, values.data());
    return texture;
}

// What a framework target holds, read back as floats.
Image ReadField(const ffglex::FFGLFBO& target)
{
    const std::vector<float> values = ffglhost::ReadPixelsRGBAFloat(
        target.GetGLID(), {0, 0, static_cast<uint32_t>(target.GetWidth()), static_cast<uint32_t>(target.GetHeight())});
    Image image(target.GetWidth(), target.GetHeight());
    for (size_t i = 0; i < image.texels.size(); ++i)
        image.texels[i] = {values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
    return image;
}

// ---- Fixtures -------------------------------------------------------------------------------

// Values as the GPU will hold them, so the reference starts from the same input.
Image AsFloats(Image image)
{
    for (Rgba& t : image.texels)
        t = {static_cast<float>(t.r), static_cast<float>(t.g), static_cast<float>(t.b), static_cast<float>(t.a)};
    return image;
}

Image Uniform(int width, int height, Rgba value)
{
    Image image(width, height);
    std::fill(image.texels.begin(), image.texels.end(), value);
    return AsFloats(image);
}

// A keyed performer: a transparent margin, a column whose alpha is below the 1e-4 floor but
// carries colour anyway, then alpha rising across the picture with varied colours (luma
// from 0 to 1), premultiplied.
Image Performer(int width, int height)
{
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double r = ((x * 5 + y * 3) % 10) / 9.0;
            const double g = ((x * 2 + y * 7) % 10) / 9.0;
            const double b = ((x + y * 4) % 10) / 9.0;
            double a = std::min(1.0, (x - 2) / 6.0) * (y % 3 == 0 ? 1.0 : 0.7);
            if (x < 2)
                a = 0;
            if (x == 2) {
                image.at(x, y) = {0.6, 0.6, 0.6, 5e-5};
                continue;
            }
            image.at(x, y) = {r * a, g * a, b * a, a};
        }
    }
    return AsFloats(image);
}

// Opaque, coloured: every texel covers fully.
Image Opaque(int width, int height)
{
    Image image = Performer(width, height);
    for (Rgba& t : image.texels) {
        const double a = t.a > 1e-4 ? t.a : 1.0;
        t = {std::min(1.0, t.r / a), std::min(1.0, t.g / a), std::min(1.0, t.b / a), 1.0};
    }
    return AsFloats(image);
}

// `picture` in the lower-left corner of a larger texture whose remaining texels are opaque
// magenta, which must never reach the mask.
Image Padded(const Image& picture, int width, int height)
{
    Image image = Uniform(width, height, {1, 0, 1, 1});
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            image.at(x, y) = picture.at(x, y);
    return image;
}

// ---- Comparison -----------------------------------------------------------------------------

using cpuimage::ExpectNear;

// ---- Mask pass ------------------------------------------------------------------------------

class MaskFieldPassesTest : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        quad_ = std::make_unique<Quad>();
        mask_ = std::make_unique<PassProgram>(FrameworkText(FrameworkProgram::Mask).c_str());
        blur_ = std::make_unique<PassProgram>(FrameworkText(FrameworkProgram::Blur).c_str());
        ASSERT_NE(mask_->Id(), 0u) << mask_->Error();
        ASSERT_NE(blur_->Id(), 0u) << blur_->Error();
    }
    void TearDown() override
    {
        blur_.reset();
        mask_.reset();
        quad_.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    struct MaskInput {
        const Image* texture; // the whole input texture
        int pictureWidth, pictureHeight;
    };

    maskref::MaskParams Params(const MaskInput& in, float texelX, float texelY, float mode, float lumaKey) const
    {
        const fx::Vec2f maxUV = fx::MaxUV({in.pictureWidth, in.pictureHeight}, {in.texture->width, in.texture->height});
        maskref::MaskParams p;
        p.maxU = maxUV.x;
        p.maxV = maxUV.y;
        p.pictureWidth = in.pictureWidth;
        p.pictureHeight = in.pictureHeight;
        p.fieldTexelX = texelX;
        p.fieldTexelY = texelY;
        p.maskMode = mode;
        p.lumaKey = lumaKey;
        return p;
    }

    void DrawMask(const Target& target, GLuint input, const maskref::MaskParams& p, GLuint matte = 0) const
    {
        target.Draw(*mask_, *quad_, "inputTexture", input, [&] {
            glUniform2f(mask_->Uniform("maxUV"), static_cast<float>(p.maxU), static_cast<float>(p.maxV));
            glUniform2f(mask_->Uniform("fieldTexel"), static_cast<float>(p.fieldTexelX),
                        static_cast<float>(p.fieldTexelY));
            glUniform1f(mask_->Uniform("maskMode"), static_cast<float>(p.maskMode));
            glUniform1f(mask_->Uniform("lumaKey"), static_cast<float>(p.lumaKey));
            // Without a background matte its sampler reads an empty unit, and says so.
            glUniform1i(mask_->Uniform("matteTexture"), int(maskunit::kMatte));
            glUniform1i(mask_->Uniform("matteReady"), matte != 0 ? 1 : 0);
            glActiveTexture(GL_TEXTURE0 + maskunit::kMatte);
            glBindTexture(GL_TEXTURE_2D, matte);
            glActiveTexture(GL_TEXTURE0);
        });
    }

    void DrawBlur(const Target& target, GLuint src, fx::Vec2f dir, float passIndex) const
    {
        target.Draw(*blur_, *quad_, "src", src, [&] {
            glUniform2f(blur_->Uniform("dir"), dir.x, dir.y);
            glUniform1f(blur_->Uniform("passIndex"), passIndex);
        });
    }

    // Mask pass of `in` into a fresh width x height RGBA32F field.
    Image RunMask(const MaskInput& in, int width, int height, float mode, float lumaKey) const
    {
        const ffglhost::Texture2D texture = Upload(*in.texture);
        Target field(width, height, GL_RGBA32F);
        EXPECT_TRUE(field.Complete());
        DrawMask(field, texture.Id(), Params(in, 1.0f / width, 1.0f / height, mode, lumaKey));
        return field.Read();
    }

    std::unique_ptr<Quad> quad_;
    std::unique_ptr<PassProgram> mask_, blur_;
};

constexpr int kFieldW = 16, kFieldH = 10;     // more field texels than picture texels,
constexpr int kPictureW = 12, kPictureH = 8;  // so filtering at the picture's edge shows
constexpr int kTextureW = 16, kTextureH = 12; // maxUV = (0.75, 0.667)
constexpr double kExact = 2e-5;               // float32 targets, float filtering

TEST_F(MaskFieldPassesTest, MaskPassMatchesTheReferenceForEveryModeValue)
{
    const Image texture = Padded(Performer(kPictureW, kPictureH), kTextureW, kTextureH);
    const MaskInput in{&texture, kPictureW, kPictureH};
    const float lumaKey = 0.4f;

    // The fixture must tell the modes apart, or a mode mix-up would pass unnoticed.
    auto reference = [&](float mode) {
        return maskref::MaskPass(texture, Params(in, 1.0f / kFieldW, 1.0f / kFieldH, mode, lumaKey), kFieldW, kFieldH);
    };
    auto maxDifference = [](const Image& a, const Image& b) {
        double d = 0;
        for (size_t i = 0; i < a.texels.size(); ++i)
            d = std::max(d, std::abs(a.texels[i].r - b.texels[i].r));
        return d;
    };
    ASSERT_GT(maxDifference(reference(0), reference(1)), 0.2);
    ASSERT_GT(maxDifference(reference(0), reference(3)), 0.2);
    ASSERT_GT(maxDifference(reference(1), reference(3)), 0.2);

    for (float mode : {0.0f, 0.4f, 0.6f, 1.0f, 1.4f, 2.0f, 2.4f, 3.0f, 3.4f, 4.0f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "maskMode " << mode);
        ExpectNear(RunMask(in, kFieldW, kFieldH, mode, lumaKey), reference(mode), kExact, "mask pass");
    }
}

// "Background": the coverage is the matte in the plate's alpha, at the plate's own size
// (half the field's), filtered at each of the four taps; the luma still comes from the
// input. A matte of hard and soft texels, with its edge inside the field, shows a wrong
// channel, a wrong filter or a wrong scale.
TEST_F(MaskFieldPassesTest, MaskPassReadsTheBackgroundMatteFiltered)
{
    const Image texture = Padded(Performer(kPictureW, kPictureH), kTextureW, kTextureH);
    const MaskInput in{&texture, kPictureW, kPictureH};
    const fx::Size grid = fx::PlateSizeOf({kFieldW, kFieldH});
    Image plate(grid.width, grid.height);
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x) {
            const double matte = (x >= 2 && x <= 5 && y >= 1 && y <= 3) ? 1.0 : (x == 6 && y == 2 ? 0.5 : 0.0);
            // The colour is unlike the matte, so that reading a colour channel shows.
            plate.at(x, y) = {0.9 - matte * 0.5, 0.3, 0.7, matte};
        }
    const ffglhost::Texture2D input = Upload(texture);
    const ffglhost::Texture2D matte = Upload(plate);
    Target field(kFieldW, kFieldH, GL_RGBA32F);
    ASSERT_TRUE(field.Complete());
    maskref::MaskParams p = Params(in, 1.0f / kFieldW, 1.0f / kFieldH, 2.0f, 0.4f);
    DrawMask(field, input.Id(), p, matte.Id());
    p.matte = &plate;
    const Image expected = maskref::MaskPass(texture, p, kFieldW, kFieldH);
    double soft = 0;
    for (const Rgba& t : expected.texels)
        soft = std::max(soft, std::min(t.r, 1.0 - t.r));
    ASSERT_GT(soft, 0.2) << "the filtered edge must show in the fixture";
    ExpectNear(field.Read(), expected, kExact, "mask pass, background");
}

TEST_F(MaskFieldPassesTest, MaskPassCoverageOfUniformInputs)
{
    struct Case {
        const char* what;
        Rgba input; // premultiplied
        float mode, lumaKey;
        double coverage, luma;
    };
    // straight (0.5, 0.5, 0.5) at alpha 0.5: alpha covers 0.5, luma key 0.48 covers
    // smoothstep(0.44, 0.52, 0.5) = 0.84375, full frame 1; so each mode is told apart.
    const Rgba halfGrey{0.25, 0.25, 0.25, 0.5};
    const double colourLuma = 0.299 * 0.2 + 0.587 * 0.5 + 0.114 * 0.8;
    const std::vector<Case> cases = {
        {"transparent, alpha", {0, 0, 0, 0}, 0, 0.12f, 0, 0},
        {"transparent, luma key", {0, 0, 0, 0}, 1, 0.12f, 0, 0},
        {"transparent, full frame", {0, 0, 0, 0}, 3, 0.12f, 1, 0},
        {"background without a matte reads empty", {0.2, 0.5, 0.8, 1}, 2, 0.12f, 0, colourLuma},
        {"opaque colour, alpha", {0.2, 0.5, 0.8, 1}, 0, 0.12f, 1, colourLuma},
        {"half-covered colour, alpha", {0.1, 0.25, 0.4, 0.5}, 0, 0.12f, 0.5, 0.5 * colourLuma},
        {"luma key at the threshold covers half", {0.25, 0.25, 0.25, 1}, 1, 0.25f, 0.5, 0.25},
        {"luma key uses the straight colour", {0.125, 0.125, 0.125, 0.5}, 1, 0.25f, 0.5, 0.125},
        {"luma key well above", {0.9, 0.9, 0.9, 1}, 1, 0.25f, 1, 0.9},
        {"luma key well below", {0.1, 0.1, 0.1, 1}, 1, 0.25f, 0, 0.1},
        // With a key this low even black would key in halfway; the alpha floor stops it.
        {"alpha below 1e-4 never keys in", {0.5, 0.5, 0.5, 5e-5}, 1, 0.02f, 0, 0},
        {"alpha below 1e-4 carries no luma", {0.5, 0.5, 0.5, 5e-5}, 0, 0.12f, 5e-5, 0},
        {"mode 0.4 is alpha", halfGrey, 0.4f, 0.48f, 0.5, 0.25},
        {"mode 0.6 is luma key", halfGrey, 0.6f, 0.48f, 0.84375, 0.25},
        {"mode 3.4 is full frame", halfGrey, 3.4f, 0.48f, 1, 0.25},
        {"mode 4 is alpha", halfGrey, 4.0f, 0.48f, 0.5, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A padded texture too: uniform content must stay uniform up to the picture's edge.
        const Image texture = Padded(Uniform(6, 5, c.input), 8, 8);
        const Image field = RunMask({&texture, 6, 5}, 8, 6, c.mode, c.lumaKey);
        ExpectNear(field, Uniform(8, 6, {c.coverage, 0, 0, c.luma}), 1e-5, c.what);
    }
}

// A picture smaller than its texture must give the same field as the picture alone: the
// mask never reads the texels beyond the picture, even where filtering near the edge would.
TEST_F(MaskFieldPassesTest, MaskPassReadsOnlyInsideThePicture)
{
    const Image picture = Performer(kPictureW, kPictureH);
    const Image padded = Padded(picture, kTextureW, kTextureH);
    for (float mode : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "maskMode " << mode);
        const Image alone = RunMask({&picture, kPictureW, kPictureH}, kFieldW, kFieldH, mode, 0.4f);
        const Image inside = RunMask({&padded, kPictureW, kPictureH}, kFieldW, kFieldH, mode, 0.4f);
        ExpectNear(inside, alone, kExact, "padded texture vs picture alone");
    }
}

// ---- Blur pass ------------------------------------------------------------------------------

// Different shapes per channel so that a pass reading the wrong channel shows: r a box and
// a spike near the edge (the large kernel reaches 21 texels, past the border), g a step,
// b blocks, a a ramp that must pass through.
Image BlurSource(int width, int height)
{
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba& t = image.at(x, y);
            t.r = (x >= 5 && x <= 9 && y >= 3 && y <= 6) || (x == width - 2 && y == height - 2) ? 1 : 0;
            t.g = y >= height / 2 ? 1 : 0.2;
            t.b = ((x / 3 + y / 3) % 2) ? 0.9 : 0.1;
            t.a = x / double(width - 1);
        }
    }
    return AsFloats(image);
}

TEST_F(MaskFieldPassesTest, BlurPassesMatchTheGaussianReference)
{
    constexpr int w = 24, h = 10;
    const Image source = BlurSource(w, h);
    const ffglhost::Texture2D src = Upload(source);
    const fx::Vec2f horizontal{1.0f / w, 0.0f};
    const fx::Vec2f vertical{0.0f, 1.0f / h};

    Target out(w, h, GL_RGBA32F);
    ASSERT_TRUE(out.Complete());

    DrawBlur(out, src.Id(), horizontal, 0.0f);
    ExpectNear(out.Read(), maskref::BlurPass(source, horizontal.x, horizontal.y, true), kExact, "horizontal pass");

    DrawBlur(out, src.Id(), vertical, 1.0f);
    ExpectNear(out.Read(), maskref::BlurPass(source, vertical.x, vertical.y, false), kExact, "vertical pass");
}

// The sequence Render runs, RunMaskFieldPasses with the framework's programs and field
// targets at the product's field size: mask pass, horizontal blur into the blur target,
// vertical blur back into the mask target, against the reference chain. The caller's
// framebuffer, viewport and bindings come back as they were.
TEST_F(MaskFieldPassesTest, MaskFieldChainAt480x16)
{
    const fx::Size fieldSize{fx::kFieldWidth, 16};
    const fx::Vec2f texel = fx::FieldTexel(fieldSize.height);
    const fx::Vec2f horizontal = fx::HorizontalBlurStep();
    const fx::Vec2f vertical = fx::VerticalBlurStep(fieldSize.height);
    constexpr int pw = 40, ph = 24, tw = 64, th = 32;
    constexpr float kLumaKey = 0.4f;
    // Half floats hold about 3 significant digits; three passes store into them.
    constexpr double kHalf = 2e-3;

    fx::PassProgram maskProgram, blurProgram;
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(maskProgram.Compile(FrameworkProgramRowOf(FrameworkProgram::Mask).text));
    ASSERT_TRUE(blurProgram.Compile(FrameworkProgramRowOf(FrameworkProgram::Blur).text));
    ASSERT_TRUE(quad.Initialise());

    // What the host had bound, to come back to.
    ffglex::FFGLFBO host;
    ASSERT_TRUE(host.Initialise(8, 8, GL_RGBA8));
    glBindFramebuffer(GL_FRAMEBUFFER, host.GetGLID());
    const GLint hostViewport[4] = {1, 2, 5, 6};
    glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);

    struct Case {
        const char* what;
        Image picture;
        float mode;
        // When set, r, g and b must be exactly this everywhere (the blurs included).
        std::optional<double> constantCoverage;
    };
    const std::vector<Case> cases = {
        {"performer, alpha", Performer(pw, ph), 0, std::nullopt},
        {"performer, luma key", Performer(pw, ph), 1, std::nullopt},
        {"performer, full frame", Performer(pw, ph), 3, 1.0},
        {"transparent, alpha", Uniform(pw, ph, {}), 0, 0.0},
        {"transparent, luma key", Uniform(pw, ph, {}), 1, 0.0},
        {"transparent, full frame", Uniform(pw, ph, {}), 3, 1.0},
        // Clamping to the edge keeps the blurs at 1 up to the borders.
        {"opaque, alpha", Opaque(pw, ph), 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image texture = Padded(c.picture, tw, th);
        const ffglhost::Texture2D input = Upload(texture);
        FieldTargets targets;
        ASSERT_EQ(targets.Ensure(fieldSize, false), Ensured::Made);

        MaskFieldInputs in;
        in.inputTexture = input.Id();
        in.maxUV = fx::MaxUV({pw, ph}, {tw, th});
        in.fieldHeight = fieldSize.height;
        in.maskMode = c.mode;
        in.lumaKey = kLumaKey;
        RunMaskFieldPasses(in, maskProgram, blurProgram, quad, targets);

        GLint framebuffer = 0, viewport[4] = {}, program = 0, active = 0, bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(framebuffer), host.GetGLID());
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>(hostViewport, hostViewport + 4));
        EXPECT_EQ(program, 0);
        EXPECT_EQ(active, GL_TEXTURE0);
        EXPECT_EQ(bound, 0);

        const maskref::MaskParams params = Params({&texture, pw, ph}, texel.x, texel.y, c.mode, kLumaKey);
        const Image mask = maskref::MaskPass(texture, params, fieldSize.width, fieldSize.height);
        const Image across = maskref::BlurPass(mask, horizontal.x, horizontal.y, true);
        Image reference = maskref::BlurPass(across, vertical.x, vertical.y, false);
        if (c.constantCoverage) {
            for (Rgba& t : reference.texels)
                t.r = t.g = t.b = *c.constantCoverage;
        }
        ExpectNear(ReadField(targets.mask), reference, kHalf, "mask field");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace
