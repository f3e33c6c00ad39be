// The input stabiliser as a host sees it, through plugMain on the headless host: what the
// host's texture record says about the input's size, how fast a smoothed alpha reaches the
// input at different frame rates, and the default path with its blend floor taken from the
// frame step the previous frame stored.
//
// Most frames here are strips two pixels high: the analysis fields are 480 texels wide
// whatever the picture, and a wide strip keeps them at their smallest height, so that the
// long sequences stay cheap. The output goes into a float framebuffer, so that alpha reads
// back exactly as the plug-in wrote it.
#include "GlTest.h"
#include "TemporalReference.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ffglhost;

using Settings = std::vector<std::pair<std::string, float>>;
using Frame = std::vector<float>; // RGBA floats, rows bottom to top

constexpr double kLevel = 1.0 / 255.0;

// Premultiplied bytes of a straight mid-grey at alpha `a` (0..255).
void PutGrey(std::vector<uint8_t>& rgba, std::size_t texel, int a)
{
    const auto grey = uint8_t(std::lround(0.5 * a));
    rgba[4 * texel] = rgba[4 * texel + 1] = rgba[4 * texel + 2] = grey;
    rgba[4 * texel + 3] = uint8_t(a);
}

class StabilisedInputFrames : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        const char* path = std::getenv("VORGLIMBO_PLUGIN");
        auto loaded = PluginLibrary::Load(path ? path : "VorGlimbo.so");
        ASSERT_TRUE(loaded) << loaded.Error();
        library = loaded.Take();
    }
    void TearDown() override { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

    // A host of one instance at a viewport of w x h.
    struct Host {
        Framebuffer output;
        std::optional<PluginInstance> instance;
        uint32_t width = 0, height = 0;
    };

    Host Start(uint32_t width, uint32_t height, const Settings& settings)
    {
        Host host;
        host.width = width;
        host.height = height;
        auto fb = Framebuffer::Create(width, height, PixelFormat::RGBA32F);
        EXPECT_TRUE(fb) << fb.Error();
        if (fb)
            host.output = fb.Take();
        auto made = PluginInstance::Create(*library, {0, 0, width, height});
        EXPECT_TRUE(made) << made.Error();
        if (!made)
            return host;
        host.instance.emplace(made.Take());
        for (const auto& [name, value] : settings) {
            const Status set = host.instance->SetParameter(name, value);
            EXPECT_TRUE(set) << name << ": " << set.Error();
        }
        return host;
    }

    // One frame at host time `seconds`.
    static Frame Draw(Host& host, const InputTexture& input, double seconds)
    {
        if (!host.instance)
            return Frame(std::size_t(host.width) * host.height * 4, NAN);
        glBindFramebuffer(GL_FRAMEBUFFER, host.output.Id());
        glViewport(0, 0, GLsizei(host.width), GLsizei(host.height));
        host.output.Clear(0.3f, 0.0f, 0.6f, 1.0f); // anything the plug-in leaves shows
        host.instance->SetTime(seconds);
        EXPECT_EQ(host.instance->ProcessFrame(input, host.output.Id()), FF_SUCCESS);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ReadPixelsRGBAFloat(host.output.Id(), {0, 0, host.width, host.height});
    }

    std::unique_ptr<PluginLibrary> library;
};

float AlphaAt(const Frame& f, uint32_t width, uint32_t x, uint32_t y)
{
    return f[(std::size_t(y) * width + x) * 4 + 3];
}

// ---- the host's texture record ------------------------------------------------------------

