#include "FFGLGlew.h"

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
    // glewInit may leave GL_INVALID_ENUM behind on core contexts; do not leak it to the host.
    while (s_loaded && glGetError() != GL_NO_ERROR) {
    }
    return s_loaded;
}

} // namespace ffgl
