// The GL side of the tool's parts on a headless context: frames read back in order while
// the next ones draw, frame timing, and the kit's clock switch read by a new instance.
#include "ToolTestSupport.h"

#include "GlTest.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/FrameTiming.h"
#include "ffglhost/PixelReadBackQueue.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/ProcessEnvironment.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tooltest {
namespace {

class GlParts : public testsupport::GlTest {};

GLint Binding(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Each frame a different colour; each is started before the one before it is finished.
TEST_F(GlParts, ReadBackQueueHandsOutFramesInOrderAndLeavesBindingsAlone)
{
    auto framebuffer = ffglhost::Framebuffer::Create(4, 2, ffglhost::PixelFormat::RGBA8);
    ASSERT_TRUE(framebuffer) << framebuffer.Error();
    ffglhost::PixelReadBackQueue queue(4, 2);
    const std::vector<Rgba> colours = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {51, 102, 153, 204}};
    std::vector<Rgba> seen;
    std::vector<uint8_t> pixels;
    for (const Rgba& colour : colours) {
        framebuffer->Clear(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
        if (queue.Full()) {
            ASSERT_TRUE(queue.Finish(pixels));
            seen.push_back({pixels[0], pixels[1], pixels[2], pixels[3]});
        }
        queue.Start(framebuffer->Id());
        EXPECT_EQ(Binding(GL_READ_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(Binding(GL_PIXEL_PACK_BUFFER_BINDING), 0);
    }
    EXPECT_EQ(queue.Pending(), 2u);
    while (queue.Pending() > 0) {
        ASSERT_TRUE(queue.Finish(pixels));
        ASSERT_EQ(pixels.size(), 4u * 2u * 4u);
        seen.push_back({pixels[28], pixels[29], pixels[30], pixels[31]}); // the last pixel
    }
    EXPECT_EQ(seen, colours);
}

TEST_F(GlParts, TimeFramesTimesTheFramesAfterTheWarmUpAndStopsAtAFailure)
{
    std::vector<int> called;
    auto times = ffglhost::TimeFrames(2, 3, [&](int frame) {
        called.push_back(frame);
        return ffglhost::Status::Ok();
    });
    ASSERT_TRUE(times) << times.Error();
    EXPECT_EQ(called, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(times->size(), 3u);

    auto failed = ffglhost::TimeFrames(0, 5, [&](int frame) {
        return frame == 2 ? ffglhost::Status::Failure("frame 2 went wrong") : ffglhost::Status::Ok();
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.Error(), "frame 2 went wrong");
}

struct ClockCase {
    const char* value; // of FFGL_TIME_FROM_HOST; null: unset
    bool hostTime;
};

class KitClockSwitch : public testsupport::GlTest, public ::testing::WithParamInterface<ClockCase> {
protected:
    void TearDown() override { unsetenv("FFGL_TIME_FROM_HOST"); }
};

// The time-colour plug-in's red is time / 5100 s: 50 after SET_TIME 1000 when the instance
// takes the host's time, next to nothing by the system clock (the default a live host gets).
TEST_P(KitClockSwitch, IsReadWhenTheInstanceIsMade)
{
    if (GetParam().value == nullptr)
        unsetenv("FFGL_TIME_FROM_HOST");
    else
        ASSERT_TRUE(ffglhost::SetEnvironmentValue("FFGL_TIME_FROM_HOST", GetParam().value));
    auto library = ffglhost::PluginLibrary::Load(TimeColourPlugin());
    ASSERT_TRUE(library) << library.Error();
    auto output = ffglhost::Framebuffer::Create(4, 4, ffglhost::PixelFormat::RGBA8);
    ASSERT_TRUE(output) << output.Error();
    const ffglhost::Texture2D input = ffglhost::Texture2D::Create(4, 4, ffglhost::PixelFormat::RGBA8);
    auto instance = ffglhost::PluginInstance::Create(**library, {0, 0, 4, 4});
    ASSERT_TRUE(instance) << instance.Error();
    // Changing the variable afterwards changes nothing for this instance.
    unsetenv("FFGL_TIME_FROM_HOST");

    instance->SetTime(1000.0);
    glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
    glViewport(0, 0, 4, 4);
    ASSERT_EQ(instance->ProcessFrame(ffglhost::InputTexture::Whole(input), output->Id()), FF_SUCCESS);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ffglhost::PixelReadBackQueue readBack(4, 4, 1);
    readBack.Start(output->Id());
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(readBack.Finish(pixels));
    if (GetParam().hostTime)
        EXPECT_EQ(pixels[0], 50);
    else
        EXPECT_LT(pixels[0], 50);
}

INSTANTIATE_TEST_SUITE_P(Values, KitClockSwitch,
                         ::testing::Values(ClockCase{nullptr, false}, ClockCase{"0", false}, ClockCase{"1", true},
                                           ClockCase{"yes", false}));

} // namespace
} // namespace tooltest
