// The motion reveal through plugMain ("Motion_Mode" Motion, Motion 1) at the plug-in's
// default Edge_Smooth: where nothing moved the input comes back unchanged, around a moving
// edge the effect shows, and a trail fades by the time since the movement, not by frames.
//
// What the effect draws without the reveal comes from a second instance with Motion_Mode
// "No Motion" fed the same frames: the reveal changes nothing else, so at every pixel the
// output is mix(input, that frame, mv) with mv the reveal's weight there. Frames are wide
// strips, which keep the analysis fields (480 texels wide whatever the picture) low and cheap;
// the output goes into a float framebuffer, so that equality is exact.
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
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ffglhost;

using Frame = std::vector<float>; // RGBA floats, rows bottom to top
using Settings = std::vector<std::pair<std::string, float>>;

// The reveal shows a trail from this value on (smoothstep(0.02, 0.5, trail)).
constexpr double kTrailShowsFrom = 0.02;
constexpr double kTrailFull = 0.5;
// Motion_Decay's default for the reveal.
constexpr double kDefaultDecay = 0.92;
// The input as it comes back: linear filtering of the 16-bit stabilised copy at pixel
// centres may round by half a step next to an edge from 0 to 1.
constexpr float kSameAsInput = 1e-5f;

double Smoothstep(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

class MotionRevealFrames : public testsupport::GlTest {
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

    // One instance at a viewport of width x height with its own float framebuffer.
    struct Host {
        Framebuffer output;
        std::optional<PluginInstance> instance;
        uint32_t width = 0, height = 0;

        Frame Draw(const Texture2D& input, double seconds)
        {
            if (!instance)
                return Frame(std::size_t(width) * height * 4, NAN);
            glBindFramebuffer(GL_FRAMEBUFFER, output.Id());
            glViewport(0, 0, GLsizei(width), GLsizei(height));
            output.Clear(0.3f, 0.0f, 0.6f, 1.0f); // anything the plug-in leaves shows
            instance->SetTime(seconds);
            EXPECT_EQ(instance->ProcessFrame(InputTexture::Whole(input), output.Id()), FF_SUCCESS);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return ReadPixelsRGBAFloat(output.Id(), {0, 0, width, height});
        }
    };

    // Boil 0 freezes the drawing, so that frames differ only where the input does.
    Host Start(uint32_t width, uint32_t height, bool reveal, const Settings& settings = {})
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
        EXPECT_TRUE(host.instance->SetParameter("Motion_Mode", reveal ? "Motion" : "No Motion"));
        Settings all = {{"Motion", 1.0f}, {"Boil", 0.0f}};
        all.insert(all.end(), settings.begin(), settings.end());
        for (const auto& [name, value] : all) {
            const Status set = host.instance->SetParameter(name, value);
            EXPECT_TRUE(set) << name << ": " << set.Error();
        }
        return host;
    }

    std::unique_ptr<PluginLibrary> library;
};

// A full-height opaque bar of a warm colour on a transparent background, its left edge at
// `left` pixels, with a one-pixel soft edge on both sides.
std::vector<uint8_t> Bar(uint32_t width, uint32_t height, double left, double barWidth)
{
    std::vector<uint8_t> rgba(std::size_t(width) * height * 4, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double c = x + 0.5;
            const double a = std::clamp(std::min(c - left, left + barWidth - c) + 0.5, 0.0, 1.0);
            uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            p[0] = uint8_t(std::lround(0.8 * 255 * a));
            p[1] = uint8_t(std::lround(0.5 * 255 * a));
            p[2] = uint8_t(std::lround(0.3 * 255 * a));
            p[3] = uint8_t(std::lround(255 * a));
        }
    return rgba;
}

float ValueAt(const std::vector<float>& f, std::size_t pixel, int c)
{
    return f[pixel * 4 + std::size_t(c)];
}
float ValueAt(const std::vector<uint8_t>& f, std::size_t pixel, int c)
{
    return f[pixel * 4 + std::size_t(c)] / 255.0f;
}

// The largest difference over the four channels of one pixel.
template <typename A, typename B>
float PixelDifference(const A& a, const B& b, std::size_t pixel)
{
    float most = 0.0f;
    for (int c = 0; c < 4; ++c)
        most = std::max(most, std::fabs(ValueAt(a, pixel, c) - ValueAt(b, pixel, c)));
    return most;
}

