// A kit-made effect that talks on its standard error the way a plug-in's own diagnostics
// do: straight to file descriptor 2 from the render thread, in the middle of a render.
// Every frame writes two lines, the second in two pieces; the frame numbered `Fail_At`
// (counting from 1; 0 never) writes a third line and fails; the frame numbered `Crash_At`
// writes a burst of last words and aborts the process; `Frame_Ms` makes each frame take
// that long, so that a progress bar redraws between the lines; and the instance's last
// word, when its GL resources go, has no line break at all.
#include "ffgl/FFGLPluginInfo.h"
#include "ffgl/ffglqs/Effect.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kLastWords = 200; // more than a reader keeps up with before the abort

class Chatter : public ffglqs::Effect {
public:
    Chatter()
    {
        AddParam(ffglqs::ParamRange::Create("Fail_At", 0.0f, {0.0f, 1000.0f}));
        AddParam(ffglqs::ParamRange::Create("Frame_Ms", 0.0f, {0.0f, 1000.0f}));
        AddParam(ffglqs::ParamRange::Create("Crash_At", 0.0f, {0.0f, 1000.0f}));
        SetFragmentShader("void main()\n{\n    fragColor = vec4(0.25, 0.5, 0.75, 1.0);\n}\n");
    }

protected:
    FFResult Render(ProcessOpenGLStruct*) override
    {
        ++m_frames;
        const int milliseconds = static_cast<int>(FindParam("Frame_Ms")->GetValue());
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        // stderr is unbuffered: each call is one write to the descriptor.
        std::fprintf(stderr, "chatter: frame %d starts\n", m_frames);
        std::fprintf(stderr, "chatter: frame %d ", m_frames);
        std::fprintf(stderr, "ends\n");
        if (m_frames == static_cast<int>(FindParam("Fail_At")->GetValue())) {
            std::fprintf(stderr, "chatter: frame %d fails\n", m_frames);
            return FF_FAIL;
        }
        if (m_frames == static_cast<int>(FindParam("Crash_At")->GetValue())) {
            std::fprintf(stderr, "chatter: frame %d crashes\n", m_frames);
            for (int word = 1; word <= kLastWords; ++word)
                std::fprintf(stderr, "chatter: last words %d\n", word);
            const rlimit noCoreFile = {0, 0}; // the crash is the test's, not worth a core file
            setrlimit(RLIMIT_CORE, &noCoreFile);
            std::abort();
        }
        quad.Draw();
        return FF_SUCCESS;
    }

    void Clean() override { std::fprintf(stderr, "chatter: goodbye after %d frames", m_frames); }

private:
    int m_frames = 0;
};

FFResult Create(CFFGLPlugin** instance)
{
    *instance = new Chatter();
    return FF_SUCCESS;
}
const CFFGLPluginInfo kRegistration(Create, "TCHT", "Test Chatter", 2, 1, 1, 0, FF_EFFECT, "", "");

} // namespace
