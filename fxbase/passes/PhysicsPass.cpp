#include "fxbase/passes/PhysicsPass.h"

#include "fxpass/OffscreenPass.h"

namespace {

// fieldTexel comes from the targets' size; at the field width it is the constant the other
// passes send.
static_assert(1.0f / float(fx::kFieldWidth) == fx::kFieldTexelX, "fieldTexel.x must match");

constexpr float kSpringStage = 0.0f;
constexpr float kPhysicsStage = 1.0f;

// Units of the three inputs, the same in both stages.
constexpr GLuint kFieldUnit = 0;
constexpr GLuint kPhysicsUnit = 1;
constexpr GLuint kSpringUnit = 2;

void RunStage(const PhysicsInputs& in, float warm, float stage, const ffglex::FFGLFBO& target,
              const fx::PassProgram& program, const ffglex::FFGLScreenQuad& quad,
              const TargetPair& physics, const TargetPair& spring)
{
    const fx::Vec2f texel = fx::Texel({target.GetWidth(), target.GetHeight()});
    OffscreenPass pass(target, program);
    pass.BindTexture(PhysicsUniform::FieldTex, kFieldUnit, in.maskField);
    pass.BindTexture(PhysicsUniform::PhysTex, kPhysicsUnit, physics.Current().GetTextureID());
    pass.BindTexture(PhysicsUniform::PhysVTex, kSpringUnit, spring.Current().GetTextureID());
    program.Set(PhysicsUniform::FieldTexel, texel.x, texel.y);
    program.Set(PhysicsUniform::Dt, in.dt);
    program.Set(PhysicsUniform::Warm, warm);
    program.Set(PhysicsUniform::Inertia, in.inertia);
    program.Set(PhysicsUniform::Stage, stage);
    pass.Draw(quad);
}

} // namespace

bool RunPhysicsPasses(const PhysicsInputs& in, int& warmUp, const fx::PassProgram& program,
                      const ffglex::FFGLScreenQuad& quad, TargetPair& physics, TargetPair& spring)
{
    if (!physics.IsComplete() || !spring.IsComplete())
        return false;
    const float warm = warmUp > 0 ? 0.0f : 1.0f;
    // Stage 1 reads the same current members as stage 0, not what stage 0 wrote.
    RunStage(in, warm, kSpringStage, spring.Next(), program, quad, physics, spring);
    RunStage(in, warm, kPhysicsStage, physics.Next(), program, quad, physics, spring);
    physics.Flip();
    spring.Flip();
    if (warmUp > 0)
        --warmUp;
    return true;
}
