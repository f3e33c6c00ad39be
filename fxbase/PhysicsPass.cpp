#include "fxbase/PhysicsPass.h"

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
              const ffglex::FFGLShader& program, const ffglex::FFGLScreenQuad& quad,
              const TargetPair& physics, const TargetPair& spring)
{
    const fx::Vec2f texel = fx::Texel({target.GetWidth(), target.GetHeight()});
    OffscreenPass pass(target, program);
    pass.BindTexture("fieldTex", kFieldUnit, in.maskField);
    pass.BindTexture("physTex", kPhysicsUnit, physics.Current().GetTextureID());
    pass.BindTexture("physVTex", kSpringUnit, spring.Current().GetTextureID());
    program.Set("fieldTexel", texel.x, texel.y);
    program.Set("dt", in.dt);
    program.Set("warm", warm);
    program.Set("inertia", in.inertia);
    program.Set("stage", stage);
    pass.Draw(quad);
}

} // namespace

bool RunPhysicsPasses(const PhysicsInputs& in, int& warmUp, const ffglex::FFGLShader& program,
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
