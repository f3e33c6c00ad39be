// Two instances of the plug-in on one GL context, as a host runs two layers: frame by
// frame in turn, with different sizes, settings and inputs. Neither may see the other:
// each draws exactly what it draws alone, and once both are ended every GL object either
// made is gone.
#include "GlObjectCensus.h"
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

constexpr int kFrames = 5;
// Both layers get the same host times, 1/30 s apart: a clock shared between them would see
// the time stand still every other call, where each alone sees it advance by 1/30.
constexpr double kFps = 30.0;

struct Layer {
    const char* what;
    Viewport viewport;
    std::vector<std::pair<const char*, std::string>> options;
    std::vector<std::pair<const char*, float>> values;
    double startX, stepX; // where the performer starts and how far it walks per frame (uv)
};

// Every path that keeps state of its own: one layer below full scale with the motion
// reveal and input stabilisation, the other at full scale with debris and no stabilisation.
const Layer kLayers[2] = {
    {"50%, motion reveal",
     {0, 0, 192, 108},
     {{"Render_Scale", "50%"}, {"Motion_Mode", "Motion"}},
     {{"Hue", 0.1f}, {"Inertia", 2.0f}, {"Boil", 12.0f}},
     0.3,
     0.04},
    {"full scale, debris",
     {0, 0, 128, 72},
     {{"Render_Scale", "Full"}, {"Material", "Sparks"}},
     {{"Debris", 1.0f}, {"Stars", 1.0f}, {"Edge_Smooth", 0.0f}, {"Outline", 0.3f}},
     0.7,
     -0.05},
};

// The host's side of one layer: its input texture and output framebuffer.
struct LayerHost {
    Texture2D input;
    Framebuffer output;

    explicit LayerHost(const Viewport& viewport)
        : input(Texture2D::Create(viewport.width, viewport.height, PixelFormat::RGBA8))
    {
        auto made = Framebuffer::Create(viewport.width, viewport.height, PixelFormat::RGBA8);
        EXPECT_TRUE(made) << made.Error();
        if (made)
            output = made.Take();
    }
};

class TwoInstances : public testsupport::GlimboTest {
protected:
    std::optional<PluginInstance> Start(const Layer& layer)
    {
        auto made = PluginInstance::Create(*library, layer.viewport);
        EXPECT_TRUE(made) << made.Error();
        if (!made)
            return std::nullopt;
        PluginInstance instance = made.Take();
        for (const auto& [name, label] : layer.options)
            EXPECT_TRUE(instance.SetParameter(name, label)) << name;
        for (const auto& [name, value] : layer.values)
            EXPECT_TRUE(instance.SetParameter(name, value)) << name;
        return std::optional<PluginInstance>(std::move(instance));
    }

    static Frame Draw(PluginInstance& instance, LayerHost& host, const Layer& layer, int frame)
    {
        const Viewport& v = layer.viewport;
        const std::vector<uint8_t> picture =
            testsupport::PerformerPicture(v.width, v.height, layer.startX + layer.stepX * frame);
        host.input.UploadPicture(v.width, v.height, picture.data());
        instance.SetTime(frame / kFps);
        return testsupport::DrawHostFrame(host.output, v, [&] {
            EXPECT_EQ(instance.ProcessFrame(InputTexture::Whole(host.input), host.output.Id()), FF_SUCCESS);
        });
    }

    // The frames of `layer` drawn by an instance with the context to itself.
    std::vector<Frame> Alone(const Layer& layer, LayerHost& host)
    {
        std::vector<Frame> frames;
        std::optional<PluginInstance> instance = Start(layer);
        if (!instance)
            return frames;
        for (int frame = 0; frame < kFrames; ++frame)
            frames.push_back(Draw(*instance, host, layer, frame));
        return frames;
    }
};

TEST_F(TwoInstances, TakingTurnsEachDrawsWhatItDrawsAloneAndBothLeaveNothingBehind)
{
    LayerHost hosts[2] = {LayerHost(kLayers[0].viewport), LayerHost(kLayers[1].viewport)};
    const std::vector<Frame> alone[2] = {Alone(kLayers[0], hosts[0]), Alone(kLayers[1], hosts[1])};
    ASSERT_EQ(alone[0].size(), size_t(kFrames));
    ASSERT_EQ(alone[1].size(), size_t(kFrames));

    const GlObjectCensus before = GlObjectCensus::Take();
    {
        std::optional<PluginInstance> instances[2] = {Start(kLayers[0]), Start(kLayers[1])};
        ASSERT_TRUE(instances[0] && instances[1]);
        for (int frame = 0; frame < kFrames; ++frame)
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(testing::Message() << kLayers[i].what << ", frame " << frame);
                const Frame together = Draw(*instances[i], hosts[i], kLayers[i], frame);
                EXPECT_EQ(testsupport::MarkerPixels(together), 0);
                EXPECT_TRUE(testsupport::FramesMatch(together, alone[i][size_t(frame)], 0.0f));
            }
        const GlObjectCensus during = GlObjectCensus::Take();
        EXPECT_GT(during.framebuffers, before.framebuffers) << "the instances made no targets";
    }
    const GlObjectCensus after = GlObjectCensus::Take();
    EXPECT_EQ(after, before) << "before: " << before.Describe() << "\nafter:  " << after.Describe();
}

} // namespace
