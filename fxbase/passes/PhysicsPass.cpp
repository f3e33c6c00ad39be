/*
 * Runs a frame of body physics: a quiet-block pass, then one draw that reads both pairs' current
 * members and writes both next members through a shared framebuffer, then both flips and the
 * warm-up countdown.
 */
#include "fxbase/passes/PhysicsPass.h"

#include "fxbase/passes/PhysicsQuietPass.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

namespace fx {

namespace {

// fieldTexel comes from the targets' size; at the field width it is the constant the other
// passes send.
static_assert(1.0f / float(fx::kFieldWidth) == fx::kFieldTexelX, "fieldTexel.x must match");

// Writes the next members of both pairs in one draw (colour attachments 0 and 1 of the
// framebuffer for the next index).
void RunPhysicsPass(const PhysicsInputs& in, float warm, const fx::PassProgram& program,
                    const ffglex::FFGLScreenQuad& quad, const TargetPair& physics, const TargetPair& spring,
                    const PhysicsTargets& own)
{
    const ffglex::FFGLFBO& next = physics.Next();
    const fx::Vec2f texel = fx::Texel({next.GetWidth(), next.GetHeight()});
    // With current index 0 this picks framebuffer 1, whose attachments are both pairs' Next()
    // members; that holds only while the pairs flip in step.
    ffglex::ScopedFBOBinding framebuffer(own.Framebuffer(1 - physics.CurrentIndex()));
    ffglex::ScopedViewport viewport(0, 0, next.GetWidth(), next.GetHeight());
    // Every scoped binding here is undone when the function returns, after the draw.
    ffglex::ScopedShaderBinding shaderBinding(program.GetGLID());
    ffglex::ScopedTextureUnitBinding field(physicsunit::kField, in.maskField);
    ffglex::ScopedTextureUnitBinding past(physicsunit::kPhysics, physics.Current().GetTextureID());
    ffglex::ScopedTextureUnitBinding springPast(physicsunit::kSpring, spring.Current().GetTextureID());
    ffglex::ScopedTextureUnitBinding quiet(physicsunit::kQuiet, own.QuietBlocks().GetTextureID());
    program.Set(PhysicsUniform::QuietBlock, kQuietBlock);
    program.Set(PhysicsUniform::FieldTexel, texel.x, texel.y);
    program.Set(PhysicsUniform::Dt, in.dt);
    program.Set(PhysicsUniform::Warm, warm);
    program.Set(PhysicsUniform::Inertia, in.inertia);
    quad.Draw();
}

} // namespace

void RunPhysicsPasses(const PhysicsInputs& in, int& warmUp, const fx::PassProgram& program,
                      const fx::PassProgram& quietProgram, const ffglex::FFGLScreenQuad& quad, TargetPair& physics,
                      TargetPair& spring, const PhysicsTargets& own)
{
    // While warmUp is above 0 the draw gets warm 0.0, a cold start; from 0 on it gets 1.0.
    const float warm = warmUp > 0 ? 0.0f : 1.0f;
    // Reads spring.Current(), last frame's spring, so it has to run before the flips.
    RunPhysicsQuietPass(in.maskField, spring.Current().GetTextureID(), kQuietBlock, quietProgram, quad,
                        own.QuietBlocks());
    RunPhysicsPass(in, warm, program, quad, physics, spring, own);
    // Flipping both pairs together keeps their current indices equal for the framebuffer choice.
    physics.Flip();
    spring.Flip();
    // Stops at 0; for example warmUp 2 gives two cold frames, and the third is warm.
    if (warmUp > 0)
        --warmUp;
}

} // namespace fx
