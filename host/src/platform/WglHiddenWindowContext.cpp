// Windows: an OpenGL 4.1 core context on a window that is never shown. WGL only hands out
// contexts for a device context with a pixel format, so a hidden window supplies one; a
// core profile needs wglCreateContextAttribsARB, which is only found while some context
// is current, so a throwaway legacy context comes first. The host then draws only into
// its own framebuffer objects.
#include "platform/NativeGlContext.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace ffglhost::platform {
namespace {

// From the WGL_ARB_create_context and WGL_ARB_create_context_profile extensions.
constexpr int kContextMajorVersion = 0x2091;
constexpr int kContextMinorVersion = 0x2092;
constexpr int kContextProfileMask = 0x9126;
constexpr int kContextCoreProfileBit = 0x0001;
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

const wchar_t* const kWindowClass = L"ffglhost hidden GL window";

std::string Failed(const char* what)
{
    char code[32];
    std::snprintf(code, sizeof code, " failed (error %lu)", static_cast<unsigned long>(GetLastError()));
    return std::string(what) + code;
}

// One window class per process, registered at the first context and kept.
bool RegisterWindowClass()
{
    static std::once_flag s_once;
    static bool s_registered = false;
    std::call_once(s_once, [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        s_registered = RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    });
    return s_registered;
}

// Owns the window, its device context and the GL context made on it, whatever stage
// creation got to.
class WglHiddenWindowContext final : public NativeGlContext {
public:
    WglHiddenWindowContext() = default;
    WglHiddenWindowContext(const WglHiddenWindowContext&) = delete;
    WglHiddenWindowContext& operator=(const WglHiddenWindowContext&) = delete;

    ~WglHiddenWindowContext() override
    {
        if (m_context != nullptr) {
            if (IsCurrent())
                wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(m_context);
        }
        if (m_deviceContext != nullptr)
            ReleaseDC(m_window, m_deviceContext);
        if (m_window != nullptr)
            DestroyWindow(m_window);
    }

    Status Create()
    {
        if (!RegisterWindowClass())
            return Status::Failure(Failed("RegisterClassEx"));
        m_window =
            CreateWindowExW(0, kWindowClass, L"ffglhost", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                            64, 64, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (m_window == nullptr)
            return Status::Failure(Failed("CreateWindowEx"));
        m_deviceContext = GetDC(m_window);
        if (m_deviceContext == nullptr)
            return Status::Failure(Failed("GetDC"));

        PIXELFORMATDESCRIPTOR format = {};
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 32;
        format.cAlphaBits = 8;
        format.cDepthBits = 24;
        format.cStencilBits = 8;
        format.iLayerType = PFD_MAIN_PLANE;
        const int formatIndex = ChoosePixelFormat(m_deviceContext, &format);
        if (formatIndex == 0)
            return Status::Failure(Failed("ChoosePixelFormat"));
        if (!SetPixelFormat(m_deviceContext, formatIndex, &format))
            return Status::Failure(Failed("SetPixelFormat"));

        Expected<CreateContextAttribs> createContext = FindCreateContextAttribs();
        if (!createContext)
            return Status::Failure(createContext.Error());
        const int attributes[] = {
            kContextMajorVersion, 4, kContextMinorVersion, 1, kContextProfileMask, kContextCoreProfileBit, 0,
        };
        m_context = (*createContext)(m_deviceContext, nullptr, attributes);
        if (m_context == nullptr)
            return Status::Failure(Failed("wglCreateContextAttribsARB for OpenGL 4.1 core"));
        return Status::Ok();
    }

    Status MakeCurrent() override
    {
        if (!wglMakeCurrent(m_deviceContext, m_context))
            return Status::Failure(Failed("wglMakeCurrent"));
        return Status::Ok();
    }

    bool IsCurrent() const override { return m_context != nullptr && wglGetCurrentContext() == m_context; }

private:
    // The entry point through a legacy context made current for the moment; whatever was
    // current before on this thread is current again afterwards.
    Expected<CreateContextAttribs> FindCreateContextAttribs()
    {
        using Result = Expected<CreateContextAttribs>;
        HGLRC legacy = wglCreateContext(m_deviceContext);
        if (legacy == nullptr)
            return Result::Failure(Failed("wglCreateContext"));
        const HDC previousDeviceContext = wglGetCurrentDC();
        const HGLRC previousContext = wglGetCurrentContext();
        if (!wglMakeCurrent(m_deviceContext, legacy)) {
            const std::string error = Failed("wglMakeCurrent on a legacy context");
            wglDeleteContext(legacy);
            return Result::Failure(error);
        }
        const PROC proc = wglGetProcAddress("wglCreateContextAttribsARB");
        wglMakeCurrent(previousDeviceContext, previousContext);
        wglDeleteContext(legacy);
        if (proc == nullptr)
            return Result::Failure("the OpenGL driver has no wglCreateContextAttribsARB (WGL_ARB_create_context)");
        return Result::Success(reinterpret_cast<CreateContextAttribs>(reinterpret_cast<void (*)()>(proc)));
    }

    HWND m_window = nullptr;
    HDC m_deviceContext = nullptr;
    HGLRC m_context = nullptr;
};

} // namespace

Expected<std::unique_ptr<NativeGlContext>> CreateNativeGlContext()
{
    using Result = Expected<std::unique_ptr<NativeGlContext>>;
    auto context = std::make_unique<WglHiddenWindowContext>();
    if (Status created = context->Create(); !created)
        return Result::Failure(created.Error());
    return Result::Success(std::move(context));
}

} // namespace ffglhost::platform
