// The mask field's passes in their order: the mask pass, then the two passes of the
// separable blur. Together they leave the performer's coverage, its two blurs and the
// premultiplied luma of the input in the mask target, at field size.
#pragma once

#include "fxbase/frame/FieldTargets.h"
#include "fxpass/PassProgram.h"

namespace ffglex {
class FFGLScreenQuad;
}

namespace fx {

struct MaskFieldInputs {
    GLuint inputTexture = 0; // the stabilised input when it ran this frame
    fx::Vec2f maxUV;
    int fieldHeight = 0;
    float maskMode = 0.0f;
    float lumaKey = 0.0f;
    GLuint matte = 0; // the background plate (alpha: the matte), when that source is selected
};

// Leaves the blurred mask field in `targets.mask`.
void RunMaskFieldPasses(const MaskFieldInputs& in, const fx::PassProgram& maskProgram,
                        const fx::PassProgram& blurProgram, const ffglex::FFGLScreenQuad& quad, FieldTargets& targets);

} // namespace fx
