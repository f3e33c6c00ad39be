// A host may hand the picture inside a larger texture (HardwareWidth x HardwareHeight, the
// picture in its lower-left corner). Whatever the texture's size, the plug-in must read the
// same texels at the same filter weights: a moving picture drives the temporal fields
// (motion history, inertia), which carry a rounding difference of one frame into the next
// and amplify it, so the sequence is compared frame by frame, not only its first frame.
#include "GlimboTest.h"
#include "HostFrames.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/Performer.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace ffglhost;
using testsupport::Frame;

// The picture and the host's viewport: 16:9, and not a power of two either way.
constexpr uint32_t kW = 160, kH = 90;
constexpr double kFramesPerSecond = 60.0;
constexpr int kFrames = 16;
// The padding is opaque and loud, so that any of it read into the picture shows.
constexpr uint8_t kPadding[4] = {255, 0, 255, 255};

struct TextureSize {
    const char* what;
    uint32_t width, height;
};

class PaddedInput : public testsupport::GlimboTest {
protected:
    void SetUp() override
    {
        testsupport::GlimboTest::SetUp();
        if (HasFatalFailure())
            return;
        auto made = Framebuffer::Create(kW, kH, PixelFormat::RGBA8);
        ASSERT_TRUE(made) << made.Error();
        output_ = made.Take();
        for (double seconds = 0.0; pictures_.size() < kFrames; seconds += 1.0 / kFramesPerSecond)
            pictures_.push_back(PerformerPicture(seconds, kW, kH).BottomUpRows());
    }

    // Every frame of the walking performer handed in a texture of this size, at this render
    // scale, with the stabilised copy off so that every pass reads the host's texture.
    std::vector<Frame> Sequence(const TextureSize& size, const char* renderScale)
    {
        std::vector<Frame> frames;
        auto created = PluginInstance::Create(*library, {0, 0, kW, kH});
        EXPECT_TRUE(created) << created.Error();
        if (!created)
            return frames;
        PluginInstance instance = created.Take();
        for (const Status& set :
             {instance.SetParameter("Edge_Smooth", 0.0f), instance.SetParameter("Render_Scale", renderScale)})
            EXPECT_TRUE(set) << set.Error();

        Texture2D texture = Texture2D::Create(size.width, size.height, PixelFormat::RGBA8);
        std::vector<uint8_t> padding(std::size_t(size.width) * size.height * 4);
        for (std::size_t i = 0; i < padding.size(); i += 4)
            std::copy_n(kPadding, 4, &padding[i]);
        texture.UploadPicture(size.width, size.height, padding.data());
        for (int i = 0; i < kFrames; ++i) {
            texture.UploadPicture(kW, kH, pictures_[std::size_t(i)].data());
            instance.SetTime(i / kFramesPerSecond);
            frames.push_back(testsupport::DrawHostFrame(output_, {0, 0, kW, kH}, [&] {
                EXPECT_EQ(instance.ProcessFrame(InputTexture::Picture(texture, kW, kH), output_.Id()), FF_SUCCESS);
            }));
        }
        return frames;
    }

    Framebuffer output_;
    std::vector<std::vector<uint8_t>> pictures_;
};

// Largest difference over the sequence, in 8-bit levels, and the first frame that has it.
struct Difference {
    int levels = 0;
    int frame = -1;
};

Difference Compare(const std::vector<Frame>& a, const std::vector<Frame>& b)
{
    Difference d;
    for (std::size_t f = 0; f < std::min(a.size(), b.size()); ++f)
        for (std::size_t i = 0; i < a[f].rgba.size(); ++i) {
            const int levels = int(std::lround(std::fabs(a[f].rgba[i] - b[f].rgba[i]) * 255.0f));
            if (levels > d.levels)
                d = {levels, int(f)};
        }
    return d;
}

TEST_F(PaddedInput, MovingPictureDrawsTheSameInAnyTextureSize)
{
    const TextureSize tight{"tight", kW, kH};
    // A power-of-two texture, where scaling by the picture's share of it is exact, and one a
    // texel larger each way, where it is not.
    const TextureSize padded[] = {{"power of two", 256, 128}, {"one texel more", kW + 1, kH + 1}};
    for (const char* scale : {"Full", "75%", "50%"}) {
        const std::vector<Frame> expected = Sequence(tight, scale);
        ASSERT_EQ(expected.size(), std::size_t(kFrames));
        for (const TextureSize& size : padded) {
            const std::vector<Frame> frames = Sequence(size, scale);
            ASSERT_EQ(frames.size(), expected.size());
            const Difference d = Compare(frames, expected);
            std::printf("[ note ] Render_Scale %s, %s (%ux%u): largest difference %d/255\n", scale, size.what,
                        size.width, size.height, d.levels);
            // The first frame that parts, in detail: later ones inherit its difference.
            for (int f = 0; f < kFrames; ++f) {
                const ::testing::AssertionResult same =
                    testsupport::FramesMatch(frames[std::size_t(f)], expected[std::size_t(f)], 0.0f);
                EXPECT_TRUE(same) << "Render_Scale " << scale << ", " << size.what << " texture " << size.width << "x"
                                  << size.height << ", frame " << f << " (the sequence's worst: " << d.levels
                                  << "/255 at frame " << d.frame << ")";
                if (!same)
                    break;
            }
        }
    }
}

} // namespace
