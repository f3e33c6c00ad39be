// The memory test plug-ins driven through plugMain as a host drives them: Init compiles the
// state, pre and echo copy programs, Render runs the passes in their stages and binds their
// results to the main pass. Each plug-in's main pass shows what its pass left
// (MemoryEffects.h); a pass switched on after Setup fails the instantiation.
#include "ContractCheck.h"
#include "GlObjectCensus.h"
#include "GlTest.h"

#include "ffglhost/ContractState.h"
#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace ffglhost;

namespace {

constexpr uint32_t kWidth = 16, kHeight = 8; // viewport and picture

using Rgba = std::array<int, 4>;

Rgba FrameColour(int frame)
{
    return {8 * frame % 256, 255 - 4 * frame % 256, 60, 255};
}

class MemoryPluginTest : public testsupport::GlTest {
protected:
    void Open(const char* path)
    {
        auto loaded = PluginLibrary::Load(path);
        ASSERT_TRUE(loaded) << loaded.Error();
        library = loaded.Take();
        auto created = PluginInstance::Create(*library, {0, 0, kWidth, kHeight});
        ASSERT_TRUE(created) << created.Error();
        instance = std::make_unique<PluginInstance>(created.Take());
        auto framebuffer = Framebuffer::Create(kWidth, kHeight, PixelFormat::RGBA8);
        ASSERT_TRUE(framebuffer) << framebuffer.Error();
        output = std::make_unique<Framebuffer>(framebuffer.Take());
        input = std::make_unique<Texture2D>(Texture2D::Create(2 * kWidth, 2 * kHeight, PixelFormat::RGBA8));
    }

    void TearDown() override
    {
        instance.reset(); // before its library
    }

    // The picture (lower-left kWidth x kHeight of the input texture) in one colour.
    void SetInput(const Rgba& colour)
    {
        std::vector<uint8_t> picture;
        for (uint32_t i = 0; i < kWidth * kHeight; ++i)
            for (int c : colour)
                picture.push_back(uint8_t(c));
        input->UploadPicture(kWidth, kHeight, picture.data());
    }

    // One host frame at `time`; the output's texels, rows bottom to top.
    std::vector<Rgba> Frame(double time)
    {
        EXPECT_EQ(instance->SetTime(time), FF_SUCCESS);
        glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
        glViewport(0, 0, kWidth, kHeight);
        const ContractState before = ContractState::Capture();
        EXPECT_EQ(instance->ProcessFrame(InputTexture::Picture(*input, kWidth, kHeight), output->Id()), FF_SUCCESS);
        EXPECT_TRUE(testsupport::ContractKept(before, "PROCESS_OPENGL"));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const std::vector<uint8_t> bytes = ReadPixelsRGBA8(output->Id(), {0, 0, kWidth, kHeight});
        std::vector<Rgba> texels;
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            texels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        return texels;
    }

