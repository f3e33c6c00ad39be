#include "ffglhost/GlEntryPoints.h"

#include <GL/glew.h>

#include <mutex>
#include <string>

namespace ffglhost {
namespace {

Status LoadOnce()
{
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // On an EGL context without an X display GLEW reports that it found no GLX display,
    // after it has already loaded the core entry points.
    const bool coreLoaded = glCreateShader != nullptr;
    const bool usable = result == GLEW_OK || (result == GLEW_ERROR_NO_GLX_DISPLAY && coreLoaded);
    if (!usable || !coreLoaded) {
        const char* text = reinterpret_cast<const char*>(glewGetErrorString(result));
        return Status::Failure(std::string("glewInit failed: ") + (text != nullptr ? text : "unknown error"));
    }
    // glewInit may leave GL_INVALID_ENUM behind on a core context; the first plug-in call
    // must not find it.
    while (glGetError() != GL_NO_ERROR) {
    }
    return Status::Ok();
}

} // namespace

Status LoadGlEntryPoints()
{
    static std::once_flag s_once;
    static Status s_result = Status::Failure("not loaded");
    std::call_once(s_once, [] { s_result = LoadOnce(); });
    return s_result;
}

} // namespace ffglhost
