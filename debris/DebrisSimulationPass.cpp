#include "debris/DebrisSimulationPass.h"

#include "fxpass/OffscreenPass.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"

namespace {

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
