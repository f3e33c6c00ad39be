// Runs frames through the pass timing on a headless context, the way Render does:
//   perf_pass_timing_child FRAMES [--toggle-variable]
// Every frame marks stab, fields and debris, and main every other frame; hist, pre, state
// and blit are never marked. After each report it writes "reported N" to stderr, so the
// parent sees where the pass-time lines fall. --toggle-variable sets FX_PASS_TIMES when it
// is unset (and unsets it otherwise) after load, before the first frame.
#include "PassTiming.h"

#include "ffglhost/HeadlessContext.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const int frames = std::atoi(argv[1]);
    if (argc > 2 && std::strcmp(argv[2], "--toggle-variable") == 0) {
        if (std::getenv("FX_PASS_TIMES"))
            unsetenv("FX_PASS_TIMES");
        else
            setenv("FX_PASS_TIMES", "1", 1);
    }
    auto context = ffglhost::HeadlessContext::Create();
    if (!context) {
        std::fprintf(stderr, "no context: %s\n", context.Error().c_str());
        return 3;
    }
    for (int frame = 1; frame <= frames; ++frame) {
        MarkPassStage(PassStage::Stab);
        MarkPassStage(PassStage::Fields);
        if (frame % 2 == 0)
            MarkPassStage(PassStage::Main);
        MarkPassStage(PassStage::Debris);
        ReportPassTimes();
        std::fprintf(stderr, "reported %d\n", frame);
    }
    return glGetError() == GL_NO_ERROR ? 0 : 4;
}
