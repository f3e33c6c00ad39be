#include "fxbase/passes/BackgroundClassifyPass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

void RunBackgroundClassifyPass(const BackgroundClassifyInputs& in, const fx::PassProgram& program,
                               const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& matte)
{
    OffscreenPass pass(matte, program);
    pass.BindTexture(backgroundunit::kInput, in.inputTexture);
    pass.BindTexture(backgroundunit::kPlate, in.plate);
    pass.BindTexture(backgroundunit::kGain, in.gain);
    program.Set(BackgroundClassifyUniform::MaxUV, in.maxUV.x, in.maxUV.y);
    program.Set(BackgroundClassifyUniform::GainLevel, in.gainLevel);
    program.Set(BackgroundClassifyUniform::FieldSize, float(in.field.width), float(in.field.height));
    pass.Draw(quad);
}

} // namespace fx
