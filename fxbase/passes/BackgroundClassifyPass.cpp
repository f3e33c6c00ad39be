/*
 * Draws the classify pass into the matte target in one offscreen draw, sampling this frame's
 * reading texture on its background unit and passing the field size as a uniform.
 */
#include "fxbase/passes/BackgroundClassifyPass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

void RunBackgroundClassifyPass(const BackgroundClassifyInputs& in, const fx::PassProgram& program,
                               const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& matte)
{
    OffscreenPass pass(matte, program);
    pass.BindTexture(backgroundunit::kReading, in.reading);
    program.Set(BackgroundClassifyUniform::FieldSize, float(in.field.width), float(in.field.height));
    pass.Draw(quad);
}

} // namespace fx
