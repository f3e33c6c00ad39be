#include "ffgl/FFGLLog.h"

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace FFGLLog {
namespace {
FFGLLogFunc g_hostLog = nullptr;

void WriteDebuggerOutput(const char* text)
{
#if defined(_WIN32)
    OutputDebugStringA(text);
    OutputDebugStringA("\n");
#else
    (void)text;
#endif
}
} // namespace

void SetLogCallback(FFGLLogFunc callback)
{
    g_hostLog = callback;
}

void LogToHost(const char* text)
{
    if (!text)
        return;
    WriteDebuggerOutput(text);
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (g_hostLog) {
        // The callback takes a mutable pointer; hand it a copy so a host that writes into
        // the text cannot touch ours.
        std::string copy(text);
        g_hostLog(&copy[0]);
    }
}

} // namespace FFGLLog
