// Rendering below full scale, through plugMain, judged by what the host's viewport shows.
//
// At a reduced scale the effect draws into a smaller target that is then stretched over
// the viewport. Drawn at full scale into a viewport of that smaller size, the same
// instance settings give the same small frame (the field, the uv of every pixel and the
// `resolution` the effect sees are the same), so the expected output is that frame
// stretched with GL's linear filtering, which the CPU does exactly here. Input
// stabilisation is off: below full scale it works on a copy of its own size, and these
// tests judge the output, not that copy.
#include "CpuImage.h"
#include "GlimboTest.h"
#include "HostFrames.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace ffglhost;
using testsupport::Frame;

namespace {

constexpr uint32_t kW = 192, kH = 108;
// The viewport the host changes to: the same aspect, so the field stays the same and the
// reference frames stay comparable.
constexpr uint32_t kNewW = 128, kNewH = 72;
// The host's framebuffer is larger than its viewport, which sits away from the origin:
// a copy that ignores the viewport's position or size shows.
constexpr uint32_t kMargin = 8;
constexpr double kFps = 30.0;

// The copy filters an 8-bit texture with 8-bit weights and stores 8 bits: one step of
// rounding and half a step for the weights, against the exact stretch.
constexpr float kCopyRounding = 1.5f / 255.0f;

struct ScaleCase {
    const char* label; // the option of Render_Scale
    double scale;
};
const ScaleCase kScales[] = {{"75%", 0.75}, {"50%", 0.5}};

uint32_t Scaled(uint32_t side, double scale)
{
    return uint32_t(std::lround(side * scale));
}

// `small` stretched over width x height as the GPU's linear filter stretches it: each
// output pixel samples at its centre's uv.
Frame Stretch(const Frame& small, uint32_t width, uint32_t height)
{
    cpuimage::Image image(int(small.width), int(small.height));
    for (std::size_t i = 0; i < image.texels.size(); ++i)
        image.texels[i] = {small.rgba[4 * i], small.rgba[4 * i + 1], small.rgba[4 * i + 2], small.rgba[4 * i + 3]};
    Frame out;
    out.width = width;
    out.height = height;
    out.rgba.reserve(std::size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const cpuimage::Rgba t = cpuimage::SampleLinear(image, (x + 0.5) / width, (y + 0.5) / height);
            for (double v : {t.r, t.g, t.b, t.a})
                out.rgba.push_back(float(v));
        }
    return out;
}

// Mean absolute difference over every channel of every pixel.
double MeanDifference(const Frame& a, const Frame& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        sum += std::fabs(a.rgba[i] - b.rgba[i]);
    return sum / double(a.rgba.size());
}

// ---- what a wrong final copy would show -------------------------------------------------

// `f` moved by (dx, dy) pixels; the edge it leaves repeats the nearest row or column.
Frame Shifted(const Frame& f, int dx, int dy)
{
    Frame out = f;
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x) {
            const int sx = std::clamp(int(x) - dx, 0, int(f.width) - 1);
            const int sy = std::clamp(int(y) - dy, 0, int(f.height) - 1);
            std::copy_n(f.At(uint32_t(sx), uint32_t(sy)), 4, out.At(x, y));
        }
    return out;
}

// `small` not stretched but drawn at its own size into the lower-left corner of a
// width x height frame, the rest left at the marker.
Frame InCorner(const Frame& small, uint32_t width, uint32_t height)
{
    Frame out;
    out.width = width;
    out.height = height;
    for (uint32_t i = 0; i < width * height; ++i)
        out.rgba.insert(out.rgba.end(), testsupport::kMarker, testsupport::kMarker + 4);
    for (uint32_t y = 0; y < small.height; ++y)
        for (uint32_t x = 0; x < small.width; ++x)
            std::copy_n(small.At(x, y), 4, out.At(x, y));
    return out;
}

class RenderScaleFrames : public testsupport::GlimboTest {
protected:
    void SetUp() override
    {
        testsupport::GlimboTest::SetUp();
        if (HasFatalFailure())
            return;
        input = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
    }

    // Default settings (boiling marks, scribble, body physics) but no input stabilisation.
    std::optional<PluginInstance> Start(uint32_t width, uint32_t height, const std::string& renderScale)
    {
        auto made = PluginInstance::Create(*library, {0, 0, width, height});
        EXPECT_TRUE(made) << made.Error();
        if (!made)
            return std::nullopt;
        PluginInstance instance = made.Take();
        EXPECT_TRUE(instance.SetParameter("Render_Scale", renderScale));
        EXPECT_TRUE(instance.SetParameter("Edge_Smooth", 0.0f));
        return std::optional<PluginInstance>(std::move(instance));
    }

    static Framebuffer Target(uint32_t width, uint32_t height)
    {
        auto made = Framebuffer::Create(width, height, PixelFormat::RGBA8);
        EXPECT_TRUE(made) << made.Error();
        return made ? made.Take() : Framebuffer();
    }

