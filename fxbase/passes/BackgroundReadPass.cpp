/*
 * Draws the read pass into the reading target at field size. It samples the input, the plate and
 * the gain target at gainLevel, and passes maxUV and the field size as uniforms.
 */
#include "fxbase/passes/BackgroundReadPass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

void RunBackgroundReadPass(const BackgroundReadInputs& in, const fx::PassProgram& program,
                           const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& reading)
{
    OffscreenPass pass(reading, program);
    pass.BindTexture(backgroundunit::kInput, in.inputTexture);
    pass.BindTexture(backgroundunit::kPlate, in.plate);
    pass.BindTexture(backgroundunit::kGain, in.gain);
    program.Set(BackgroundReadUniform::MaxUV, in.maxUV.x, in.maxUV.y);
    program.Set(BackgroundReadUniform::GainLevel, in.gainLevel);
    program.Set(BackgroundReadUniform::FieldSize, float(in.field.width), float(in.field.height));
    pass.Draw(quad);
}

} // namespace fx
