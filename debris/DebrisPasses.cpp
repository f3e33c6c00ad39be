#include "debris/DebrisPasses.h"

#include "fxpass/OffscreenPass.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"

#include <array>

namespace {

constexpr std::array<const char*, kDebrisStateTextures> kStateSamplers = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};

void SetSimulationUniforms(const ffglex::FFGLShader& program, const DebrisFrameValues& v, bool useMotion)
{
    const DebrisMaterial& m = v.material;
    program.Set("useMotion", useMotion ? 1.0f : 0.0f);
    program.Set("dt", v.dt);
    program.Set("amount", v.amount);
    program.Set("inertia", v.inertia);
    program.Set("seed", v.seed);
    program.Set("aspect", v.aspect);
    program.Set("mFloor", v.floor);
    program.Set("mCollide", v.collide);
    program.Set("mG", m.g);
    program.Set("mTau", m.tau);
    program.Set("mInherit", m.inherit);
    program.Set("mPop", m.pop);
    program.Set("mSpin", m.spin);
    program.Set("mLife", m.life);
    program.Set("mSizeMin", m.sizeMin);
    program.Set("mSizeMax", m.sizeMax);
    program.Set("mSpawn", m.spawn);
    program.Set("mDrip", m.drip);
    program.Set("mTurb", m.turb);
    program.Set("mSizeBy", m.sizeBy);
    program.Set("mRest", m.rest);
    program.Set("mFric", m.fric);
}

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

void RunDebrisSimulation(const DebrisFrameValues& values, const DebrisFieldInputs& fields,
                         const ffglex::FFGLShader& program, const ffglex::FFGLScreenQuad& quad,
                         const DebrisTargets& targets)
{
    // Without motion detection the mask field stands in, and useMotion tells the pass
    // to ignore it.
    const bool useMotion = fields.motionField != 0;
    const GLuint motion = useMotion ? fields.motionField : fields.maskField;
    // Identical for the four stages: only `stage` may differ between them.
    SetSimulationUniforms(program, values, useMotion);
    for (int stage = 0; stage < kDebrisStateTextures; ++stage) {
        OffscreenPass pass(targets.NextState(stage), program);
        pass.BindTexture("fxTex", 0, targets.Fx().GetTextureID());
        pass.BindTexture("s0Tex", 1, targets.State(0).GetTextureID());
        pass.BindTexture("s1Tex", 2, targets.State(1).GetTextureID());
        pass.BindTexture("s2Tex", 3, targets.State(2).GetTextureID());
        pass.BindTexture("s3Tex", 7, targets.State(3).GetTextureID());
        pass.BindTexture("physTex", 4, fields.physicsField);
        pass.BindTexture("fieldTex", 5, fields.maskField);
        pass.BindTexture("motionTex", 6, motion);
        program.Set("stage", float(stage));
        pass.Draw(quad);
    }
}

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

void RunDebrisFrame(const DebrisFrameValues& values, const DebrisFieldInputs& fields,
                    const DebrisPrograms& programs, const ffglex::FFGLScreenQuad& quad,
                    DebrisTargets& targets, const GLint hostViewport[4])
{
    RunDebrisSimulation(values, fields, programs.simulation, quad, targets);
    RunAtlasCapture(values, programs.atlasCapture, quad, targets);
    targets.Flip();
    RenderDebris(values, programs.render, quad, targets, hostViewport);
}
