/*
 * Draws the input into each echo member that this frame writes, one offscreen pass per member.
 */
#include "fxbase/passes/EchoCapturePass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

void RunEchoCapture(const MemoryFrameInputs& in, const fx::EchoCapture& capture, const fx::PassProgram& program,
                    const ffglex::FFGLScreenQuad& quad, const EffectMemoryTargets& targets)
{
    // Members run from firstMember to firstMember + memberCount - 1. For example, first 2 and
    // count 2 write members 2 and 3.
    for (int member = capture.firstMember; member < capture.firstMember + capture.memberCount; ++member) {
        OffscreenPass pass(targets.echo[size_t(member)], program);
        pass.BindTexture(echocaptureunit::kInput, in.inputTexture);
        program.Set(EchoCaptureUniform::MaxUV, in.maxUV.x, in.maxUV.y);
        pass.Draw(quad);
    }
}

} // namespace fx
