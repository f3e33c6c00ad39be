/*
 * Runs the culling pass and supplies the text its program is built from. RunDebrisFrame calls
 * CullDebris after the flip, so State(0..3) here are the copies this frame's simulation just
 * wrote. The Tiles target it fills is read by the rendering pass that follows. Besides the shared
 * GLSL, its program text includes DebrisReach, as the render programs do.
 */
#include "debris/DebrisCullPass.h"

#include "debris/DebrisGlslConstants.h"
#include "debris/DebrisShaders.h"
#include "fxpass/OffscreenPass.h"

namespace fx {

void CullDebris(const DebrisFrameValues& values, const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                const DebrisTargets& targets)
{
    const ffglex::FFGLFBO& tiles = targets.Tiles();
    OffscreenPass pass(tiles, program);
    pass.BindTexture(cullunit::kState0, targets.State(0).GetTextureID());
    pass.BindTexture(cullunit::kState1, targets.State(1).GetTextureID());
    pass.BindTexture(cullunit::kState2, targets.State(2).GetTextureID());
    pass.BindTexture(cullunit::kState3, targets.State(3).GetTextureID());
    // The grid comes from the Tiles target's own size in texels, so the uniform follows whatever
    // size that target was created with.
    program.Set(DebrisCullUniform::TileGrid, float(tiles.GetWidth()), float(tiles.GetHeight()));
    program.Set(DebrisCullUniform::Aspect, values.aspect);
    program.Set(DebrisCullUniform::LastDt, values.dt);
    program.Set(DebrisCullUniform::MStretch, values.material.stretch);
    program.Set(DebrisCullUniform::MExpand, values.material.expand);
    program.Set(DebrisCullUniform::MFlutA, values.material.flutA);
    program.Set(DebrisCullUniform::MFlutW, values.material.flutW);
    program.Set(DebrisCullUniform::MLife, values.material.life);
    program.Set(DebrisCullUniform::MQuant, values.material.quant);
    // The cull program gets the shape as an int uniform, while each render variant has mShape
    // compiled in as a constant.
    program.Set(DebrisCullUniform::MShape, int(values.material.shape));
    pass.Draw(quad);
}

const fx::PassProgramText& DebrisCullProgram()
{
    static const fx::PassProgramText text{"debris culling",
                                          fx::VertexStage::Pass,
                                          {DebrisGlslConstants(), debris_glsl::DebrisShared, debris_glsl::DebrisReach},
                                          debris_glsl::DebrisCullPass,
                                          kDebrisCullUniforms,
                                          kDebrisCullSamplers};
    return text;
}

} // namespace fx