    // The performer walks right a little every frame, so the body physics and the marks
    // have something to follow.
    void NextInput(int frame)
    {
        const std::vector<uint8_t> picture = testsupport::PerformerPicture(kW, kH, 0.35 + 0.04 * frame);
        input.UploadPicture(kW, kH, picture.data());
    }

    Frame Draw(PluginInstance& instance, Framebuffer& target, const Viewport& viewport, int frame)
    {
        instance.SetTime(frame / kFps);
        return testsupport::DrawHostFrame(target, viewport, [&] {
            EXPECT_EQ(instance.ProcessFrame(InputTexture::Whole(input), target.Id()), FF_SUCCESS);
        });
    }

    Texture2D input;
};

// The viewport shows, edge to edge, the frame the effect draws at full scale into a
// viewport of the reduced size, stretched; nothing outside the viewport is touched. After
// the host changes its viewport the output follows it.
TEST_F(RenderScaleFrames, BelowFullScaleTheViewportShowsTheReducedFrameStretched)
{
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(c.label);
        std::optional<PluginInstance> scaled = Start(kW, kH, c.label);
        std::optional<PluginInstance> reduced = Start(Scaled(kW, c.scale), Scaled(kH, c.scale), "Full");
        ASSERT_TRUE(scaled && reduced);
        Framebuffer host = Target(kW + 2 * kMargin, kH + 2 * kMargin);
        ASSERT_NE(host.Id(), 0u);

        for (int frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            if (frame == 3) {
                // The host's output shrinks: it says so, and draws into the smaller viewport.
                EXPECT_EQ(scaled->Resize({0, 0, kNewW, kNewH}), FF_SUCCESS);
                EXPECT_EQ(reduced->Resize({0, 0, Scaled(kNewW, c.scale), Scaled(kNewH, c.scale)}), FF_SUCCESS);
            }
            const Viewport viewport =
                frame < 3 ? Viewport{kMargin, kMargin, kW, kH} : Viewport{kMargin, kMargin, kNewW, kNewH};
            const Viewport small{0, 0, Scaled(viewport.width, c.scale), Scaled(viewport.height, c.scale)};
            Framebuffer smallTarget = Target(small.width, small.height);
            NextInput(frame);

            const Frame output = Draw(*scaled, host, viewport, frame);
            const Frame expected = Stretch(Draw(*reduced, smallTarget, small, frame), viewport.width, viewport.height);
            const Frame shown = testsupport::Crop(output, viewport);
            EXPECT_EQ(testsupport::MarkerPixels(shown), 0) << "pixels of the viewport left undrawn";
            EXPECT_EQ(testsupport::MarkerPixels(output),
                      int(host.Width() * host.Height()) - int(viewport.width * viewport.height))
                << "pixels outside the viewport drawn over";
            EXPECT_TRUE(testsupport::FramesMatch(shown, expected, kCopyRounding));
        }
    }
}

// Against the frame drawn at full scale, a reduced frame differs where the picture has
// detail finer than its pixels. The tolerance is how much the exact stretch of the
// reduced frame differs from the full-scale one, plus the rounding of the copy; a frame
// moved by a few pixels or drawn at the wrong size exceeds it.
TEST_F(RenderScaleFrames, BelowFullScaleTheFrameStaysCloseToTheFullScaleOne)
{
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(c.label);
        const Viewport small{0, 0, Scaled(kW, c.scale), Scaled(kH, c.scale)};
        std::optional<PluginInstance> scaled = Start(kW, kH, c.label);
        std::optional<PluginInstance> full = Start(kW, kH, "Full");
        std::optional<PluginInstance> reduced = Start(small.width, small.height, "Full");
        ASSERT_TRUE(scaled && full && reduced);
        Framebuffer host = Target(kW, kH);
        Framebuffer smallTarget = Target(small.width, small.height);

        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            NextInput(frame);
            const Frame output = Draw(*scaled, host, {0, 0, kW, kH}, frame);
            const Frame fullScale = Draw(*full, host, {0, 0, kW, kH}, frame);
            const Frame reducedFrame = Draw(*reduced, smallTarget, small, frame);
            const Frame stretched = Stretch(reducedFrame, kW, kH);

            // Mean differences are at most moved by the largest difference, so the copy's
            // rounding adds at most kCopyRounding.
            const double tolerance = MeanDifference(stretched, fullScale) + kCopyRounding;
            const std::pair<const char*, Frame> wrong[] = {
                {"moved by 3 pixels", Shifted(stretched, 3, 3)},
                {"moved by 4 pixels across", Shifted(stretched, 4, 0)},
                {"drawn at half the viewport", InCorner(Stretch(reducedFrame, kW / 2, kH / 2), kW, kH)},
                {"not stretched", InCorner(reducedFrame, kW, kH)},
            };
            for (const auto& [what, frameShown] : wrong)
                EXPECT_GT(MeanDifference(frameShown, fullScale), tolerance)
                    << "the tolerance lets through a frame " << what;

            EXPECT_LE(MeanDifference(output, fullScale), tolerance);
        }
    }
}

} // namespace
