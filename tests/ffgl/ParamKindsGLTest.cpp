// The kit's parameter kinds on an instance, through plugMain: every host call that carries
// a value, and what the instance's program receives frame by frame, read from the
// picture of a plug-in that draws its uniforms (red Level / 2, green Mode / 2, blue
// Enabled, alpha 1 on a frame that saw a press of Flash and 0.5 otherwise).
#include "GlTest.h"
#include "HostFrames.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>

using namespace ffglhost;

namespace {

enum : uint32_t { kLevel, kMode, kEnabled, kFlash, kQuietStart };
const Viewport kViewport = {0, 0, 8, 8};
constexpr float kByte = 1.0f / 255.0f;

class ParamKindsInstance : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        auto loaded = PluginLibrary::Load(PARAM_KINDS_PLUGIN);
        ASSERT_TRUE(loaded) << loaded.Error();
        library = loaded.Take();
        auto made = PluginInstance::Create(*library, kViewport);
        ASSERT_TRUE(made) << made.Error();
        instance.emplace(made.Take());
        auto target = Framebuffer::Create(kViewport.width, kViewport.height, PixelFormat::RGBA8);
        ASSERT_TRUE(target) << target.Error();
        output = target.Take();
    }

    void TearDown() override
    {
        instance.reset();
        library.reset();
    }

    // One frame; the colour of its middle pixel.
    testsupport::Frame Draw()
    {
        return testsupport::DrawHostFrame(
            output, kViewport, [&] { EXPECT_EQ(instance->ProcessFrame(std::nullopt, output.Id()), FF_SUCCESS); });
    }

    std::unique_ptr<PluginLibrary> library;
    std::optional<PluginInstance> instance;
    Framebuffer output;
};

TEST_F(ParamKindsInstance, ValuesTravelThroughEveryHostCall)
{
    // A new instance holds the defaults.
    EXPECT_EQ(instance->GetParameter(kLevel), 0.5f);
    EXPECT_EQ(instance->GetParameter(kMode), 1.0f);
    EXPECT_EQ(instance->GetParameter(kEnabled), 1.0f);
    EXPECT_EQ(instance->GetParameter(kFlash), 0.0f);
    EXPECT_EQ(instance->GetParameterText(kEnabled), "On");
    EXPECT_EQ(instance->GetParameterText(kFlash), "Released");
    EXPECT_EQ(instance->GetParameterText(kQuietStart), "Off");

    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        uint32_t index;
        float sent;
        uint32_t answer;
        float held; // GET_PARAMETER afterwards
        const char* shown;
    } cases[] = {
        {kLevel, 1.25f, FF_SUCCESS, 1.25f, "1.250000"}, {kMode, 2.0f, FF_SUCCESS, 2.0f, "2.000000"},
        {kEnabled, 0.2f, FF_SUCCESS, 0.0f, "Off"},      {kEnabled, 0.9f, FF_SUCCESS, 1.0f, "On"},
        {kEnabled, kNaN, FF_FAIL, 1.0f, "On"},          {kQuietStart, 1.0f, FF_SUCCESS, 1.0f, "On"},
        {kFlash, 1.0f, FF_SUCCESS, 1.0f, "Pressed"},    {kFlash, 0.0f, FF_SUCCESS, 0.0f, "Released"},
        {kFlash, 0.7f, FF_SUCCESS, 1.0f, "Pressed"},    {kFlash, kNaN, FF_FAIL, 1.0f, "Pressed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "parameter " << c.index << " sent " << c.sent);
        EXPECT_EQ(instance->SetParameter(c.index, c.sent), c.answer);
        EXPECT_EQ(instance->GetParameter(c.index), c.held);
        EXPECT_EQ(instance->GetParameterText(c.index), c.shown);
    }
    // Nothing changes on its own: not even an event once its frame has consumed it.
    Draw();
    EXPECT_EQ(instance->GetParameter(kFlash), 1.0f);
    GetParamEventsStruct events = {99, nullptr};
    EXPECT_EQ(library->Call(FF_GET_PARAMETER_EVENTS, FFMixedFromPointer(&events), instance->Handle()).UIntValue,
              FF_SUCCESS);
    EXPECT_EQ(events.numEvents, 0u);
}

TEST_F(ParamKindsInstance, TheProgramSeesSwitchesAndEachPressOnce)
{
    // By name and display name, as a host's preset would set them.
    ASSERT_TRUE(instance->SetParameter("Level", 1.0f));
    ASSERT_TRUE(instance->SetParameter("Mode", std::string("Third")));

    const struct {
        const char* what;
        std::optional<float> enabled, flash, flashAgain; // sent before the frame, in order
        float blue, alpha;
    } frames[] = {
        {"defaults", {}, {}, {}, 1.0f, 0.5f},
        {"switched off", 0.0f, {}, {}, 0.0f, 0.5f},
        {"pressed and released before the frame", {}, 1.0f, 0.0f, 0.0f, 1.0f},
        {"the press is gone", {}, {}, {}, 0.0f, 0.5f},
        {"pressed and held", 1.0f, 1.0f, {}, 1.0f, 1.0f},
        {"still held", {}, {}, {}, 1.0f, 0.5f},
        {"the held value sent again", {}, 1.0f, {}, 1.0f, 0.5f},
        {"released", {}, 0.0f, {}, 1.0f, 0.5f},
        {"pressed again", {}, 1.0f, {}, 1.0f, 1.0f},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        if (f.enabled)
            instance->SetParameter(kEnabled, *f.enabled);
        if (f.flash)
            instance->SetParameter(kFlash, *f.flash);
        if (f.flashAgain)
            instance->SetParameter(kFlash, *f.flashAgain);
        const testsupport::Frame frame = Draw();
        const float* pixel = frame.At(4, 4);
        EXPECT_NEAR(pixel[0], 0.5f, kByte);
        EXPECT_NEAR(pixel[1], 1.0f, kByte);
        EXPECT_NEAR(pixel[2], f.blue, kByte);
        EXPECT_NEAR(pixel[3], f.alpha, kByte);
    }
}

} // namespace
