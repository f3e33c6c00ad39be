// The operating-system side of a headless OpenGL context. Each platform supplies one
// implementation file (EGL surfaceless here; a WGL hidden window on Windows).
#pragma once

#include "ffglhost/Expected.h"

#include <memory>

namespace ffglhost::platform {

class NativeGlContext {
public:
    virtual ~NativeGlContext() = default;
    virtual Status MakeCurrent() = 0;
    virtual bool IsCurrent() const = 0;
};

// An OpenGL 4.1 core context with no window or surface, not yet current.
Expected<std::unique_ptr<NativeGlContext>> CreateNativeGlContext();

} // namespace ffglhost::platform
