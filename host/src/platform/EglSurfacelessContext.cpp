// Headless OpenGL through EGL's surfaceless platform: no display server, no config, no
// surface. The host draws only into its own framebuffer objects.
#include "platform/NativeGlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace ffglhost::platform {
namespace {

constexpr EGLint kContextMajorVersion = 4;
constexpr EGLint kContextMinorVersion = 1;

// eglGetError reports the last EGL call made on this thread, so this must run right after the
// failing call; the code is printed as four hex digits, e.g. 12288 gives "0x3000".
std::string EglErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// Padding the list and the name with spaces matches whole names only, so "EGL_KHR_surfaceless" is
// not found inside "EGL_KHR_surfaceless_context"; a null list has no extensions.
bool HasExtension(const char* extensions, const std::string& name)
{
    if (extensions == nullptr)
        return false;
    const std::string list = std::string(" ") + extensions + " ";
    return list.find(" " + name + " ") != std::string::npos;
}

// Returns EGL_NO_DISPLAY when neither entry point resolves, which Acquire turns into a failure.
EGLDisplay GetSurfacelessDisplay()
{
    // EGL 1.5 names the call eglGetPlatformDisplay; older loaders only have the EXT form.
    using GetPlatformDisplay = EGLDisplay (*)(EGLenum, void*, const EGLint*);
    auto getDisplay = reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplay"));
    if (getDisplay == nullptr)
        getDisplay = reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getDisplay == nullptr)
        return EGL_NO_DISPLAY;
    return getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// The surfaceless display is one per process; eglTerminate would end every context on it,
// so it is terminated only when the last context made here is gone.
class SharedDisplay {
public:
    // Only the first user initializes the display. A failure leaves s_users unchanged, so the next
    // call tries again from scratch. Each success must be matched by exactly one Release.
    static Expected<EGLDisplay> Acquire()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_users == 0) {
            EGLDisplay display = GetSurfacelessDisplay();
            if (display == EGL_NO_DISPLAY)
                return Expected<EGLDisplay>::Failure("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
            EGLint major = 0;
            EGLint minor = 0;
            if (eglInitialize(display, &major, &minor) != EGL_TRUE)
                return Expected<EGLDisplay>::Failure(EglErrorText("eglInitialize on the surfaceless platform"));
            s_display = display;
        }
        ++s_users;
        return Expected<EGLDisplay>::Success(s_display);
    }

    // Must follow a successful Acquire. The last Release terminates the display and resets it, so
    // a later Acquire initializes it afresh.
    static void Release()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (--s_users == 0) {
            eglTerminate(s_display);
            s_display = EGL_NO_DISPLAY;
        }
    }

private:
    static inline std::mutex s_mutex;
    static inline int s_users = 0;
    static inline EGLDisplay s_display = EGL_NO_DISPLAY;
};

// Each instance holds one reference on the shared display for its whole life, taken in
// CreateNativeGlContext and given back in the destructor.
class EglSurfacelessContext final : public NativeGlContext {
public:
    EglSurfacelessContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}

    // The context is unbound only when it is current on this thread, and destroyed before the
    // display reference is dropped, because the Release may terminate the display.
    ~EglSurfacelessContext() override
    {
        if (IsCurrent())
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        SharedDisplay::Release();
    }

    EglSurfacelessContext(const EglSurfacelessContext&) = delete;
    EglSurfacelessContext& operator=(const EglSurfacelessContext&) = delete;

    Status MakeCurrent() override
    {
        if (eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) != EGL_TRUE)
            return Status::Failure(EglErrorText("eglMakeCurrent"));
        return Status::Ok();
    }

    // Compares against the calling thread's current context, so a context current on another
    // thread reads as not current here.
    bool IsCurrent() const override { return eglGetCurrentContext() == m_context; }

private:
    EGLDisplay m_display;
    EGLContext m_context;
};

} // namespace

// The display is acquired first, and every failure after that releases it so the count stays
// balanced. On success the reference passes to the new context object.
Expected<std::unique_ptr<NativeGlContext>> CreateNativeGlContext()
{
    using Result = Expected<std::unique_ptr<NativeGlContext>>;
    Expected<EGLDisplay> display = SharedDisplay::Acquire();
    if (!display)
        return Result::Failure(display.Error());

    // Surfaceless contexts allow EGL_NO_SURFACE in MakeCurrent, and no-config contexts allow
    // EGL_NO_CONFIG_KHR in eglCreateContext below.
    const char* extensions = eglQueryString(*display, EGL_EXTENSIONS);
    for (const char* needed : {"EGL_KHR_surfaceless_context", "EGL_KHR_no_config_context"}) {
        if (!HasExtension(extensions, needed)) {
            SharedDisplay::Release();
            return Result::Failure(std::string("EGL lacks ") + needed);
        }
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        // The text is built before Release because Release may call eglTerminate, which would
        // replace this thread's EGL error.
        const std::string error = EglErrorText("eglBindAPI(EGL_OPENGL_API)");
        SharedDisplay::Release();
        return Result::Failure(error);
    }

    // Key and value pairs ending at EGL_NONE, asking for a 4.1 core profile.
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,
        kContextMajorVersion,
        EGL_CONTEXT_MINOR_VERSION,
        kContextMinorVersion,
        EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    // No config and no shared context; the host renders only into framebuffer objects.
    EGLContext context = eglCreateContext(*display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        const std::string error = EglErrorText("eglCreateContext for OpenGL 4.1 core");
        SharedDisplay::Release();
        return Result::Failure(error);
    }
    return Result::Success(std::make_unique<EglSurfacelessContext>(*display, context));
}

} // namespace ffglhost::platform
