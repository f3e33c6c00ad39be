/*
 * Draws the mask pass into `target` with one quad draw, inside a scoped offscreen pass that binds
 * the input and the matte on their fixed units.
 */
#include "fxbase/passes/MaskPass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

void RunMaskPass(const MaskPassInputs& in, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                 const ffglex::FFGLFBO& target)
{
    OffscreenPass pass(target, program);
    pass.BindTexture(maskunit::kInput, in.inputTexture);
    pass.BindTexture(maskunit::kMatte, in.matte);
    program.Set(MaskUniform::MaxUV, in.maxUV.x, in.maxUV.y);
    program.Set(MaskUniform::FieldTexel, in.fieldTexel.x, in.fieldTexel.y);
    program.Set(MaskUniform::MaskMode, in.maskMode);
    program.Set(MaskUniform::LumaKey, in.lumaKey);
    // Sends 1 only for a nonzero matte id, so the shader can see whether a matte exists.
    program.Set(MaskUniform::MatteReady, in.matte != 0 ? 1 : 0);
    pass.Draw(quad);
}

} // namespace fx
