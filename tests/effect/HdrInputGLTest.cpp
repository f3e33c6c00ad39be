// High dynamic range input through plugMain: a float input whose colour runs above 1 and
// below 0 (and whose coverage strays outside 0..1, as a careless host's may) drawn into a
// float host target. Every frame must come out valid premultiplied colour, and no pass may
// leave a NaN or an infinity behind in any of the plug-in's float textures.
//
// The framework's fields and targets are private to the plug-in, but they are textures of
// the host's context: the test lists every texture name GL knows and reads back each float
// one. A NaN in any pass would stay in its target (or, in a ping-pong pair, in the half it
// wrote) until the next frame, and the fields are read back after every frame.
#include "GlTest.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ffglhost;

constexpr uint32_t kW = 192, kH = 108;
constexpr double kFps = 30.0;
// Enough frames for the temporal passes to leave their warm-up, the motion history and
// the spring to respond and debris to break off the moving body.
constexpr int kFrames = 6;
// Texture names are handed out from 1 and reused when freed; the plug-in's few dozen
// targets lie far below this.
constexpr GLuint kHighestTextureName = 1u << 14;
// The test's own float textures: the input and the host target.
constexpr int kOwnFloatTextures = 2;

// The body's centre (uv) and half-axes (uv vertically, P units across) at a frame.
double BodyCentreX(int frame)
{
    return 0.3 + 0.04 * frame;
}
constexpr double kBodyCentreY = 0.55, kBodyHalfWidth = 0.14, kBodyHalfHeight = 0.3;
// Its coverage bands: 1.4 and -0.3, in uv rows.
constexpr double kOverBandLow = 0.72, kOverBandHigh = 0.76, kUnderBandLow = 0.78, kUnderBandHigh = 0.8;
// Coverage that a NaN turned into 0 leaves in the core, even through the linear filtering
// of an 8-bit target; the temporal smoothing of a fast body's coverage stays far above it.
constexpr float kHole = 0.5f;

// Body coordinates: the ellipse is the unit circle.
void BodyXY(int frame, double u, double v, double& dx, double& dy)
{
    dx = (u - BodyCentreX(frame)) * kW / kH / kBodyHalfWidth;
    dy = (v - kBodyCentreY) / kBodyHalfHeight;
}

// Well inside the body and outside its odd coverage bands: the effect keeps the body
// there, whatever the settings (the drawing lags it by at most 0.02 uv, a fifth of the
// body's width).
bool InBodyCore(int frame, uint32_t x, uint32_t y)
{
    const double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
    double dx = 0.0, dy = 0.0;
    BodyXY(frame, u, v, dx, dy);
    return dx * dx + dy * dy < 0.5 * 0.5 && v < kOverBandLow;
}

// A body moving right over a transparent background, in float RGBA, premultiplied where
// that still means something. Its colour is far above 1 in red and below 0 in green, with
// a hot spot of 250; across its top runs a band of coverage 1.4 and one of -0.3; below it
// the background carries colour without coverage.
std::vector<float> HdrPicture(int frame)
{
    std::vector<float> rgba(std::size_t(kW) * kH * 4, 0.0f);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
            double dx = 0.0, dy = 0.0;
            BodyXY(frame, u, v, dx, dy);
            const double inside = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 30.0 + 0.5, 0.0, 1.0);
            float a = float(inside), r = 3.5f, g = -0.6f, b = 1.8f;
            if (inside > 0.0 && std::fabs(dx) < 0.15 && std::fabs(dy) < 0.1)
                r = g = b = 250.0f;
            if (inside > 0.0 && v > kOverBandLow && v < kOverBandHigh)
                a = 1.4f;
            if (inside > 0.0 && v > kUnderBandLow && v < kUnderBandHigh)
                a = -0.3f;
            float* p = &rgba[(std::size_t(y) * kW + x) * 4];
            p[0] = r * a, p[1] = g * a, p[2] = b * a, p[3] = a;
            if (inside == 0.0 && v < 0.2) {
                p[0] = -0.5f, p[1] = 2.0f, p[2] = 0.25f, p[3] = 0.0f;
            }
        }
    return rgba;
}

// What one pass of the scan found.
struct FloatTextures {
    int textures = 0;  // float textures read back
    int nonFinite = 0; // texels with a NaN or infinity in any channel
    std::string first; // where the first of them was
};

// Reads back every 2D float texture of the context.
FloatTextures ScanFloatTextures()
{
    FloatTextures found;
    GLint bound = 0, packBuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    std::vector<float> texels;
    for (GLuint name = 1; name <= kHighestTextureName; ++name) {
        if (!glIsTexture(name))
            continue;
        glBindTexture(GL_TEXTURE_2D, name);
        if (glGetError() != GL_NO_ERROR)
            continue; // a texture of another target
        GLint w = 0, h = 0, type = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_TYPE, &type);
        if (type != GL_FLOAT || w <= 0 || h <= 0)
            continue;
        ++found.textures;
        texels.assign(std::size_t(w) * std::size_t(h) * 4, 0.0f);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        for (std::size_t i = 0; i < texels.size(); ++i)
            if (!std::isfinite(texels[i]) && found.nonFinite++ == 0)
                found.first = "texture " + std::to_string(name) + " (" + std::to_string(w) + " x " + std::to_string(h) +
                              ") texel " + std::to_string(i / 4 % std::size_t(w)) + ", " +
                              std::to_string(i / 4 / std::size_t(w)) + " holds " + std::to_string(texels[i]);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    return found;
}

