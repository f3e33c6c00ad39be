/*
 * Runs the learn pass. It reads the plate's current member and writes the stepped plate, with this
 * frame's matte in its alpha, into the next member, then flips the pair. It samples the input, the
 * readings, the gain at its level and the guard state, and receives both the normal and the
 * relearning step pairs so the shader can choose between them.
 */
#include "fxbase/passes/BackgroundLearnPass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

void RunBackgroundLearnPass(const BackgroundLearnInputs& in, const fx::PassProgram& program,
                            const ffglex::FFGLScreenQuad& quad, TargetPair& plate)
{
    {
        // Reading Current and writing Next keeps the shader from sampling the texture it renders
        // into.
        OffscreenPass pass(plate.Next(), program);
        pass.BindTexture(backgroundunit::kInput, in.inputTexture);
        pass.BindTexture(backgroundunit::kPlate, plate.Current().GetTextureID());
        pass.BindTexture(backgroundunit::kReading, in.reading);
        pass.BindTexture(backgroundunit::kGain, in.gain);
        program.Set(BackgroundLearnUniform::GainLevel, in.gainLevel);
        pass.BindTexture(backgroundunit::kGuard, in.guard);
        program.Set(BackgroundLearnUniform::RelearnFullStep, in.relearn.full);
        program.Set(BackgroundLearnUniform::RelearnSlowStep, in.relearn.slow);
        program.Set(BackgroundLearnUniform::MaxUV, in.maxUV.x, in.maxUV.y);
        program.Set(BackgroundLearnUniform::PlateSize, float(in.grid.width), float(in.grid.height));
        program.Set(BackgroundLearnUniform::FullStep, in.steps.full);
        program.Set(BackgroundLearnUniform::SlowStep, in.steps.slow);
        program.Set(BackgroundLearnUniform::Dither, in.dither);
        program.Set(BackgroundLearnUniform::TakeFrame, in.takeFrame ? 1 : 0);
        pass.Draw(quad);
    }
    // The flip comes after the pass object is gone; from here Current() holds this frame's plate.
    plate.Flip();
}

} // namespace fx
