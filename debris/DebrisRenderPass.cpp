#include "debris/DebrisRenderPass.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"

#include <array>

namespace {

constexpr std::array<const char*, kDebrisStateTextures> kStateSamplers = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};

void SetRenderUniforms(const ffglex::FFGLShader& program, const DebrisFrameValues& v)
{
    const DebrisMaterial& m = v.material;
    program.Set("lastDt", v.dt);
    program.Set("aspect", v.aspect);
    program.Set("ptime", v.ptime);
    program.Set("mLife", m.life);
    program.Set("mStretch", m.stretch);
    program.Set("mExpand", m.expand);
    program.Set("mTwinkle", m.twinkle);
    program.Set("mAdditive", m.additive);
    program.Set("mQuant", m.quant);
    program.Set("mFlutA", m.flutA);
    program.Set("mFlutW", m.flutW);
    program.Set("mShape", m.shape);
}

} // namespace

void RenderDebris(const DebrisFrameValues& values, const ffglex::FFGLShader& program,
                  const ffglex::FFGLScreenQuad& quad, const DebrisTargets& targets, const GLint viewport[4])
{
    ffglex::ScopedViewport hostViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    ffglex::ScopedShaderBinding binding(program.GetGLID());
    ffglex::ScopedTextureUnitBinding fx(0, targets.Fx().GetTextureID());
    ffglex::ScopedTextureUnitBinding atlas(1, targets.Atlas().GetTextureID());
    ffglex::ScopedTextureUnitBinding s0(2, targets.State(0).GetTextureID());
    ffglex::ScopedTextureUnitBinding s1(3, targets.State(1).GetTextureID());
    ffglex::ScopedTextureUnitBinding s2(4, targets.State(2).GetTextureID());
    ffglex::ScopedTextureUnitBinding s3(5, targets.State(3).GetTextureID());
    program.Set("fxTex", 0);
    program.Set("atlasTex", 1);
    for (int k = 0; k < kDebrisStateTextures; ++k)
        program.Set(kStateSamplers[size_t(k)], 2 + k);
    SetRenderUniforms(program, values);
    quad.Draw();
}
