// In the steady state a frame allocates nothing, asks the driver for no uniform location,
// creates no target and never waits for the GPU. Counted by interposing the C++ allocator
// and GLEW's entry points, which the plug-in shares with this process.
#include "GlTest.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
// Only allocations made while this is true are counted. It is atomic because the replaced
// operators may be entered from any thread.
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
} // namespace

// Every replaceable form is replaced, each allocating with malloc (or aligned_alloc) and
// freeing with free: replacing only some would pair an allocation of the runtime's own form
// with a free of ours, which an address-sanitized build rightly reports.
namespace {
// Zero bytes become one, so each call still returns a distinct block. For alignments above
// max_align_t the size is rounded up to a multiple of the alignment for aligned_alloc: 100 bytes
// at alignment 64 gives (100 + 63) / 64 * 64 = 128. An alignment of 0 takes plain malloc. On
// failure this returns null.
void* CountedAllocation(std::size_t size, std::size_t alignment = 0)
{
    if (g_counting)
        ++g_allocations;
    size = size ? size : 1;
    if (alignment > alignof(std::max_align_t))
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return std::malloc(size);
}
// The throwing forms turn a null result into std::bad_alloc, while the nothrow forms call
// CountedAllocation directly and pass the null through.
void* CountedAllocationOrThrow(std::size_t size, std::size_t alignment = 0)
{
    if (void* p = CountedAllocation(size, alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

// These replace the global operators for the whole process, so the plug-in's own new and delete
// land here too.
void* operator new(std::size_t size)
{
    return CountedAllocationOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return CountedAllocationOrThrow(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return CountedAllocationOrThrow(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return CountedAllocationOrThrow(size, std::size_t(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size, std::size_t(a));
}
// Every delete form frees with std::free, since each block came from malloc or aligned_alloc; the
// size and alignment arguments are not needed.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace {

using namespace ffglhost;

// Counts of GL calls made during a measured window, reset before each window.
int g_uniformLookups = 0, g_framebuffersMade = 0, g_waits = 0;
// The driver's real entry points are saved here so the wrappers can forward to them and the test
// can put them back afterwards.
PFNGLGETUNIFORMLOCATIONPROC g_realGetUniformLocation = nullptr;
PFNGLGENFRAMEBUFFERSPROC g_realGenFramebuffers = nullptr;
PFNGLGETQUERYOBJECTUI64VPROC g_realGetQueryObjectui64v = nullptr;
PFNGLCLIENTWAITSYNCPROC g_realClientWaitSync = nullptr;

GLint GLAPIENTRY CountGetUniformLocation(GLuint program, const GLchar* name)
{
    ++g_uniformLookups;
    return g_realGetUniformLocation(program, name);
}
void GLAPIENTRY CountGenFramebuffers(GLsizei n, GLuint* names)
{
    ++g_framebuffersMade;
    g_realGenFramebuffers(n, names);
}
// Only GL_QUERY_RESULT counts as a wait, since it blocks until the query completes; asking for
// GL_QUERY_RESULT_AVAILABLE only polls.
void GLAPIENTRY CountGetQueryObjectui64v(GLuint id, GLenum name, GLuint64* value)
{
    if (name == GL_QUERY_RESULT)
        ++g_waits;
    g_realGetQueryObjectui64v(id, name, value);
}
GLenum GLAPIENTRY CountClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    // Every client wait counts, whatever its timeout.
    ++g_waits;
    return g_realClientWaitSync(sync, flags, timeout);
}

class SteadyStateTest : public testsupport::GlTest {};

TEST_F(SteadyStateTest, FramesAllocateNothingLookUpNothingCreateNothingAndNeverWait)
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    auto library = PluginLibrary::Load(path ? path : "VorGlimbo.so");
    ASSERT_TRUE(library) << library.Error();
    auto output = Framebuffer::Create(64, 36, PixelFormat::RGBA8);
    ASSERT_TRUE(output);
    Texture2D input = Texture2D::Create(64, 36, PixelFormat::RGBA8);
    auto instance = PluginInstance::Create(**library, {0, 0, 64, 36});
    ASSERT_TRUE(instance) << instance.Error();
    glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
    glViewport(0, 0, 64, 36);

    // The record a host keeps: built once, so the host side allocates nothing per frame.
    FFGLTextureStruct texture = {64, 36, 64, 36, input.Id()};
    FFGLTextureStruct* inputs[] = {&texture};
    // One input, the array holding it, and the framebuffer to draw into.
    ProcessOpenGLStruct record = {1, inputs, output->Id()};
    double seconds = 0.0;

    struct Setting {
        const char* name;
        float value;
    };
    // Full scale; 50% (through the scaled output target and the final copy); debris with
    // the motion reveal (every pass of the frame).
    const std::vector<std::vector<Setting>> stages = {
        {{"Render_Scale", 1.0f}},
        {{"Render_Scale", 3.0f}},
        {{"Render_Scale", 1.0f}, {"Debris", 1.0f}, {"Material", 9.0f}, {"Motion_Mode", 1.0f}},
    };
    // Settings build up on the same instance from stage to stage. That is why the last stage sets
    // Render_Scale back to 1 ("Full") after the second stage left it at 3 ("50%"), and why
    // Material 9 is "Sparks".
    for (const std::vector<Setting>& settings : stages) {
        SCOPED_TRACE(settings.size());
        for (const Setting& setting : settings)
            ASSERT_TRUE(instance->SetParameter(setting.name, setting.value));
        // Each frame advances the host time by 1/60 s, sends FF_SET_TIME, then sends
        // FF_PROCESS_OPENGL with the record built once above.
        auto frame = [&] {
            seconds += 1.0 / 60.0;
            (*library)->Call(FF_SET_TIME, FFMixedFromPointer(&seconds), instance->Handle());
            return (*library)->Call(FF_PROCESS_OPENGL, FFMixedFromPointer(&record), instance->Handle()).UIntValue;
        };
        // Three frames before counting let anything the new settings need on first use be built
        // outside the measured window.
        for (int warmUp = 0; warmUp < 3; ++warmUp)
            ASSERT_EQ(frame(), FF_SUCCESS);

        // Swapping GLEW's pointers redirects every gl* call made through GLEW, including the
        // plug-in's. The real pointers are read first so the wrappers have a target to forward to.
        g_realGetUniformLocation = glGetUniformLocation;
        g_realGenFramebuffers = glGenFramebuffers;
        g_realGetQueryObjectui64v = glGetQueryObjectui64v;
        g_realClientWaitSync = glClientWaitSync;
        __glewGetUniformLocation = CountGetUniformLocation;
        __glewGenFramebuffers = CountGenFramebuffers;
        __glewGetQueryObjectui64v = CountGetQueryObjectui64v;
        __glewClientWaitSync = CountClientWaitSync;
        g_uniformLookups = g_framebuffersMade = g_waits = 0;
        g_allocations = 0;

        g_counting = true;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(frame(), FF_SUCCESS);
        g_counting = false;
        // A snapshot is taken before the probes, which run with counting on and change the same
        // counters.
        const int frameAllocations = g_allocations, frameLookups = g_uniformLookups,
                  frameFramebuffers = g_framebuffersMade, frameWaits = g_waits;

        // The probes do see the plug-in: a host-info call copies the names, and a new
        // instance links programs and makes targets.
        g_counting = true;
        instance->SetHostInfo(std::string(64, 'h'), "1.0");
        g_counting = false;
        EXPECT_GT(g_allocations.load(), 0);
        g_allocations = 0;
        {
            // A fresh instance must look up uniforms and make targets on its first frame; nonzero
            // counts show the hooks reach the plug-in, so the zeros measured above are meaningful.
            auto probe = PluginInstance::Create(**library, {0, 0, 64, 36});
            ASSERT_TRUE(probe);
            EXPECT_GT(g_uniformLookups, 0);
            probe->ProcessFrame(InputTexture::Whole(input), output->Id());
            EXPECT_GT(g_framebuffersMade, 0);
        }
        g_uniformLookups = g_framebuffersMade = 0;

        // The real pointers go back every stage. Without this, the next stage would save a wrapper
        // as the "real" entry point, and that wrapper would then call itself.
        __glewGetUniformLocation = g_realGetUniformLocation;
        __glewGenFramebuffers = g_realGenFramebuffers;
        __glewGetQueryObjectui64v = g_realGetQueryObjectui64v;
        __glewClientWaitSync = g_realClientWaitSync;

        // These checks use the snapshot from the measured frames, not the probe counts.
        EXPECT_EQ(frameAllocations, 0);
        EXPECT_EQ(frameLookups, 0);
        EXPECT_EQ(frameFramebuffers, 0);
        EXPECT_EQ(frameWaits, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace
