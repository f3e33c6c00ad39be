// The kit's log output: the host's log callback (when one is set), standard output and,
// on Windows, the debugger output.
#pragma once

#include "ffgl/FFGL.h"

namespace FFGLLog {

void SetLogCallback(FFGLLogFunc callback);
void LogToHost(const char* text);

} // namespace FFGLLog
