// The mask pass and the two passes of the separable blur: the performer's coverage, its
// two blurs and the premultiplied luma of the input, at field size.
#pragma once

#include "fxbase/FieldTargets.h"

namespace ffglex {
class FFGLScreenQuad;
class FFGLShader;
}

struct MaskFieldInputs {
    GLuint inputTexture = 0; // the stabilised input when it ran this frame
    fx::Vec2f maxUV;
    int fieldHeight = 0;
    float maskMode = 0.0f;
    float lumaKey = 0.0f;
};

// Leaves the blurred mask field in `targets.mask`.
void RunMaskFieldPasses(const MaskFieldInputs& in, const ffglex::FFGLShader& maskProgram,
                        const ffglex::FFGLShader& blurProgram, const ffglex::FFGLScreenQuad& quad,
                        FieldTargets& targets);
