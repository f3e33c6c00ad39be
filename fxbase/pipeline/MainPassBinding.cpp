#include "fxbase/pipeline/MainPassBinding.h"

#include "fxbase/frame/EffectMemoryRules.h"

namespace fx {

MainPassBinding::MainPassBinding(const fx::UniformLocations& uniforms_, const MainPassInputs& in) : uniforms(uniforms_)
{
    Bind(EffectUniform::InputTexture, mainunit::kInput, in.inputTexture);
    uniforms.Set(EffectUniform::MaxUV, in.maxUV.x, in.maxUV.y);
    uniforms.Set(EffectUniform::FieldTexel, in.fieldTexel.x, in.fieldTexel.y);
    if (in.targetResolution)
        uniforms.Set(EffectUniform::Resolution, float(in.targetResolution->width), float(in.targetResolution->height));
    Bind(EffectUniform::MaskField, mainunit::kMaskField, in.maskField);
    uniforms.Set(EffectUniform::BeatClock, in.beatClock);
    Bind(EffectUniform::MotionField, mainunit::kMotionField, in.motionField);
    Bind(EffectUniform::PhysField, mainunit::kPhysField, in.physField);
    Bind(EffectUniform::RevealField, mainunit::kRevealField, in.revealField);
    Bind(EffectUniform::PlateTexture, mainunit::kPlate, in.plate);
    Bind(EffectUniform::GainTexture, mainunit::kGain, in.gain);
    uniforms.Set(EffectUniform::GainLevel, in.gainLevel);
    // Samplers of passes that are off still point at units of their own, never at the
    // input's unit 0: they read an empty unit.
    uniforms.Set(EffectUniform::PreTex, int(mainunit::kPre));
    uniforms.Set(EffectUniform::StateTex, int(mainunit::kState));
    for (int slot = 0; slot < fx::kMaxEchoMembers; ++slot)
        uniforms.Set(EchoSampler(slot), int(mainunit::kEcho0) + slot);
}

void MainPassBinding::Bind(EffectUniform sampler, GLuint unit, GLuint texture)
{
    uniforms.Set(sampler, int(unit));
    if (texture != 0)
        bindings[count++].emplace(unit, texture);
}

} // namespace fx
