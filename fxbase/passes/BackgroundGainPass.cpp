#include "fxbase/passes/BackgroundGainPass.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

namespace fx {

void RunBackgroundGainPass(const BackgroundGainInputs& in, const fx::PassProgram& program,
                           const ffglex::FFGLScreenQuad& quad, const PlateTargets& targets)
{
    {
        // The plate's corner of the larger gain target; the reading target is the plate's size.
        ffglex::ScopedFBOBinding framebuffer(targets.ReadFramebuffer());
        ffglex::ScopedViewport viewport(0, 0, in.grid.width, in.grid.height);
        ffglex::ScopedShaderBinding shaderBinding(program.GetGLID());
        ffglex::ScopedTextureUnitBinding input(backgroundunit::kInput, in.inputTexture);
        ffglex::ScopedTextureUnitBinding plate(backgroundunit::kPlate, in.plate);
        program.Set(BackgroundGainUniform::MaxUV, in.maxUV.x, in.maxUV.y);
        program.Set(BackgroundGainUniform::PlateSize, float(in.grid.width), float(in.grid.height));
        quad.Draw();
    }
    // The means for the next passes, on the GPU: nothing is read back.
    ffglex::ScopedTextureBinding binding(targets.gain.GetTextureID());
    glGenerateMipmap(GL_TEXTURE_2D);
}

} // namespace fx
