/*
 * Binds the main pass's framework textures on their fixed units and sets its uniforms in the
 * constructor; each texture binding lives in a scoped slot that unbinds when the object is
 * destroyed.
 */
#include "fxbase/pipeline/MainPassBinding.h"

#include "fxbase/frame/EffectMemoryRules.h"

namespace fx {

MainPassBinding::MainPassBinding(const fx::UniformLocations& uniforms_, const MainPassInputs& in) : uniforms(uniforms_)
{
    Bind(mainunit::kInput, in.inputTexture);
    uniforms.Set(EffectUniform::MaxUV, in.maxUV.x, in.maxUV.y);
    uniforms.Set(EffectUniform::FieldTexel, in.fieldTexel.x, in.fieldTexel.y);
    // Resolution is sent only when the pass draws into an intermediate target; otherwise the kit's
    // value stays.
    if (in.targetResolution)
        uniforms.Set(EffectUniform::Resolution, float(in.targetResolution->width), float(in.targetResolution->height));
    Bind(mainunit::kMaskField, in.maskField);
    uniforms.Set(EffectUniform::BeatClock, in.beatClock);
    Bind(mainunit::kMotionField, in.motionField);
    Bind(mainunit::kPhysField, in.physField);
    Bind(mainunit::kRevealField, in.revealField);
    Bind(mainunit::kPlate, in.plate);
    Bind(mainunit::kGain, in.gain);
    uniforms.Set(EffectUniform::GainLevel, in.gainLevel);
}

void MainPassBinding::Bind(GLuint unit, GLuint texture)
{
    // Zero ids are skipped, so filled slots hold only real bindings; the constructor's seven Bind
    // calls fit the eight slots.
    if (texture != 0)
        bindings[count++].emplace(unit, texture);
}

} // namespace fx
