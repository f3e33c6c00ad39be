// Loads the OpenGL entry points once per process, before an instance's first GL call.
#pragma once

namespace ffgl {

// True when the core entry points are usable on the current context.
bool InitGlewOnce();

} // namespace ffgl
