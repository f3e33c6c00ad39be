// Clean and a new GL initialisation of the same object: its GL de-initialisation frees
// every GL object it made, and after the next initialisation it draws exactly what a new
// object draws.
//
// An FFGL 2 host has no call for this: INSTANTIATE_GL makes a new object and
// DEINSTANTIATE_GL de-initialises and deletes it. So the test drives the kit's object
// directly, the way the kit's entry point does: InitGL with the host's viewport, frames,
// DeInitGL, InitGL again.
#include "GlObjectCensus.h"
#include "GlTest.h"
#include "HostFrames.h"
#include "effect/ZEMA_Glimbo.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ffglhost;
using testsupport::Frame;

namespace {

constexpr int kFramesPerLife = 4;
// Host time is the only clock a new object and a re-initialised one share; both get the
// same times after the re-initialisation. The pause before it is longer than any frame
// step, so a physics or debris clock kept across it would show.
constexpr double kFps = 30.0;
constexpr double kSecondLife = 3.0;

struct ReinitCase {
    const char* what;
    FFGLViewportStruct first, second; // the viewport of each GL initialisation
    std::vector<std::pair<const char*, float>> values;
    // Set on the re-initialised object after its new initialisation, on the new one from
    // its start.
    std::vector<std::pair<const char*, float>> valuesInSecondLife = {};
};

// Option values are label indices.
constexpr float kFull = 1.0f, k75 = 2.0f, k50 = 3.0f;
constexpr float kMotion = 1.0f;
constexpr float kSparks = 9.0f;

void Set(CFFGLPlugin& effect, const std::vector<std::pair<const char*, float>>& values)
{
    for (const auto& [name, value] : values) {
        bool found = false;
        for (unsigned i = 0; i < effect.GetNumParams() && !found; ++i)
            if (effect.GetParamInfo(i)->GetName() == name) {
                EXPECT_EQ(effect.SetFloatParameter(i, value), FF_SUCCESS) << name;
                found = true;
            }
        EXPECT_TRUE(found) << name;
    }
}

// The host's side: an input texture and an output framebuffer for each size used, made
// before the census is taken and kept to the end.
class HostSide {
public:
    Texture2D& Input(const FFGLViewportStruct& v) { return Slot(v).input; }
    Framebuffer& Output(const FFGLViewportStruct& v) { return Slot(v).output; }

private:
    struct Sized {
        uint32_t width, height;
        Texture2D input;
        Framebuffer output;
    };
    Sized& Slot(const FFGLViewportStruct& v)
    {
        for (Sized& s : sized)
            if (s.width == v.width && s.height == v.height)
                return s;
        auto made = Framebuffer::Create(v.width, v.height, PixelFormat::RGBA8);
        EXPECT_TRUE(made) << made.Error();
        sized.push_back({v.width, v.height, Texture2D::Create(v.width, v.height, PixelFormat::RGBA8),
                         made ? made.Take() : Framebuffer()});
        return sized.back();
    }
    std::vector<Sized> sized;
};

class Reinitialise : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::AnimateByHostTime();
    }

    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    // A frame of the walking performer at `time`, as the kit's entry point hands it over.
    Frame Draw(CFFGLPlugin& effect, const FFGLViewportStruct& v, int frame, double time)
    {
        Texture2D& input = host.Input(v);
        Framebuffer& output = host.Output(v);
        const std::vector<uint8_t> picture = testsupport::PerformerPicture(v.width, v.height, 0.3 + 0.04 * frame);
        input.UploadPicture(v.width, v.height, picture.data());
        FFGLTextureStruct texture{v.width, v.height, v.width, v.height, input.Id()};
        FFGLTextureStruct* inputs[1] = {&texture};
        ProcessOpenGLStruct record{1, inputs, output.Id()};
        EXPECT_EQ(effect.SetTime(time), FF_SUCCESS);
        return testsupport::DrawHostFrame(output, {0, 0, v.width, v.height},
                                          [&] { EXPECT_EQ(effect.ProcessOpenGL(&record), FF_SUCCESS); });
    }

    HostSide host;
};

TEST_F(Reinitialise, AfterCleanAndANewInitialisationTheObjectDrawsAsANewOne)
{
    const std::vector<ReinitCase> cases = {
        {"default settings, the same viewport", {0, 0, 192, 108}, {0, 0, 192, 108}, {{"Render_Scale", kFull}}},
        {"75% with the motion reveal, then 50% into a viewport of another aspect",
         {0, 0, 192, 108},
         {0, 0, 144, 108},
         {{"Render_Scale", k75}, {"Motion_Mode", kMotion}},
         {{"Render_Scale", k50}}},
        // Debris pieces and their clock live on across a re-initialisation as they do across
        // frames, so debris starts only after it.
        {"debris from the new initialisation on",
         {0, 0, 128, 72},
         {0, 0, 128, 72},
         {{"Render_Scale", kFull}, {"Material", kSparks}, {"Debris", 0.0f}},
         {{"Debris", 1.0f}}},
    };
    for (const ReinitCase& c : cases) {
        SCOPED_TRACE(c.what);
        host.Input(c.first);
        host.Input(c.second);
        const GlObjectCensus before = GlObjectCensus::Take();

        std::unique_ptr<CFFGLPlugin> reinitialised = std::make_unique<ZEMA_Glimbo>();
        Set(*reinitialised, c.values);
        ASSERT_EQ(reinitialised->InitGL(&c.first), FF_SUCCESS);
        for (int frame = 0; frame < kFramesPerLife; ++frame)
            Draw(*reinitialised, c.first, frame, frame / kFps);
        ASSERT_EQ(reinitialised->DeInitGL(), FF_SUCCESS);
        const GlObjectCensus cleaned = GlObjectCensus::Take();
        EXPECT_EQ(cleaned, before) << "GL objects left after de-initialisation\nbefore: " << before.Describe()
                                   << "\nafter:  " << cleaned.Describe();

        ASSERT_EQ(reinitialised->InitGL(&c.second), FF_SUCCESS);
        Set(*reinitialised, c.valuesInSecondLife);
        std::unique_ptr<CFFGLPlugin> fresh = std::make_unique<ZEMA_Glimbo>();
        Set(*fresh, c.values);
        Set(*fresh, c.valuesInSecondLife);
        ASSERT_EQ(fresh->InitGL(&c.second), FF_SUCCESS);
        for (int frame = 0; frame < kFramesPerLife; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " after the new initialisation");
            const double time = kSecondLife + frame / kFps;
            const Frame again = Draw(*reinitialised, c.second, frame, time);
            const Frame first = Draw(*fresh, c.second, frame, time);
            EXPECT_EQ(testsupport::MarkerPixels(first), 0);
            EXPECT_TRUE(testsupport::FramesMatch(again, first, 0.0f));
        }

        EXPECT_EQ(reinitialised->DeInitGL(), FF_SUCCESS);
        EXPECT_EQ(fresh->DeInitGL(), FF_SUCCESS);
        const GlObjectCensus after = GlObjectCensus::Take();
        EXPECT_EQ(after, before) << "before: " << before.Describe() << "\nafter:  " << after.Describe();
    }
}

} // namespace
