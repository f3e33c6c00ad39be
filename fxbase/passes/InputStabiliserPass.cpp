/*
 * Runs the stabiliser's single draw: it reads the input and the pair's current member, writes the
 * next member, then flips so Current() holds this frame's result.
 */
#include "fxbase/passes/InputStabiliserPass.h"

#include "fxbase/frame/TemporalRules.h"
#include "fxpass/OffscreenPass.h"

namespace fx {

void RunInputStabiliser(const InputStabiliserInputs& in, const fx::PassProgram& program,
                        const ffglex::FFGLScreenQuad& quad, TargetPair& stabilised)
{
    {
        OffscreenPass pass(stabilised.Next(), program);
        pass.BindTexture(stabiliserunit::kInput, in.inputTexture);
        // The current member is last frame's output, the history the shader blends alpha with.
        pass.BindTexture(stabiliserunit::kPrevious, stabilised.Current().GetTextureID());
        program.Set(InputStabiliserUniform::MaxUV, in.maxUV.x, in.maxUV.y);
        program.Set(InputStabiliserUniform::Amin, in.amin);
        program.Set(InputStabiliserUniform::Warm, fx::WarmUniform(in.warm));
        pass.Draw(quad);
    }
    stabilised.Flip();
}

} // namespace fx