// A still bar gives the input back unchanged on every frame, although the effect draws an
// outline around it. Then the bar jumps sideways: within the strips it swept the effect shows
// in full where it draws something, and a few pixels away from them the input still comes
// back unchanged.
TEST_F(MotionRevealFrames, StillPartsShowTheInputAndAMovingEdgeTheEffect)
{
    constexpr uint32_t kW = 192, kH = 16;
    constexpr double kLeft = 70, kBarWidth = 40, kJump = 8;
    // Beyond this distance from a changed pixel neither the reveal's 3 x 3 neighbourhood
    // nor its trail's blur has reached in the frame of the jump.
    constexpr int kReach = 3;
    constexpr double kFps = 60;
    Host reveal = Start(kW, kH, true), plain = Start(kW, kH, false);
    Texture2D input = Texture2D::Create(kW, kH, PixelFormat::RGBA8);

    const std::vector<uint8_t> still = Bar(kW, kH, kLeft, kBarWidth);
    input.UploadPicture(kW, kH, still.data());
    int frame = 0;
    for (; frame < 5; ++frame) {
        SCOPED_TRACE("still frame " + std::to_string(frame));
        const Frame out = reveal.Draw(input, frame / kFps), effect = plain.Draw(input, frame / kFps);
        int differing = 0, drawn = 0;
        for (std::size_t p = 0; p < std::size_t(kW) * kH; ++p) {
            differing += PixelDifference(out, still, p) > kSameAsInput;
            drawn += PixelDifference(effect, still, p) > 0.05f;
        }
        EXPECT_EQ(differing, 0) << "pixels that are not the input";
        EXPECT_GT(drawn, 50) << "the effect draws too little for the test to mean anything";
    }

    const std::vector<uint8_t> moved = Bar(kW, kH, kLeft + kJump, kBarWidth);
    input.UploadPicture(kW, kH, moved.data());
    const Frame out = reveal.Draw(input, frame / kFps), effect = plain.Draw(input, frame / kFps);
    // Columns the jump changed, and how far each column is from the nearest of them.
    std::vector<int> distance(kW, int(kW));
    for (uint32_t x = 0; x < kW; ++x)
        if (PixelDifference(still, moved, x) > 0.1f)
            for (uint32_t to = 0; to < kW; ++to)
                distance[to] = std::min(distance[to], std::abs(int(to) - int(x)));
    int revealed = 0, farDiffering = 0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const std::size_t p = std::size_t(y) * kW + x;
            if (distance[x] > kReach) {
                farDiffering += PixelDifference(out, moved, p) > kSameAsInput;
            } else if (distance[x] == 0 && x > 0 && x + 1 < kW && distance[x - 1] == 0 && distance[x + 1] == 0 &&
                       PixelDifference(effect, moved, p) > 0.05f) {
                // Inside a swept strip every neighbour changed: the reveal is full.
                ++revealed;
                EXPECT_LT(PixelDifference(out, effect, p), 1e-5f) << "pixel " << x << ", " << y;
            }
        }
    EXPECT_EQ(farDiffering, 0) << "pixels away from the movement that are not the input";
    EXPECT_GT(revealed, 2 * int(kH)) << "pixels where the moving edge shows the effect";
}

// A whole half-transparent frame changes its colour once and then stands still. The reveal's
// trail is uniform and fades as Motion_Decay^(60 t): the output sits at mix(input, effect,
// smoothstep(0.02, 0.5, trail)) on every frame and is the input again once the trail is below
// 0.02, after the same time (within two frames) at 60 and at 240 frames per second.
TEST_F(MotionRevealFrames, TheTrailFadesByTimeAtAnyFrameRate)
{
    constexpr uint32_t kW = 64, kH = 2;
    // Marks off: at half coverage everywhere the effect is a uniform outline tint.
    const Settings uniformDrawing = {{"Stars", 0.0f}, {"Lines", 0.0f}, {"Scribble", 0.0f}};
    const auto uniform = [&](double straight) {
        std::vector<uint8_t> rgba(std::size_t(kW) * kH * 4);
        const auto grey = uint8_t(std::lround(straight * 0.5 * 255));
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = rgba[i + 1] = rgba[i + 2] = grey;
            rgba[i + 3] = 128;
        }
        return rgba;
    };
    const std::vector<uint8_t> bright = uniform(0.9), dark = uniform(0.2);
    Texture2D input = Texture2D::Create(kW, kH, PixelFormat::RGBA8);

    // The effect over the dark frame, without the reveal.
    input.UploadPicture(kW, kH, dark.data());
    Host plain = Start(kW, kH, false, uniformDrawing);
    Frame effect;
    for (int i = 0; i < 3; ++i)
        effect = plain.Draw(input, i / 60.0);
    const double in = ValueAt(dark, 0, 0), drawn = ValueAt(effect, 0, 0);
    ASSERT_GT(drawn - in, 0.1) << "the effect must differ from the input to show the trail";

    // The 8-bit input and the 16-bit copy of it convert to float apart by the last bit; the
    // effect's tint at the faintest trail that still shows is far above that.
    constexpr float kLastBit = 2.5e-7f;
    const double perSecond = 60.0 * std::log(kDefaultDecay);
    const double trailEnds = std::log(kTrailShowsFrom) / perSecond;
    for (const double fps : {60.0, 240.0}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        Host host = Start(kW, kH, true, uniformDrawing);
        input.UploadPicture(kW, kH, bright.data());
        int frame = 0;
        for (; frame < 4; ++frame)
            host.Draw(input, frame / fps);
        // The change: the trail is 1 everywhere in this frame.
        input.UploadPicture(kW, kH, dark.data());
        const int changed = frame;
        int inputAgain = -1;
        double worst = 0.0;
        const int last = changed + int(std::ceil(1.5 * trailEnds * fps));
        for (; frame <= last && inputAgain < 0; ++frame) {
            const Frame out = host.Draw(input, frame / fps);
            const double t = (frame - changed) / fps;
            const double mv = Smoothstep(kTrailShowsFrom, kTrailFull, std::pow(kDefaultDecay, 60.0 * t));
            for (std::size_t p = 0; p < std::size_t(kW) * kH; ++p)
                worst = std::max(worst, std::fabs(ValueAt(out, p, 0) - (in + (drawn - in) * mv)));
            if (PixelDifference(out, dark, 0) < kLastBit &&
                PixelDifference(out, dark, std::size_t(kW) * kH - 1) < kLastBit)
                inputAgain = frame - changed;
        }
        // The trail is stored in steps far below what the smoothstep turns into colour.
        EXPECT_LT(worst, 2e-4) << "largest distance from the decay's curve";
        EXPECT_NEAR(inputAgain, std::ceil(trailEnds * fps), 2)
            << "frames until the input shows again (" << inputAgain / fps << " s, ideal " << trailEnds << " s)";
    }
}

} // namespace
