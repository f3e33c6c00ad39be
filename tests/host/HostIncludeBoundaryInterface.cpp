// Compiled with the host library's include paths by host_include_boundary: the binary
// interface is within the host's reach. Never linked.
#include "ffgl/FFGL.h"
#include "ffglhost/PluginLibrary.h"