// Hosts fill in the texture's allocated size, and some leave it 0 or give less than the
// picture. The picture is never larger than its texture, so such a record means the picture
// fills it: every frame must equal the one from a correct record, with and without the
// stabilised copy.
TEST_F(StabilisedInputFrames, AHardwareSizeOfZeroOrBelowThePictureReadsAsThePicture)
{
    constexpr uint32_t kW = 128, kH = 32;
    // An opaque upright ellipse with a soft edge, transparent around it.
    std::vector<uint8_t> picture(std::size_t(kW) * kH * 4, 0);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const double dx = ((x + 0.5) / kW - 0.45) * kW / kH / 0.3, dy = ((y + 0.5) / kH - 0.5) / 0.4;
            const double inside = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 8.0 + 0.5, 0.0, 1.0);
            PutGrey(picture, std::size_t(y) * kW + x, int(std::lround(255.0 * inside)));
        }
    Texture2D tight = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
    tight.UploadPicture(kW, kH, picture.data());
    Texture2D large = Texture2D::Create(2 * kW, 2 * kH, PixelFormat::RGBA8);
    large.UploadPicture(kW, kH, picture.data());

    struct Record {
        const char* what;
        const Texture2D& texture;
        uint32_t hardwareWidth, hardwareHeight;
    };
    const Record records[] = {
        {"hardware 0 x 0", tight, 0, 0},
        {"hardware below the picture", tight, kW / 2, kH / 2},
        {"hardware below on one side", tight, kW, kH - 1},
        {"hardware equal to the picture", tight, kW, kH},
        {"hardware larger than the picture", large, 2 * kW, 2 * kH},
    };
    for (const float edgeSmooth : {0.8f, 0.0f}) {
        SCOPED_TRACE("Edge_Smooth " + std::to_string(edgeSmooth));
        const Settings settings = {{"Edge_Smooth", edgeSmooth}, {"Boil", 0.0f}};
        Host reference = Start(kW, kH, settings);
        const Frame expected = Draw(reference, InputTexture::Whole(tight), 0.0);
        for (const Record& r : records) {
            SCOPED_TRACE(r.what);
            InputTexture input = InputTexture::Picture(r.texture, kW, kH);
            input.hardwareWidth = r.hardwareWidth;
            input.hardwareHeight = r.hardwareHeight;
            Host host = Start(kW, kH, settings);
            const Frame got = Draw(host, input, 0.0);
            int differing = 0, opaque = 0;
            for (std::size_t i = 0; i < got.size(); ++i)
                differing += std::fabs(got[i] - expected[i]) > 1e-4f;
            for (std::size_t i = 3; i < got.size(); i += 4)
                opaque += got[i] == 1.0f;
            EXPECT_EQ(differing, 0) << "values that differ from a correct record; " << opaque << " of " << kW * kH
                                    << " pixels opaque";
        }
    }
}

// ---- speed of the stabiliser at any frame rate --------------------------------------------

// The stabiliser's blend floor is raised to the power of 60 dt so that a smoothed alpha
// reaches the input after the same time at any frame rate. Per texel, the share that enters
// is the floor for small changes: a step of d approaches the input as d (0.9 ES)^(60 t).
// Storage must not round the last steps away: a step of 5 levels reaches the input within
// one level after the same time (within a frame of the ideal) at 60, 144 and 240 frames
// per second, and a fade of 6 levels to 0 reaches exactly 0, within a frame of the time at
// which the ideal curve falls below half a level. With Mix 0 and Inertia 0 each
// output pixel is the stabilised copy at that pixel.
TEST_F(StabilisedInputFrames, AlphaReachesTheInputAfterTheSameTimeAtAnyFrameRate)
{
    constexpr uint32_t kW = 64, kH = 2;
    constexpr uint32_t kStepX = 8, kFadeX = 56; // far from the seam between the halves
    constexpr int kStepFrom = 128, kStepTo = 133, kFadeFrom = 6;
    const auto frameOf = [&](int stepAlpha, int fadeAlpha) {
        std::vector<uint8_t> rgba(std::size_t(kW) * kH * 4);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                PutGrey(rgba, std::size_t(y) * kW + x, x < kW / 2 ? stepAlpha : fadeAlpha);
        return rgba;
    };
    const std::vector<uint8_t> before = frameOf(kStepFrom, kFadeFrom), after = frameOf(kStepTo, 0);
    Texture2D input = Texture2D::Create(kW, kH, PixelFormat::RGBA8);

    for (const float edgeSmooth : {0.8f, 1.0f}) {
        const double perFrameAt60 = 0.9 * edgeSmooth;
        // The ideal curve reaches one level from the input, and falls below half a level
        // on the way to 0, at these times.
        const double reachesWithinALevel =
            std::log(kLevel / ((kStepTo - kStepFrom) * kLevel)) / (60.0 * std::log(perFrameAt60));
        const double fadesBelowHalfALevel = std::log(0.5 / kFadeFrom) / (60.0 * std::log(perFrameAt60));
        for (const double fps : {60.0, 144.0, 240.0}) {
            SCOPED_TRACE(testing::Message() << "Edge_Smooth " << edgeSmooth << " at " << fps << " fps");
            Host host = Start(
                kW, kH,
                {{"Edge_Smooth", edgeSmooth}, {"Mix", 0.0f}, {"Inertia", 0.0f}, {"Boil", 0.0f}, {"Debris", 0.0f}});
            // Two cold frames, then settled on the first alpha.
            input.UploadPicture(kW, kH, before.data());
            int frame = 0;
            for (; frame < 4; ++frame)
                Draw(host, InputTexture::Whole(input), frame / fps);
            const Frame settled = Draw(host, InputTexture::Whole(input), frame++ / fps);
            ASSERT_NEAR(AlphaAt(settled, kW, kStepX, 0), kStepFrom * kLevel, 1e-6);
            ASSERT_NEAR(AlphaAt(settled, kW, kFadeX, 0), kFadeFrom * kLevel, 1e-6);

            input.UploadPicture(kW, kH, after.data());
            const int first = frame;
            const int lastFrame = first + int(std::ceil(3.0 * fadesBelowHalfALevel * fps)) + 10;
            int within = -1, zero = -1;
            double step = NAN, fade = NAN;
            for (; frame <= lastFrame && (within < 0 || zero < 0); ++frame) {
                const Frame f = Draw(host, InputTexture::Whole(input), frame / fps);
                step = AlphaAt(f, kW, kStepX, 0);
                fade = AlphaAt(f, kW, kFadeX, 0);
                if (within < 0 && std::fabs(step - kStepTo * kLevel) <= kLevel + 1e-6)
                    within = frame - first + 1;
                if (zero < 0 && fade == 0.0)
                    zero = frame - first + 1;
            }
            const int idealFrames = int(std::ceil(reachesWithinALevel * fps - 1e-9));
            if (within < 0)
                ADD_FAILURE() << "the step never came within a level of " << kStepTo << ": it stays at " << step * 255;
            else
                EXPECT_NEAR(within, idealFrames, 1) << "frames to come within a level (" << within / fps << " s, ideal "
                                                    << reachesWithinALevel << " s)";
            // Closer than half a level the alpha would show as the input's level anyway.
            const int idealZero = int(std::ceil(fadesBelowHalfALevel * fps - 1e-9));
            if (zero < 0)
                ADD_FAILURE() << "the fade never reached 0: it stays at " << fade * 255 << " levels";
            else
                EXPECT_NEAR(zero, idealZero, 1)
                    << "frames to reach 0 (" << zero / fps << " s, ideal below half a level after "
                    << fadesBelowHalfALevel << " s)";
        }
    }
}

