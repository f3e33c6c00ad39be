// The cheapest effect the kit can make: its input, unchanged, with none of the framework.
// Benchmarks divide by its frame time.
#include "ffgl/FFGLPluginInfo.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffgl/ffglqs/Effect.h"

namespace {

class KitPassThrough : public ffglqs::Effect {
public:
    KitPassThrough() { SetFragmentShader("void main()\n{\n    fragColor = texture(inputTexture, i_uv);\n}\n"); }

protected:
    FFResult Render(ProcessOpenGLStruct* record) override
    {
        if (!record || record->numInputTextures < 1 || !record->inputTextures || !record->inputTextures[0])
            return FF_FAIL;
        const FFGLTextureStruct& input = *record->inputTextures[0];
        ffglex::ScopedTextureUnitBinding binding(0, input.Handle);
        shader.Set("inputTexture", 0);
        shader.Set("maxUV", float(input.Width) / float(input.HardwareWidth),
                   float(input.Height) / float(input.HardwareHeight));
        quad.Draw();
        return FF_SUCCESS;
    }
};

FFResult Create(CFFGLPlugin** instance)
{
    *instance = new KitPassThrough();
    return FF_SUCCESS;
}
const CFFGLPluginInfo kRegistration(Create, "KPAS", "Kit Pass-Through", 2, 1, 1, 0, FF_EFFECT, "", "");

} // namespace
