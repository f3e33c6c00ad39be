#include "ffglhost/PendingGlError.h"

namespace ffglhost {

GLenum LeaveGlErrorPending()
{
    // GL_NONE names no capability: GL refuses it with GL_INVALID_ENUM and enables nothing.
    glEnable(GL_NONE);
    return GL_INVALID_ENUM;
}

} // namespace ffglhost
