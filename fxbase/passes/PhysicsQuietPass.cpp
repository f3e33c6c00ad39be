/*
 * Writes the quiet-block target in one draw from the mask field and the previous spring field,
 * sending the block size; the physics pass then reads it on its quiet unit.
 */
#include "fxbase/passes/PhysicsQuietPass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

void RunPhysicsQuietPass(GLuint maskField, GLuint previousSpring, int blockSize, const fx::PassProgram& program,
                         const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& quiet)
{
    OffscreenPass pass(quiet, program);
    pass.BindTexture(quietunit::kField, maskField);
    pass.BindTexture(quietunit::kSpring, previousSpring);
    program.Set(PhysicsQuietUniform::QuietBlock, blockSize);
    pass.Draw(quad);
}

} // namespace fx
