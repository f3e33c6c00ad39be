// The body in motion through plugMain: the drawing lags a body that starts moving and
// swings past it when it stops, within the wrapper's displacement limit; Inertia 0 keeps
// it in place; the motion reveal shows the input wherever nothing moves.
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
#include <string>
#include <vector>

using namespace ffglhost;

namespace {

constexpr uint32_t kW = 192, kH = 108;
constexpr double kFps = 30.0; // the physics follows time, so fewer frames do
// The wrapper never moves the drawing further than this (uv, times Inertia).
constexpr double kDisplacementLimit = 0.02;

// An opaque upright ellipse, centre x in uv.
std::vector<uint8_t> Body(double centreX)
{
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4, 0);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const double dx = ((x + 0.5) / kW - centreX) * kW / kH / 0.12, dy = ((y + 0.5) / kH - 0.5) / 0.3;
            const double inside = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 40.0 + 0.5, 0.0, 1.0);
            uint8_t* p = &rgba[(size_t(y) * kW + x) * 4];
            const uint8_t a = uint8_t(std::lround(255.0 * inside));
            p[0] = uint8_t(std::lround(0.7 * a)), p[1] = uint8_t(std::lround(0.4 * a)),
            p[2] = uint8_t(std::lround(0.3 * a)), p[3] = a;
        }
    return rgba;
}

double AlphaCentroidX(const std::vector<uint8_t>& rgba)
{
    double sum = 0.0, weighted = 0.0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const double a = rgba[(size_t(y) * kW + x) * 4 + 3];
            sum += a;
            weighted += a * (x + 0.5) / kW;
        }
    return weighted / std::max(sum, 1.0);
}

class BodyInMotion : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        const char* path = std::getenv("VORGLIMBO_PLUGIN");
        auto loaded = PluginLibrary::Load(path ? path : "VorGlimbo.so");
        ASSERT_TRUE(loaded) << loaded.Error();
        library = loaded.Take();
        auto made = Framebuffer::Create(kW, kH, PixelFormat::RGBA8);
        ASSERT_TRUE(made);
        output = std::move(*made);
        input = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
    }
    void TearDown() override { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

    PluginInstance Start(const std::vector<std::pair<std::string, float>>& settings)
    {
        auto instance = PluginInstance::Create(*library, {0, 0, kW, kH});
        EXPECT_TRUE(instance) << instance.Error();
        // Marks off and no boiling: only the outline and the body, so the picture's
        // centroid follows the drawing. No temporal smoothing: the fields follow the body
        // at once and what moves the drawing is the inertia displacement alone.
        for (const auto& [name, value] : std::vector<std::pair<std::string, float>>{
                 {"Stars", 0.0f}, {"Lines", 0.0f}, {"Scribble", 0.0f}, {"Boil", 0.0f}, {"Edge_Smooth", 0.0f}})
            EXPECT_TRUE(instance->SetParameter(name, value));
        for (const auto& [name, value] : settings)
            EXPECT_TRUE(instance->SetParameter(name, value)) << name;
        return instance.Take();
    }

    std::vector<uint8_t> Frame(PluginInstance& instance, int frame, const std::vector<uint8_t>& picture)
    {
        input.UploadPicture(kW, kH, picture.data());
        glBindFramebuffer(GL_FRAMEBUFFER, output.Id());
        glViewport(0, 0, kW, kH);
        instance.SetTime(frame / kFps);
        EXPECT_EQ(instance.ProcessFrame(InputTexture::Whole(input), output.Id()), FF_SUCCESS);
        return ReadPixelsRGBA8(output.Id(), {0, 0, kW, kH});
    }

    // Offset of the drawing from the body, in uv, per frame: the body rests at 0.3 for
    // 0.4 s, moves right at 0.5 uv/s for 0.6 s and rests again at 0.6 for 0.8 s.
    std::vector<double> Offsets(PluginInstance& instance, int& startFrame, int& stopFrame)
    {
        startFrame = 12;
        stopFrame = 30;
        std::vector<double> offsets;
        for (int frame = 0; frame < 54; ++frame) {
            const double t = std::clamp(frame - startFrame, 0, stopFrame - startFrame) / kFps;
            const std::vector<uint8_t> body = Body(0.3 + 0.5 * t);
            offsets.push_back(AlphaCentroidX(Frame(instance, frame, body)) - AlphaCentroidX(body));
        }
        return offsets;
    }

    std::unique_ptr<PluginLibrary> library;
    Framebuffer output;
    Texture2D input;
};

TEST_F(BodyInMotion, TheDrawingTrailsAMovingBodyAndSwingsPastWhenItStops)
{
    PluginInstance instance = Start({});
    int start = 0, stop = 0;
    const std::vector<double> offsets = Offsets(instance, start, stop);

    // At rest before the start: no displacement at all.
    for (int frame = 6; frame < start; ++frame)
        EXPECT_NEAR(offsets[size_t(frame)], 0.0, 1e-3) << "frame " << frame;
    const auto lowest = std::min_element(offsets.begin() + start, offsets.begin() + stop);
    const auto highest = std::max_element(offsets.begin() + stop, offsets.end());
    // Moving right, the drawing stays behind (left); stopping, it swings past (right).
    EXPECT_LT(*lowest, -0.004) << "no lag while the body accelerates";
    EXPECT_GT(*highest, 0.004) << "no overshoot when the body stops";
    for (size_t frame = 0; frame < offsets.size(); ++frame)
        EXPECT_LE(std::fabs(offsets[frame]), kDisplacementLimit + 2e-3) << "frame " << frame;
}

TEST_F(BodyInMotion, InertiaZeroKeepsTheDrawingOnTheBody)
{
    PluginInstance instance = Start({{"Inertia", 0.0f}});
    int start = 0, stop = 0;
    for (double offset : Offsets(instance, start, stop))
        EXPECT_NEAR(offset, 0.0, 2e-3);
}

TEST_F(BodyInMotion, MotionRevealShowsTheInputWhereNothingMoves)
{
    PluginInstance instance = Start({{"Motion_Mode", 1.0f}, {"Motion", 1.0f}});
    const std::vector<uint8_t> still = Body(0.4);
    std::vector<uint8_t> frame;
    for (int i = 0; i < 8; ++i)
        frame = Frame(instance, i, still);
    int differing = 0;
    for (size_t i = 0; i < frame.size(); ++i)
        differing += std::abs(int(frame[i]) - int(still[i])) > 1 ? 1 : 0;
    EXPECT_EQ(differing, 0) << "a still picture shows the input unchanged";

    // Moving, the effect comes back around the moving edges.
    int moved = 0;
    for (int i = 8; i < 14; ++i) {
        const std::vector<uint8_t> body = Body(0.4 + 0.01 * (i - 7));
        frame = Frame(instance, i, body);
        moved = 0;
        for (size_t k = 0; k < frame.size(); k += 4)
            moved += frame[k + 3] > body[k + 3] + 40 ? 1 : 0;
    }
    EXPECT_GT(moved, 20) << "no outline where the body moved";
}

} // namespace
