/*
 * Draws the debris into the host's framebuffer and builds one program text per render variant.
 * RenderDebris picks a variant from the material's shape, binds the fx output, the atlas, the four
 * state copies and the tile lists through scoped bindings, and draws one full quad. The scoped
 * bindings are released when the function returns.
 */
#include "debris/DebrisRenderPass.h"

#include "debris/DebrisGlslConstants.h"
#include "debris/DebrisShaders.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"

#include <string>

namespace fx {

namespace {

// Only per-frame values are set here; the shape is compiled into each variant as mShape.
void SetRenderUniforms(const fx::PassProgram& program, const DebrisFrameValues& v)
{
    const DebrisMaterial& m = v.material;
    program.Set(DebrisRenderUniform::LastDt, v.dt);
    program.Set(DebrisRenderUniform::Aspect, v.aspect);
    program.Set(DebrisRenderUniform::Ptime, v.ptime);
    program.Set(DebrisRenderUniform::MLife, m.life);
    program.Set(DebrisRenderUniform::MStretch, m.stretch);
    program.Set(DebrisRenderUniform::MExpand, m.expand);
    program.Set(DebrisRenderUniform::MTwinkle, m.twinkle);
    program.Set(DebrisRenderUniform::MAdditive, m.additive);
    program.Set(DebrisRenderUniform::MQuant, m.quant);
    program.Set(DebrisRenderUniform::MFlutA, m.flutA);
    program.Set(DebrisRenderUniform::MFlutW, m.flutW);
}

} // namespace

int DebrisRenderVariant(int shape)
{
    // Shapes 0 to N-2 map to their own variant; negative shapes and shapes of N-1 and above all
    // share the last variant.
    return shape >= 0 && shape < kDebrisRenderVariants - 1 ? shape : kDebrisRenderVariants - 1;
}

void RenderDebris(const DebrisFrameValues& values, const DebrisRenderPrograms& programs,
                  const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets, const GLint viewport[4])
{
    // Each entry of programs is dereferenced, so every variant's program must exist before the
    // first render.
    const fx::PassProgram& program = *programs[size_t(DebrisRenderVariant(int(values.material.shape)))];
    // Draws at the host viewport passed in, not at whatever viewport is bound when the call is
    // made.
    ffglex::ScopedViewport hostViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    ffglex::ScopedShaderBinding binding(program.GetGLID());
    // The renderunit numbers must match the units the sampler table assigns after linking, or a
    // sampler reads the wrong texture.
    ffglex::ScopedTextureUnitBinding fxTexture(renderunit::kFx, targets.Fx().GetTextureID());
    ffglex::ScopedTextureUnitBinding atlas(renderunit::kAtlas, targets.Atlas().GetTextureID());
    ffglex::ScopedTextureUnitBinding s0(renderunit::kState0, targets.State(0).GetTextureID());
    ffglex::ScopedTextureUnitBinding s1(renderunit::kState1, targets.State(1).GetTextureID());
    ffglex::ScopedTextureUnitBinding s2(renderunit::kState2, targets.State(2).GetTextureID());
    ffglex::ScopedTextureUnitBinding s3(renderunit::kState3, targets.State(3).GetTextureID());
    ffglex::ScopedTextureUnitBinding tiles(renderunit::kTiles, targets.Tiles().GetTextureID());
    SetRenderUniforms(program, values);
    quad.Draw();
}

const fx::PassProgramText& DebrisRenderProgram(int variant)
{
    // The shape constant is the last piece before the pass's own text, which reads mShape;
    // it names one of the generated kShape constants, which come first.
    static const std::array<fx::PassProgramText, kDebrisRenderVariants> texts = [] {
        static std::array<std::string, kDebrisRenderVariants> names;
        static std::array<std::string, kDebrisRenderVariants> shapeLines;
        std::array<fx::PassProgramText, kDebrisRenderVariants> built;
        for (size_t v = 0; v < built.size(); ++v) {
            // Variant v takes its name and shape from kDebrisShapeNames[v], so the variant order
            // follows that table.
            const DebrisShapeName& shape = kDebrisShapeNames[v];
            names[v] = std::string("debris render (") + shape.label + ")";
            // For example, a shape named Leaf gives "const int mShape = kShapeLeaf;".
            shapeLines[v] = std::string("const int mShape = kShape") + shape.name + ";\n";
            built[v] = {
                names[v].c_str(),
                fx::VertexStage::Pass,
                {DebrisGlslConstants(), debris_glsl::DebrisShared, debris_glsl::DebrisReach, shapeLines[v].c_str()},
                debris_glsl::DebrisRenderPass,
                kDebrisRenderUniforms,
                kDebrisRenderSamplers};
        }
        return built;
    }();
    // The requested variant is clamped the same way RenderDebris clamps shapes, so any int returns
    // a built text.
    return texts[size_t(DebrisRenderVariant(variant))];
}

} // namespace fx
