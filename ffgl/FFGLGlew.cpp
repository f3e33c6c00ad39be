#include "ffgl/FFGLGlew.h"

#include <GL/glew.h>

namespace ffgl {

bool InitGlewOnce()
{
    static bool s_loaded = false;
    if (s_loaded)
        return true;
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // On an EGL context without an X display GLEW reports that it found no GLX display,
    // after it has already loaded the core entry points.
    const bool coreLoaded = glCreateShader != nullptr;
    if (result == GLEW_OK || (result == GLEW_ERROR_NO_GLX_DISPLAY && coreLoaded))
        s_loaded = coreLoaded;
    // The error flag is neither read nor drained here: an error the host left pending must
    // reach the host, and GLEW leaves none of its own. Version 2.2, which the library is
    // built against, lists a 3.0+ context's extensions with glGetStringi and asks for
    // glGetString(GL_EXTENSIONS) only below 3.0, where that is valid (older versions raised
    // GL_INVALID_ENUM on core contexts). Reading the flag even once, to drain only when it
    // was clear, would already take the host's error away.
    return s_loaded;
}

} // namespace ffgl
