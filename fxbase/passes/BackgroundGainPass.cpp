#include "fxbase/passes/BackgroundGainPass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

void RunBackgroundGainPass(const BackgroundGainInputs& in, const fx::PassProgram& program,
                           const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& gainTarget)
{
    {
        OffscreenPass pass(gainTarget, program);
        pass.BindTexture(backgroundunit::kInput, in.inputTexture);
        pass.BindTexture(backgroundunit::kPlate, in.plate);
        pass.BindTexture(backgroundunit::kMatte, in.matte);
        program.Set(BackgroundGainUniform::MaxUV, in.maxUV.x, in.maxUV.y);
        program.Set(BackgroundGainUniform::FieldSize, float(in.field.width), float(in.field.height));
        pass.Draw(quad);
    }
    // The means for the next passes, on the GPU: nothing is read back.
    ffglex::ScopedTextureBinding binding(gainTarget.GetTextureID());
    glGenerateMipmap(GL_TEXTURE_2D);
}

} // namespace fx
