// Compiled with the host library's include paths by host_include_boundary, which expects
// it NOT to compile: the kit's classes are out of the host's reach. Never linked.
#include "ffgl/ffglqs/Effect.h"
