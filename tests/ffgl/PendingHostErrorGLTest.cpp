// A host that calls the plug-in with a GL error of its own still pending. GL keeps an error
// until someone reads it, so the plug-in sees a flag it did not raise: it must draw exactly
// what it draws on a clean flag (its render targets are made then too) and leave the error
// for the host to read. Each case runs a host's script twice, with the error left pending
// before the marked calls and without, and compares every frame read back.
#include "GlTest.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PendingGlError.h"
#include "ffglhost/Performer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ffglhost;

constexpr uint32_t kWidth = 64, kHeight = 36;

std::string GlimboPath()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    return path ? path : "VorGlimbo.so";
}

// The kit's clock follows SET_TIME with this set, so that two runs draw the same frames.
class HostTimeSwitch {
public:
    HostTimeSwitch()
    {
        if (const char* value = std::getenv("FFGL_TIME_FROM_HOST"))
            saved = value;
        setenv("FFGL_TIME_FROM_HOST", "1", 1);
    }
    ~HostTimeSwitch()
    {
        if (saved)
            setenv("FFGL_TIME_FROM_HOST", saved->c_str(), 1);
        else
            unsetenv("FFGL_TIME_FROM_HOST");
    }
    HostTimeSwitch(const HostTimeSwitch&) = delete;
    HostTimeSwitch& operator=(const HostTimeSwitch&) = delete;

private:
    std::optional<std::string> saved;
};

// One host call. `errorPending`: the host leaves an error pending right before it.
struct Step {
    enum Kind { Instantiate, Resize, SetValue, SetOption, Frame } kind;
    bool errorPending = false;
    uint32_t width = 0, height = 0;  // Instantiate, Resize
    const char* parameter = nullptr; // SetValue, SetOption
    float value = 0.0f;
    const char* label = nullptr;
};

Step Instantiate(uint32_t w, uint32_t h, bool pending = false)
{
    return {Step::Instantiate, pending, w, h};
}
Step ResizeTo(uint32_t w, uint32_t h, bool pending = false)
{
    return {Step::Resize, pending, w, h};
}
Step Set(const char* name, float value, bool pending = false)
{
    return {Step::SetValue, pending, 0, 0, name, value};
}
Step Choose(const char* name, const char* label, bool pending = false)
{
    return {Step::SetOption, pending, 0, 0, name, 0.0f, label};
}
Step Frame(bool pending = false)
{
    return {Step::Frame, pending};
}

const char* Describe(Step::Kind kind)
{
    switch (kind) {
    case Step::Instantiate:
        return "INSTANTIATE_GL";
    case Step::Resize:
        return "RESIZE";
    case Step::SetValue:
    case Step::SetOption:
        return "SET_PARAMETER";
    case Step::Frame:
        return "PROCESS_OPENGL";
    }
    return "?";
}

