// One plug-in file opened twice in one process, as a host does that scans its plug-ins
// with one component and renders with another. The system loader hands both openers the
// same copy of the library, so each sends INITIALISE_V2 and DEINITIALISE to shared
// globals. Opened through dlopen here: the project's host library refuses a second load
// of the same file on purpose.
#include "GlTest.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/Texture2D.h"

#include "ffgl/FFGL.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace ffglhost;

namespace {

constexpr uint32_t kParameterCount = 26;
constexpr uint32_t kSize = 16;

std::string GlimboPath()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    return path ? path : "VorGlimbo.so";
}

// One opener: its own dlopen of the file, as a second host component would hold it.
class Opener {
public:
    Opener() : m_handle(dlopen(GlimboPath().c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (m_handle)
            m_plugMain = reinterpret_cast<FF_Main_FuncPtr>(dlsym(m_handle, "plugMain"));
    }
    ~Opener()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    bool Loaded() const { return m_plugMain != nullptr; }
    FFMixed Call(uint32_t code, FFMixed input = FFMixedFromUInt(0), void* instance = nullptr) const
    {
        return m_plugMain(code, input, instance);
    }
    uint32_t Initialise() const { return Call(FF_INITIALISE_V2).UIntValue; }
    uint32_t Deinitialise() const { return Call(FF_DEINITIALISE).UIntValue; }
    uint32_t ParameterCount() const { return Call(FF_GET_NUM_PARAMETERS).UIntValue; }

private:
    void* m_handle;
    FF_Main_FuncPtr m_plugMain = nullptr;
};

class TwoOpeners : public testsupport::GlTest {
protected:
    // An instance of `opener` draws one frame of an opaque grey picture; false (with the
    // test failed) when any step is refused.
    bool DrawsAFrame(const Opener& opener)
    {
        auto output = Framebuffer::Create(kSize, kSize, PixelFormat::RGBA8);
        if (!output) {
            ADD_FAILURE() << output.Error();
            return false;
        }
        output->Clear(0.0f, 0.0f, 0.0f, 0.0f);
        Texture2D input = Texture2D::Create(kSize, kSize, PixelFormat::RGBA8);
        const std::vector<uint8_t> grey(kSize * kSize * 4, 128);
        input.UploadPicture(kSize, kSize, grey.data());

        FFGLViewportStruct viewport = {0, 0, kSize, kSize};
        void* instance = opener.Call(FF_INSTANTIATE_GL, FFMixedFromPointer(&viewport)).PointerValue;
        if (!instance) {
            ADD_FAILURE() << "INSTANTIATE_GL refused";
            return false;
        }
        FFGLTextureStruct texture = {kSize, kSize, kSize, kSize, input.Id()};
        FFGLTextureStruct* textures[] = {&texture};
        ProcessOpenGLStruct frame = {1, textures, output->Id()};
        glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
        glViewport(0, 0, kSize, kSize);
        const uint32_t drawn = opener.Call(FF_PROCESS_OPENGL, FFMixedFromPointer(&frame), instance).UIntValue;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(opener.Call(FF_DEINSTANTIATE_GL, FFMixedFromUInt(0), instance).UIntValue, FF_SUCCESS);
        EXPECT_EQ(drawn, FF_SUCCESS) << "PROCESS_OPENGL";

        // The effect lays its drawing over the input: the grey body shows through.
        const std::vector<uint8_t> pixels = ReadPixelsRGBA8(output->Id(), {0, 0, kSize, kSize});
        int opaque = 0;
        for (size_t i = 3; i < pixels.size(); i += 4)
            opaque += pixels[i] > 0;
        EXPECT_GT(opaque, 0) << "nothing drawn";
        return drawn == FF_SUCCESS && opaque > 0;
    }
};

TEST_F(TwoOpeners, TheFirstToLeaveDoesNotTearDownTheOther)
{
    Opener scanner;
    Opener renderer;
    ASSERT_TRUE(scanner.Loaded() && renderer.Loaded()) << dlerror();

    ASSERT_EQ(scanner.Initialise(), FF_SUCCESS);
    ASSERT_EQ(renderer.Initialise(), FF_SUCCESS);
    EXPECT_EQ(scanner.Deinitialise(), FF_SUCCESS);

    // The renderer still has everything it initialised.
    EXPECT_EQ(renderer.ParameterCount(), kParameterCount);
    EXPECT_TRUE(DrawsAFrame(renderer));

    // The last DEINITIALISE frees the prototype: nothing is left to answer from.
    EXPECT_EQ(renderer.Deinitialise(), FF_SUCCESS);
    EXPECT_EQ(renderer.ParameterCount(), FF_FAIL);
}

TEST_F(TwoOpeners, ADeinitialiseWithoutAnInitialisationIsHarmless)
{
    Opener host;
    ASSERT_TRUE(host.Loaded()) << dlerror();

    // Extra DEINITIALISE calls must not leave a debt that a later opener pays: after them,
    // one INITIALISE_V2 and one DEINITIALISE still make a whole life cycle.
    EXPECT_EQ(host.Deinitialise(), FF_SUCCESS);
    EXPECT_EQ(host.Deinitialise(), FF_SUCCESS);
    ASSERT_EQ(host.Initialise(), FF_SUCCESS);
    EXPECT_EQ(host.ParameterCount(), kParameterCount);
    EXPECT_TRUE(DrawsAFrame(host));
    EXPECT_EQ(host.Deinitialise(), FF_SUCCESS);
    EXPECT_EQ(host.ParameterCount(), FF_FAIL);
    EXPECT_EQ(host.Deinitialise(), FF_SUCCESS);
    EXPECT_EQ(host.ParameterCount(), FF_FAIL);
}

} // namespace