// ---- the default path ------------------------------------------------------------------------

// Everything at the plug-in's defaults (Edge_Smooth 0.8) with a performer who fills the frame:
// inside the body the drawing keeps the input's coverage, so the output's alpha is the
// stabilised alpha. A step of alpha small enough for the floor rate arrives while the host's
// frame times vary; every frame the alpha moves as the rule gives, from the copy's last
// (16-bit) value, with the blend floor of the frame step the previous frame stored: this
// frame's step is only known after the stabiliser has run.
TEST_F(StabilisedInputFrames, DefaultPathFollowsTheStabilisedAlphaWithThePreviousFrameStep)
{
    constexpr uint32_t kW = 64, kH = 2;
    constexpr double kEdgeSmooth = 0.8;
    constexpr int kBefore = 255, kAfter = 235; // a step of 0.078: below the ramp, at the floor
    // Seconds since the frame before; the first four frames settle on the opaque body.
    const double intervals[] = {0.0,       1.0 / 60, 1.0 / 60,  1.0 / 60, 1.0 / 15,  1.0 / 240, 1.0 / 30,
                                1.0 / 240, 1.0 / 60, 1.0 / 120, 1.0 / 20, 1.0 / 240, 1.0 / 50,  1.0 / 144};
    constexpr int kSettleFrames = 4;

    Host host = Start(kW, kH, {});
    Texture2D input = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
    std::vector<uint8_t> rgba(std::size_t(kW) * kH * 4);

    // The frame step as the host's clock gives it: 1/60 before there are two frames, else
    // the time since the last frame within 1/240 .. 1/15, kept as a float.
    const auto frameStep = [](double seconds) { return float(std::clamp(seconds, 1.0 / 240.0, 1.0 / 15.0)); };
    float storedStep = float(1.0 / 60.0);
    temporalref::Image copy(1, 1);
    double now = 0.0;
    for (int frame = 0; frame < int(std::size(intervals)); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        now += intervals[frame];
        const int alpha = frame < kSettleFrames ? kBefore : kAfter;
        for (std::size_t i = 0; i < std::size_t(kW) * kH; ++i)
            PutGrey(rgba, i, alpha);
        input.UploadPicture(kW, kH, rgba.data());
        const Frame f = Draw(host, InputTexture::Whole(input), now);

        const double amin = float(1.0 - std::pow(0.9 * kEdgeSmooth, 60.0 * double(storedStep)));
        const temporalref::Rgba in{0.5 * alpha / 255.0, 0.5 * alpha / 255.0, 0.5 * alpha / 255.0, alpha / 255.0};
        const bool warm = frame >= 2; // two cold frames after the pair is made
        copy = temporalref::AsRgba16(temporalref::Stabilise(temporalref::Image(1, 1, in), copy, amin, warm));
        if (frame > 0)
            storedStep = frameStep(intervals[frame]);

        float lowest = 1.0f, highest = 0.0f;
        for (std::size_t i = 3; i < f.size(); i += 4) {
            lowest = std::min(lowest, f[i]);
            highest = std::max(highest, f[i]);
        }
        EXPECT_NEAR(lowest, copy.at(0, 0).a, 1e-4) << "lowest output alpha";
        EXPECT_NEAR(highest, copy.at(0, 0).a, 1e-4) << "highest output alpha";
    }
}

} // namespace
