/*
 * Advances every debris piece by one frame. The frame's values and material row are set as
 * uniforms once, then one full-screen quad is drawn per state texture into the next copy of that
 * texture. Each draw reads all four current copies, the fx target and the analysis fields, and
 * writes only the next copy, so no stage sees another stage's output and the order of stages does
 * not change the result. Nothing here flips the targets: State keeps returning the old copies
 * until DebrisTargets::Flip is called. DebrisSimulationProgram supplies the text the program
 * passed in is built from.
 */
#include "debris/DebrisSimulationPass.h"

#include "debris/DebrisGlslConstants.h"
#include "debris/DebrisShaders.h"
#include "fxpass/OffscreenPass.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"

namespace fx {

namespace {

// Sets every scalar uniform the simulation reads except Stage. The frame-wide ones come from v.
// The per-material ones come from v.material, except MFloor and MCollide, which take the frame's
// floor and collide rather than material fields.
void SetSimulationUniforms(const fx::PassProgram& program, const DebrisFrameValues& v, bool useMotion)
{
    const DebrisMaterial& m = v.material;
    // The flag goes to the pass as 1.0 or 0.0.
    program.Set(DebrisSimulationUniform::UseMotion, useMotion ? 1.0f : 0.0f);
    program.Set(DebrisSimulationUniform::Dt, v.dt);
    program.Set(DebrisSimulationUniform::Amount, v.amount);
    program.Set(DebrisSimulationUniform::Inertia, v.inertia);
    program.Set(DebrisSimulationUniform::Seed, v.seed);
    program.Set(DebrisSimulationUniform::Aspect, v.aspect);
    program.Set(DebrisSimulationUniform::MFloor, v.floor);
    program.Set(DebrisSimulationUniform::MCollide, v.collide);
    program.Set(DebrisSimulationUniform::MG, m.g);
    program.Set(DebrisSimulationUniform::MTau, m.tau);
    program.Set(DebrisSimulationUniform::MInherit, m.inherit);
    program.Set(DebrisSimulationUniform::MPop, m.pop);
    program.Set(DebrisSimulationUniform::MSpin, m.spin);
    program.Set(DebrisSimulationUniform::MLife, m.life);
    program.Set(DebrisSimulationUniform::MSizeMin, m.sizeMin);
    program.Set(DebrisSimulationUniform::MSizeMax, m.sizeMax);
    program.Set(DebrisSimulationUniform::MSpawn, m.spawn);
    program.Set(DebrisSimulationUniform::MDrip, m.drip);
    program.Set(DebrisSimulationUniform::MTurb, m.turb);
    program.Set(DebrisSimulationUniform::MSizeBy, m.sizeBy);
    program.Set(DebrisSimulationUniform::MRest, m.rest);
    program.Set(DebrisSimulationUniform::MFric, m.fric);
}

} // namespace

void RunDebrisSimulation(const DebrisFrameValues& values, const DebrisFieldInputs& fields,
                         const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
                         const DebrisTargets& targets)
{
    // Without motion detection the mask field stands in, and useMotion tells the pass
    // to ignore it.
    const bool useMotion = fields.motionField != 0;
    const GLuint motion = useMotion ? fields.motionField : fields.maskField;
    // Identical for the four stages: only `stage` may differ between them.
    SetSimulationUniforms(program, values, useMotion);
    // Stage k renders into NextState(k) while all four State copies are bound for reading, so no
    // draw samples the texture it writes. For example, with current 0, stage 2 writes state[1][2]
    // and reads state[0][0..3].
    for (int stage = 0; stage < kDebrisStateTextures; ++stage) {
        OffscreenPass pass(targets.NextState(stage), program);
        pass.BindTexture(simulationunit::kFx, targets.Fx().GetTextureID());
        pass.BindTexture(simulationunit::kState0, targets.State(0).GetTextureID());
        pass.BindTexture(simulationunit::kState1, targets.State(1).GetTextureID());
        pass.BindTexture(simulationunit::kState2, targets.State(2).GetTextureID());
        pass.BindTexture(simulationunit::kState3, targets.State(3).GetTextureID());
        pass.BindTexture(simulationunit::kPhysics, fields.physicsField);
        // The mask field is always bound to its own unit. Without motion it is bound a second
        // time, in the motion slot.
        pass.BindTexture(simulationunit::kField, fields.maskField);
        pass.BindTexture(simulationunit::kMotion, motion);
        // Stage goes in as a float from 0.0 to 3.0, chosen per draw to say which of s0..s3 this
        // draw computes. It is set after the pass is set up for the draw and before Draw.
        program.Set(DebrisSimulationUniform::Stage, float(stage));
        pass.Draw(quad);
    }
}

const fx::PassProgramText& DebrisSimulationProgram()
{
    // A function-local static, built on the first call and shared afterwards. The fragment text is
    // the generated constants, then the shared debris code, then the simulation pass, with the
    // uniform names and sampler units from the header.
    static const fx::PassProgramText text{"debris simulation",
                                          fx::VertexStage::Pass,
                                          {DebrisGlslConstants(), debris_glsl::DebrisShared},
                                          debris_glsl::DebrisSimulationPass,
                                          kDebrisSimulationUniforms,
                                          kDebrisSimulationSamplers};
    return text;
}

} // namespace fx