// Pixels that are not valid premultiplied colour: finite, coverage in 0..1, colour in
// 0..coverage.
int InvalidPixels(const std::vector<float>& f, std::string& first)
{
    int bad = 0;
    for (std::size_t i = 0; i < f.size(); i += 4) {
        const float a = f[i + 3];
        bool ok = std::isfinite(a) && a >= 0.0f && a <= 1.0f;
        for (int c = 0; c < 3; ++c)
            ok = ok && std::isfinite(f[i + c]) && f[i + c] >= 0.0f && f[i + c] <= a;
        if (!ok && bad++ == 0)
            first = "pixel " + std::to_string(i / 4 % kW) + ", " + std::to_string(i / 4 / kW) + " is (" +
                    std::to_string(f[i]) + ", " + std::to_string(f[i + 1]) + ", " + std::to_string(f[i + 2]) + ", " +
                    std::to_string(a) + ")";
    }
    return bad;
}

class HdrInput : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        const char* path = std::getenv("VORGLIMBO_PLUGIN");
        auto loaded = PluginLibrary::Load(path ? path : "VorGlimbo.so");
        ASSERT_TRUE(loaded) << loaded.Error();
        library_ = loaded.Take();
    }

    std::unique_ptr<PluginLibrary> library_;
};

TEST_F(HdrInput, FramesStayValidAndNoPassHoldsNaN)
{
    using Setting = std::pair<const char*, const char*>; // parameter, value or option label
    const struct {
        const char* what;
        std::vector<Setting> settings;
    } cases[] = {
        {"defaults", {}},
        {"Studio 3D 1", {{"Studio_3D", "1"}}},
        {"motion mode", {{"Motion_Mode", "Motion"}}},
        {"debris on", {{"Material", "Auto"}, {"Debris", "1"}}},
        {"render scale 50 %", {{"Render_Scale", "50%"}}},
        {"all of them",
         {{"Studio_3D", "1"},
          {"Motion_Mode", "Motion"},
          {"Material", "Auto"},
          {"Debris", "1"},
          {"Render_Scale", "50%"}}},
    };
    // Half floats are what hosts that work beyond 0..1 use; full floats once, with everything on.
    for (const PixelFormat format : {PixelFormat::RGBA16F, PixelFormat::RGBA32F})
        for (const auto& c : cases) {
            if (format == PixelFormat::RGBA32F && &c != &cases[std::size(cases) - 1])
                continue;
            SCOPED_TRACE(std::string(c.what) + (format == PixelFormat::RGBA16F ? ", half floats" : ", floats"));
            auto made = Framebuffer::Create(kW, kH, format);
            ASSERT_TRUE(made) << made.Error();
            Framebuffer output = std::move(*made);
            Texture2D input = Texture2D::Create(kW, kH, format);
            auto created = PluginInstance::Create(*library_, {0, 0, kW, kH});
            ASSERT_TRUE(created) << created.Error();
            PluginInstance instance = created.Take();
            for (const auto& [name, value] : c.settings) {
                char* end = nullptr;
                const float number = std::strtof(value, &end);
                const Status set =
                    *end == '\0' ? instance.SetParameter(name, number) : instance.SetParameter(name, value);
                ASSERT_TRUE(set) << name << ": " << set.Error();
            }
            for (int frame = 0; frame < kFrames; ++frame) {
                SCOPED_TRACE("frame " + std::to_string(frame));
                const std::vector<float> picture = HdrPicture(frame);
                input.UploadPicture(kW, kH, picture.data());
                glBindFramebuffer(GL_FRAMEBUFFER, output.Id());
                glViewport(0, 0, kW, kH);
                output.Clear(0.3f, 0.0f, 0.6f, 1.0f);
                instance.SetTime(frame / kFps);
                ASSERT_EQ(instance.ProcessFrame(InputTexture::Whole(input), output.Id()), FF_SUCCESS);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the plug-in left a GL error";

                const std::vector<float> out = ReadPixelsRGBAFloat(output.Id(), {0, 0, kW, kH});
                std::string first;
                EXPECT_EQ(InvalidPixels(out, first), 0) << first;
                // The final guard turns a NaN into transparent black, and the 8-bit targets
                // (stabilised input, reveal, effect and scaled output) store it as 0, so a NaN
                // in those passes shows as a hole in the body's core.
                int holes = 0;
                for (uint32_t y = 0; y < kH; ++y)
                    for (uint32_t x = 0; x < kW; ++x)
                        holes += InBodyCore(frame, x, y) && out[(std::size_t(y) * kW + x) * 4 + 3] < kHole;
                EXPECT_EQ(holes, 0) << "holes in the body's core";
                const FloatTextures scan = ScanFloatTextures();
                EXPECT_EQ(scan.nonFinite, 0) << scan.first;
                EXPECT_GT(scan.textures, kOwnFloatTextures) << "the scan saw none of the plug-in's fields";
            }
        }
}

} // namespace
