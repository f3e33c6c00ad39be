// A kit-made effect that shows the kit's clock: red is `time` and green `deltaTime`, each
// in units of 5100 s a full byte (1000 s is exactly 50), so tests read the seconds back
// from the picture.
#include "ffgl/FFGLPluginInfo.h"
#include "ffgl/ffglqs/Effect.h"

namespace {

class TimeColour : public ffglqs::Effect {
public:
    TimeColour()
    {
        SetFragmentShader("void main()\n"
                          "{\n"
                          "    fragColor = vec4(clamp(vec2(time, deltaTime) / 5100.0, 0.0, 1.0), 0.0, 1.0);\n"
                          "}\n");
    }

protected:
    FFResult Render(ProcessOpenGLStruct*) override
    {
        quad.Draw();
        return FF_SUCCESS;
    }
};

FFResult Create(CFFGLPlugin** instance)
{
    *instance = new TimeColour();
    return FF_SUCCESS;
}
const CFFGLPluginInfo kRegistration(Create, "TTIM", "Test Time Colour", 2, 1, 1, 0, FF_EFFECT, "", "");

} // namespace
