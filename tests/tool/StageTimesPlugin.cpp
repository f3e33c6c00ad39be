// A kit-made effect that reports stage times the way plug-ins made on the framework do when
// FX_PASS_TIMES is set as they load: after every 30th frame of the process one line,
//   passes ms: stab ... fields ... hist ... pre ... state ... main ... blit ... debris ...
// Its values say which line it is: after frame N of the process (counting from 1, from
// when the library was loaded), stage k (0 for stab .. 7 for debris) reads (k + 1) N / 10.
#include "ffgl/FFGLPluginInfo.h"
#include "ffgl/ffglqs/Effect.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kFramesPerLine = 30;
constexpr int kStages = 8;
const char* const kStageNames[kStages] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};

// Decided once, as the library loads, and counted for the whole process, as the framework does.
const bool g_reporting = std::getenv("FX_PASS_TIMES") != nullptr;
int g_frames = 0;

class StageTimes : public ffglqs::Effect {
public:
    StageTimes() { SetFragmentShader("void main()\n{\n    fragColor = vec4(0.5, 0.25, 0.75, 1.0);\n}\n"); }

protected:
    FFResult Render(ProcessOpenGLStruct*) override
    {
        quad.Draw();
        ++g_frames;
        if (!g_reporting || g_frames % kFramesPerLine != 0)
            return FF_SUCCESS;
        char line[256];
        int length = std::snprintf(line, sizeof line, "passes ms:");
        for (int stage = 0; stage < kStages; ++stage)
            length += std::snprintf(line + length, sizeof line - length, " %s %.3f", kStageNames[stage],
                                    (stage + 1) * g_frames / 10.0);
        std::fprintf(stderr, "%s\n", line);
        return FF_SUCCESS;
    }
};

FFResult Create(CFFGLPlugin** instance)
{
    *instance = new StageTimes();
    return FF_SUCCESS;
}
const CFFGLPluginInfo kRegistration(Create, "TSTG", "Test Stages", 2, 1, 1, 0, FF_EFFECT, "", "");

} // namespace
