// A host that calls a plug-in with a GL error pending, as one does whose own drawing made a
// refused call, or that ran an earlier plug-in of a chain which left one. GL keeps an error
// until someone reads it, so the plug-in must neither fail because of it nor read it away:
//
//   const GLenum left = ffglhost::LeaveGlErrorPending();
//   instance.ProcessFrame(input, framebuffer.Id());
//   EXPECT_EQ(glGetError(), left); // still the host's to find
#pragma once

#include <GL/glew.h>

namespace ffglhost {

// Makes one call that GL refuses without changing any state, and returns the error it
// left pending (GL_INVALID_ENUM). Needs a current context.
GLenum LeaveGlErrorPending();

} // namespace ffglhost
