/*
 * Runs the background passes of one frame in order, filling each pass's inputs from the frame's
 * inputs and the plate targets.
 */
#include "fxbase/passes/BackgroundPasses.h"

#include "fxbase/passes/BackgroundGainPass.h"
#include "fxbase/passes/BackgroundGuardPass.h"
#include "fxbase/passes/BackgroundLearnPass.h"

namespace fx {

void RunBackgroundPasses(const BackgroundFrameInputs& in, const BackgroundPrograms& programs,
                         const ffglex::FFGLScreenQuad& quad, PlateTargets& targets)
{
    const fx::Size grid = targets.Size();
    BackgroundLearnInputs learn;
    learn.inputTexture = in.inputTexture;
    learn.maxUV = in.maxUV;
    learn.grid = grid;
    learn.dither = in.frame.dither;
    learn.takeFrame = in.frame.make || in.frame.capture;
    // On a make or capture frame the guard is cleared and only learn runs. Its reading, gain and
    // guard handles stay 0, since the frame is taken whole.
    if (learn.takeFrame) {
        targets.guard.ClearToTransparent();
        RunBackgroundLearnPass(learn, programs.learn, quad, targets.plate);
        return;
    }

    BackgroundGainInputs gain;
    gain.inputTexture = in.inputTexture;
    gain.maxUV = in.maxUV;
    gain.plate = targets.plate.Current().GetTextureID();
    gain.grid = grid;
    RunBackgroundGainPass(gain, programs.gain, quad, targets);

    BackgroundGuardInputs guard;
    guard.gain = targets.gain.GetTextureID();
    guard.gainLevel = targets.GainLevel();
    guard.dt = in.dt;
    RunBackgroundGuardPass(guard, programs.guard, quad, targets.guard);

    learn.reading = targets.reading.GetTextureID();
    // Learn reuses the gain chain that the gain pass regenerated, and the guard member that is
    // current after the guard's flip, so it sees the state written this frame.
    learn.gain = guard.gain;
    learn.gainLevel = guard.gainLevel;
    learn.steps = in.frame.steps;
    learn.relearn = in.frame.relearn;
    learn.guard = targets.guard.Current().GetTextureID();
    RunBackgroundLearnPass(learn, programs.learn, quad, targets.plate);
}

} // namespace fx
