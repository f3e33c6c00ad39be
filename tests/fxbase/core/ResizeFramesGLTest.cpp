// A resize that changes the output's aspect, through plugMain: the field is sized by the
// viewport's aspect, so its targets are made anew and every warm-up starts over. From then
// on the instance must draw exactly what a new instance made at the new size draws when
// given the same inputs at the same host times.
#include "GlimboTest.h"
#include "HostFrames.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace ffglhost;
using testsupport::Frame;

namespace {

constexpr uint32_t kW = 192, kH = 108;
// Host time is the only clock both instances share, and they are given the same times
// after the resize. Frames 1/30 s apart let the body physics move the drawing within a few
// frames; the pause across the resize is longer than any frame step, so a frame step
// carried over from before it would show in the debris.
constexpr double kFrameStep = 1.0 / 30.0;
constexpr double kAfterResize = 2.0;
constexpr int kFramesBefore = 4, kFramesAfter = 4;

struct ResizeCase {
    const char* what;
    Viewport resized;
    // The host hands the input at the output's size, as it does when the layer's source
    // follows the composition; otherwise the input keeps its old size.
    bool inputFollows;
    std::vector<std::pair<const char*, std::string>> options;
    std::vector<std::pair<const char*, float>> values;
    // Set on the resized instance right after the resize, on the new one from its start.
    std::vector<std::pair<const char*, float>> valuesAfterResize = {};
};

class ResizeFrames : public testsupport::GlimboTest {
protected:
    static void Set(PluginInstance& instance, const std::vector<std::pair<const char*, float>>& values)
    {
        for (const auto& [name, value] : values)
            EXPECT_TRUE(instance.SetParameter(name, value)) << name;
    }

    std::optional<PluginInstance> Start(const Viewport& viewport, const ResizeCase& c)
    {
        auto made = PluginInstance::Create(*library, viewport);
        EXPECT_TRUE(made) << made.Error();
        if (!made)
            return std::nullopt;
        PluginInstance instance = made.Take();
        for (const auto& [name, label] : c.options)
            EXPECT_TRUE(instance.SetParameter(name, label)) << name;
        Set(instance, c.values);
        return std::optional<PluginInstance>(std::move(instance));
    }

    static Framebuffer Target(const Viewport& viewport)
    {
        auto made = Framebuffer::Create(viewport.width, viewport.height, PixelFormat::RGBA8);
        EXPECT_TRUE(made) << made.Error();
        return made ? made.Take() : Framebuffer();
    }

    // The performer walks right, so motion, physics and the marks all have history.
    static Texture2D Input(uint32_t width, uint32_t height, int frame)
    {
        Texture2D texture = Texture2D::Create(width, height, PixelFormat::RGBA8);
        const std::vector<uint8_t> picture = testsupport::PerformerPicture(width, height, 0.35 + 0.03 * frame);
        texture.UploadPicture(width, height, picture.data());
        return texture;
    }

    static Frame Draw(PluginInstance& instance, Framebuffer& target, const Texture2D& input, double time)
    {
        instance.SetTime(time);
        return testsupport::DrawHostFrame(target, {0, 0, target.Width(), target.Height()}, [&] {
            EXPECT_EQ(instance.ProcessFrame(InputTexture::Whole(input), target.Id()), FF_SUCCESS);
        });
    }
};

TEST_F(ResizeFrames, AfterAResizeToAnotherAspectFramesEqualANewInstancesAtTheNewSize)
{
    const Viewport before{0, 0, kW, kH};
    const std::vector<ResizeCase> cases = {
        {"16:9 to square, full scale, input stabilised", {0, 0, 108, 108}, true, {{"Render_Scale", "Full"}}, {}},
        {"16:9 to portrait at 75%, motion reveal on",
         {0, 0, 96, 128},
         true,
         {{"Render_Scale", "75%"}, {"Motion_Mode", "Motion"}},
         {}},
        // The input keeps its size, so the stabiliser (which keys on it) is off: the
        // field, motion and physics targets alone start over.
        {"16:9 to 4:3 at 50%, input keeps its size",
         {0, 0, 144, 108},
         false,
         {{"Render_Scale", "50%"}},
         {{"Edge_Smooth", 0.0f}}},
        // Debris keeps its pieces across a resize, so it starts only after it; its pieces
        // are born where the motion field and the frame step say.
        {"16:9 to square, debris from the resize on",
         {0, 0, 108, 108},
         true,
         {{"Render_Scale", "Full"}, {"Material", "Sparks"}},
         {{"Debris", 0.0f}},
         {{"Debris", 1.0f}}},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<PluginInstance> resized = Start(before, c);
        std::optional<PluginInstance> fresh = Start(c.resized, c);
        ASSERT_TRUE(resized && fresh);
        Set(*fresh, c.valuesAfterResize);

        Framebuffer oldOutput = Target(before);
        for (int frame = 0; frame < kFramesBefore; ++frame)
            Draw(*resized, oldOutput, Input(kW, kH, frame), frame * kFrameStep);

        ASSERT_EQ(resized->Resize(c.resized), FF_SUCCESS);
        Set(*resized, c.valuesAfterResize);
        Framebuffer output = Target(c.resized);
        for (int frame = 0; frame < kFramesAfter; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " after the resize");
            const Texture2D input =
                c.inputFollows ? Input(c.resized.width, c.resized.height, frame) : Input(kW, kH, frame);
            const double time = kAfterResize + frame * kFrameStep;
            const Frame resizedFrame = Draw(*resized, output, input, time);
            const Frame freshFrame = Draw(*fresh, output, input, time);
            EXPECT_EQ(testsupport::MarkerPixels(freshFrame), 0);
            EXPECT_TRUE(testsupport::FramesMatch(resizedFrame, freshFrame, 0.0f));
        }
    }
}

} // namespace