    void SetParameter(const char* name, float value)
    {
        const Status set = instance->SetParameter(name, value);
        ASSERT_TRUE(set) << set.Error();
    }

    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<PluginInstance> instance;
    std::unique_ptr<Framebuffer> output;
    std::unique_ptr<Texture2D> input;
};

void ExpectAll(const std::vector<Rgba>& texels, const Rgba& expected, int tolerance, const std::string& what)
{
    ASSERT_EQ(texels.size(), size_t(kWidth * kHeight)) << what;
    for (size_t i = 0; i < texels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(texels[i][size_t(c)], expected[size_t(c)], tolerance)
                << what << ": texel " << i << ", channel " << c;
}

// Echo count 3, interval 0.1 s. Frames between captures have colours of their own that
// must never show.
TEST_F(MemoryPluginTest, EchoPluginShowsCapturedFramesNewestFirst)
{
    Open(MEMORY_ECHO_PLUGIN);
    const double times[] = {0.0, 0.05, 0.125, 0.175, 0.25, 0.3, 0.375, 0.425, 0.5};
    // Captures: the refill at 0, then 0.125, 0.25, 0.375 and 0.5 into members 0, 1, 2, 0.
    for (int frame = 0; frame < 9; ++frame) {
        SetInput(FrameColour(frame));
        const std::vector<Rgba> shown = Frame(times[frame]);
        if (frame == 0)
            ExpectAll(shown, FrameColour(0), 1, "echoTex0 right after the refill");
    }
    const int shownFrame[4] = {8, 6, 4, 4}; // the frames at 0.5, 0.375, 0.25, and the oldest again
    for (int slot = 0; slot < 4; ++slot) {
        SetParameter("Slot", float(slot));
        ExpectAll(Frame(0.5), FrameColour(shownFrame[slot]), 1, "echoTex" + std::to_string(slot));
    }
}

// The pre pass writes its uv; a 16 x 8 output gets a full-size pre target.
TEST_F(MemoryPluginTest, PrePluginShowsItsGradient)
{
    Open(MEMORY_PRE_PLUGIN);
    SetInput({0, 0, 0, 255});
    const std::vector<Rgba> shown = Frame(0.0);
    ASSERT_EQ(shown.size(), size_t(kWidth * kHeight));
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const Rgba& t = shown[y * kWidth + x];
            EXPECT_NEAR(t[0], 255.0 * (x + 0.5) / kWidth, 1.0) << x << ", " << y;
            EXPECT_NEAR(t[1], 255.0 * (y + 0.5) / kHeight, 1.0) << x << ", " << y;
        }
}

// Three iterations of +0.1 a frame; a 2 s pause clears the state. Shown: r the sum, g the
// last iteration / 4, b stateDt x 15.
TEST_F(MemoryPluginTest, StatePluginAccumulatesThreeIterationsAFrameAndClearsAfterAPause)
{
    Open(MEMORY_STATE_PLUGIN);
    SetInput({0, 0, 0, 255});
    ExpectAll(Frame(0.0), {77, 128, 64, 255}, 1, "first frame: 0.3, iteration 2, 1/60");
    ExpectAll(Frame(1.0 / 60.0), {153, 128, 64, 255}, 1, "second frame: 0.6");
    ExpectAll(Frame(1.0 / 60.0 + 0.05), {230, 128, 191, 255}, 1, "third frame: 0.9 after 50 ms");
    ExpectAll(Frame(2.5), {77, 128, 64, 255}, 1, "after a 2 s pause: cleared, 1/60");
}

// Host clocks that run below zero (some hosts start there) step the echo history and the
// state pass like any other: the ring is not refilled and the state not cleared every frame.
TEST_F(MemoryPluginTest, ClocksRunBelowZeroHostTimeAsAboveIt)
{
    for (const double start : {-10.0, -1000.0}) {
        SCOPED_TRACE(testing::Message() << "host time from " << start);
        Open(MEMORY_ECHO_PLUGIN);
        const double times[] = {0.0, 0.05, 0.125, 0.175, 0.25, 0.3, 0.375, 0.425, 0.5};
        for (int frame = 0; frame < 9; ++frame) {
            SetInput(FrameColour(frame));
            Frame(start + times[frame]);
        }
        const int shownFrame[4] = {8, 6, 4, 4};
        for (int slot = 0; slot < 4; ++slot) {
            SetParameter("Slot", float(slot));
            ExpectAll(Frame(start + 0.5), FrameColour(shownFrame[slot]), 1, "echoTex" + std::to_string(slot));
        }
        instance.reset();

        Open(MEMORY_STATE_PLUGIN);
        SetInput({0, 0, 0, 255});
        ExpectAll(Frame(start), {77, 128, 64, 255}, 1, "first frame: 0.3");
        ExpectAll(Frame(start + 1.0 / 60.0), {153, 128, 64, 255}, 1, "second frame: 0.6, not cleared");
        ExpectAll(Frame(start + 1.0 / 60.0 + 0.05), {230, 128, 191, 255}, 1, "third frame: 0.9 after 50 ms");
        instance.reset();
    }
}

// The memory targets and the echo copy program go with the instance.
TEST_F(MemoryPluginTest, DeinstantiationLeavesNoGlObjectBehind)
{
    for (const char* path : {MEMORY_ECHO_PLUGIN, MEMORY_PRE_PLUGIN, MEMORY_STATE_PLUGIN}) {
        SCOPED_TRACE(path);
        Open(path);
        SetInput({40, 80, 120, 255});
        instance.reset();
        const GlObjectCensus before = GlObjectCensus::Take();
        auto created = PluginInstance::Create(*library, {0, 0, kWidth, kHeight});
        ASSERT_TRUE(created) << created.Error();
        instance = std::make_unique<PluginInstance>(created.Take());
        for (double time : {0.0, 0.2, 0.4})
            Frame(time);
        EXPECT_GT(GlObjectCensus::Take().framebuffers, before.framebuffers);
        instance.reset();
        const GlObjectCensus after = GlObjectCensus::Take();
        EXPECT_EQ(after, before) << "before: " << before.Describe() << "\nafter:  " << after.Describe();
    }
}

// A pass switched on after Setup has no shader text. Its instantiation fails, with a line
// in the host's log that names the pass and the call to move, rather than starting an
// instance that runs the pass every frame without a program.
TEST_F(MemoryPluginTest, APassSwitchedOnAfterSetupFailsTheInstantiationByName)
{
    const struct {
        const char* path;
        const char* pass;
        const char* call;
    } cases[] = {
        {MEMORY_LATE_PRE_PLUGIN, "pre pass", "EnablePre"},
        {MEMORY_LATE_STATE_PLUGIN, "state pass", "EnableState"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.pass);
        auto loaded = PluginLibrary::Load(entry.path);
        ASSERT_TRUE(loaded) << loaded.Error();
        const std::unique_ptr<PluginLibrary> late = loaded.Take();
        const GlObjectCensus before = GlObjectCensus::Take();
        const ContractState state = ContractState::Capture();
        auto created = PluginInstance::Create(*late, {0, 0, kWidth, kHeight});
        EXPECT_FALSE(created) << "instantiated with a pass that has no program";
        EXPECT_TRUE(testsupport::ContractKept(state, "the failed instantiation"));
        EXPECT_EQ(GlObjectCensus::Take(), before) << "the failed instantiation left GL objects behind";

        const std::vector<std::string> lines = late->LogLines();
        ASSERT_FALSE(lines.empty()) << "nothing in the host's log";
        EXPECT_NE(lines.back().find(entry.pass), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(entry.call), std::string::npos) << lines.back();
    }
}

} // namespace
