#include "fxbase/passes/BackgroundGainPass.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

namespace fx {

void RunBackgroundGainPass(const BackgroundGainInputs& in, const fx::PassProgram& program,
                           const ffglex::FFGLScreenQuad& quad, const PlateTargets& targets)
{
    {
        // The field's corner of the larger gain target; the reading target is field-sized.
        ffglex::ScopedFBOBinding framebuffer(targets.ReadFramebuffer());
        ffglex::ScopedViewport viewport(0, 0, in.field.width, in.field.height);
        ffglex::ScopedShaderBinding shaderBinding(program.GetGLID());
        ffglex::ScopedTextureUnitBinding input(backgroundunit::kInput, in.inputTexture);
        ffglex::ScopedTextureUnitBinding plate(backgroundunit::kPlate, in.plate);
        program.Set(BackgroundGainUniform::MaxUV, in.maxUV.x, in.maxUV.y);
        program.Set(BackgroundGainUniform::FieldSize, float(in.field.width), float(in.field.height));
        quad.Draw();
    }
    // The means for the next passes, on the GPU: nothing is read back.
    ffglex::ScopedTextureBinding binding(targets.gain.GetTextureID());
    glGenerateMipmap(GL_TEXTURE_2D);
}

} // namespace fx