class PendingHostError : public testsupport::GlTest {
protected:
    // Runs the script on a freshly loaded plug-in (so that its first instantiation also
    // starts GLEW) and returns every frame read back. With `leaveErrors`, each marked call
    // finds an error pending and must hand it back unread.
    std::vector<std::vector<uint8_t>> Run(const std::vector<Step>& script, bool leaveErrors)
    {
        std::vector<std::vector<uint8_t>> frames;
        auto loaded = PluginLibrary::Load(GlimboPath());
        EXPECT_TRUE(loaded) << loaded.Error();
        if (!loaded)
            return frames;
        std::unique_ptr<PluginLibrary> library = loaded.Take();
        Texture2D input = Texture2D::Create(kWidth, kHeight, PixelFormat::RGBA8);

        std::optional<PluginInstance> instance;
        Framebuffer output;
        Viewport viewport;
        int frameNumber = 0;
        for (std::size_t index = 0; index < script.size(); ++index) {
            const Step& step = script[index];
            SCOPED_TRACE(std::string("step ") + std::to_string(index) + ", " + Describe(step.kind));
            if (step.kind == Step::Instantiate || step.kind == Step::Resize) {
                viewport = {0, 0, step.width, step.height};
                auto made = Framebuffer::Create(step.width, step.height, PixelFormat::RGBA8);
                EXPECT_TRUE(made) << made.Error();
                if (!made)
                    return frames;
                output = made.Take();
            }
            if (step.kind == Step::Frame) {
                // The performer walks, so that debris breaks off it.
                const double seconds = frameNumber / 30.0;
                const RgbaImage picture = PerformerPicture(1.0 + 3.0 * seconds, kWidth, kHeight);
                input.UploadPicture(kWidth, kHeight, picture.BottomUpRows().data());
                EXPECT_EQ(instance->SetTime(seconds), FF_SUCCESS);
                glBindFramebuffer(GL_FRAMEBUFFER, output.Id());
                glViewport(0, 0, GLsizei(viewport.width), GLsizei(viewport.height));
                output.Clear(0.3f, 0.0f, 0.6f, 1.0f); // what the plug-in does not draw over shows
            }

            const bool pending = leaveErrors && step.errorPending;
            const GLenum left = pending ? LeaveGlErrorPending() : GLenum(GL_NO_ERROR);
            switch (step.kind) {
            case Step::Instantiate: {
                auto created = PluginInstance::Create(*library, viewport);
                EXPECT_TRUE(created) << created.Error();
                if (created)
                    instance.emplace(created.Take());
                break;
            }
            case Step::Resize:
                EXPECT_EQ(instance->Resize(viewport), FF_SUCCESS);
                break;
            case Step::SetValue:
                EXPECT_TRUE(instance->SetParameter(step.parameter, step.value));
                break;
            case Step::SetOption:
                EXPECT_TRUE(instance->SetParameter(step.parameter, step.label));
                break;
            case Step::Frame:
                EXPECT_EQ(instance->ProcessFrame(InputTexture::Whole(input), output.Id()), FF_SUCCESS);
                break;
            }
            // Read once: the host's error when it left one, nothing otherwise.
            EXPECT_EQ(glGetError(), left)
                << (pending ? "the host's error was not handed back" : "the plug-in left an error");
            if (!instance)
                return frames;

            if (step.kind == Step::Frame) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                frames.push_back(ReadPixelsRGBA8(output.Id(), viewport));
                ++frameNumber;
            }
        }
        instance.reset();
        return frames;
    }

    HostTimeSwitch hostTime;
};

TEST_F(PendingHostError, FramesAreDrawnAsOnACleanFlagAndTheErrorStaysTheHosts)
{
    struct Case {
        const char* name;
        std::vector<Step> script;
    };
    // Debris is off by default ("None"); each case switches on what it needs, so that the
    // marked calls are the ones that make render targets.
    const Case cases[] = {
        {"before the first instantiation and the first frames",
         {Instantiate(kWidth, kHeight, true), Frame(true), Frame(true), Frame()}},
        {"before debris is switched on",
         {Instantiate(kWidth, kHeight), Frame(), Choose("Material", "Sparks", true), Set("Debris", 1.0f, true),
          Frame(true), Frame(), Frame(), Frame(), Frame()}},
        {"before a resize to another aspect",
         {Instantiate(kWidth, kHeight), Frame(), ResizeTo(48, 48, true), Frame(true), Frame()}},
        {"before a frame at 50 % render scale",
         {Instantiate(kWidth, kHeight), Frame(), Choose("Render_Scale", "50%", true), Frame(true), Frame()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> withErrors;
        {
            SCOPED_TRACE("with the host's errors");
            withErrors = Run(c.script, true);
        }
        std::vector<std::vector<uint8_t>> clean;
        {
            SCOPED_TRACE("on a clean flag");
            clean = Run(c.script, false);
        }
        ASSERT_EQ(withErrors.size(), clean.size());
        for (std::size_t frame = 0; frame < clean.size(); ++frame) {
            int differing = 0;
            for (std::size_t i = 0; i < clean[frame].size(); ++i)
                differing += withErrors[frame][i] != clean[frame][i] ? 1 : 0;
            EXPECT_EQ(differing, 0) << "frame " << frame << ": bytes that differ from the frame on a clean flag";
        }
    }
}

} // namespace
