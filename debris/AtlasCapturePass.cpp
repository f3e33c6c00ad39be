#include "debris/AtlasCapturePass.h"

#include "fxpass/OffscreenPass.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"

void RunAtlasCapture(const DebrisFrameValues& values, const ffglex::FFGLShader& program,
                     const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets)
{
    OffscreenPass pass(targets.NextAtlas(), program);
    pass.BindTexture("fxTex", 0, targets.Fx().GetTextureID());
    pass.BindTexture("prevAtlas", 1, targets.Atlas().GetTextureID());
    pass.BindTexture("s0Tex", 2, targets.NextState(0).GetTextureID());
    pass.BindTexture("s2Tex", 3, targets.NextState(2).GetTextureID());
    program.Set("aspect", values.aspect);
    pass.Draw(quad);
}
