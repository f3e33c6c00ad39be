/*
 * Runs the atlas capture pass and supplies the text its program is built from. RunAtlasCapture
 * draws one full quad into the next atlas copy. It reads this frame's effect output, the current
 * atlas and the next state copies 0 and 2. RunDebrisFrame calls it after the simulation has
 * written the next copies and before the flip, so Atlas() and NextAtlas() still name different
 * textures.
 */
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
    pass.BindTexture(atlasunit::kFx, targets.Fx().GetTextureID());
    pass.BindTexture(atlasunit::kPreviousAtlas, targets.Atlas().GetTextureID());
    // The next state copies, not the current ones, so pieces the simulation spawned this frame are
    // already visible to the capture.
    pass.BindTexture(atlasunit::kState0, targets.NextState(0).GetTextureID());
    pass.BindTexture(atlasunit::kState2, targets.NextState(2).GetTextureID());
    program.Set(AtlasCaptureUniform::Aspect, values.aspect);
    pass.Draw(quad);
}

const fx::PassProgramText& AtlasCaptureProgram()
{
    // A function-local static: built on the first call, then returned by reference to every
    // caller.
    static const fx::PassProgramText text{"atlas capture",
                                          fx::VertexStage::Pass,
                                          {DebrisGlslConstants(), debris_glsl::DebrisShared},
                                          debris_glsl::AtlasCapturePass,
                                          kAtlasCaptureUniforms,
                                          kAtlasCaptureSamplers};
    return text;
}

} // namespace fx
