// Loading of the OpenGL entry points the host calls itself (through GLEW).
#pragma once

#include "ffglhost/Expected.h"

namespace ffglhost {

// Loads the core entry points once per process; needs a current context. Later calls
// return the first result.
Status LoadGlEntryPoints();

} // namespace ffglhost
