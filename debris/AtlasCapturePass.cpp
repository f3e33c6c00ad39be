#include "debris/AtlasCapturePass.h"

#include "debris/DebrisGlslConstants.h"
#include "debris/DebrisShaders.h"
#include "fxpass/OffscreenPass.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"

namespace fx {

void RunAtlasCapture(const DebrisFrameValues& values, const fx::PassProgram& program,
                     const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets)
{
    OffscreenPass pass(targets.NextAtlas(), program);
    pass.BindTexture(AtlasCaptureUniform::FxTex, 0, targets.Fx().GetTextureID());
    pass.BindTexture(AtlasCaptureUniform::PrevAtlas, 1, targets.Atlas().GetTextureID());
    pass.BindTexture(AtlasCaptureUniform::S0Tex, 2, targets.NextState(0).GetTextureID());
    pass.BindTexture(AtlasCaptureUniform::S2Tex, 3, targets.NextState(2).GetTextureID());
    program.Set(AtlasCaptureUniform::Aspect, values.aspect);
    pass.Draw(quad);
}

const fx::PassProgramText& AtlasCaptureProgram()
{
    static const fx::PassProgramText text{"atlas capture",
                                          fx::VertexStage::Pass,
                                          {DebrisGlslConstants(), debrisshaders::DebrisShared},
                                          debrisshaders::AtlasCapturePass,
                                          kAtlasCaptureUniforms};
    return text;
}

} // namespace fx
