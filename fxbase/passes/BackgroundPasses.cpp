#include "fxbase/passes/BackgroundPasses.h"

#include "fxbase/passes/BackgroundClassifyPass.h"
#include "fxbase/passes/BackgroundGainPass.h"
#include "fxbase/passes/BackgroundGuardPass.h"
#include "fxbase/passes/BackgroundLearnPass.h"
#include "fxbase/passes/BackgroundReadPass.h"

namespace fx {

void RunBackgroundPasses(const BackgroundFrameInputs& in, const BackgroundPrograms& programs,
                         const ffglex::FFGLScreenQuad& quad, PlateTargets& targets)
{
    const fx::Size field = targets.Size();
    BackgroundLearnInputs learn;
    learn.inputTexture = in.inputTexture;
    learn.maxUV = in.maxUV;
    learn.matte = targets.matte.GetTextureID();
    learn.field = field;
    learn.dither = in.frame.dither;
    learn.takeFrame = in.frame.make || in.frame.capture;
    if (learn.takeFrame) {
        targets.matte.ClearToTransparent();
        targets.guard.ClearToTransparent();
        RunBackgroundLearnPass(learn, programs.learn, quad, targets.plate);
        return;
    }

    BackgroundGainInputs gain;
    gain.inputTexture = in.inputTexture;
    gain.maxUV = in.maxUV;
    gain.plate = targets.plate.Current().GetTextureID();
    gain.matte = targets.matte.GetTextureID();
    gain.field = field;
    RunBackgroundGainPass(gain, programs.gain, quad, targets.gain);

    BackgroundGuardInputs guard;
    guard.gain = targets.gain.GetTextureID();
    guard.gainLevel = targets.GainLevel();
    guard.dt = in.dt;
    RunBackgroundGuardPass(guard, programs.guard, quad, targets.guard);

    BackgroundReadInputs read;
    read.inputTexture = in.inputTexture;
    read.maxUV = in.maxUV;
    read.plate = gain.plate;
    read.gain = guard.gain;
    read.gainLevel = guard.gainLevel;
    read.field = field;
    RunBackgroundReadPass(read, programs.read, quad, targets.reading);

    BackgroundClassifyInputs classify;
    classify.reading = targets.reading.GetTextureID();
    classify.field = field;
    RunBackgroundClassifyPass(classify, programs.classify, quad, targets.matte);

    learn.steps = in.frame.steps;
    learn.relearn = in.frame.relearn;
    learn.guard = targets.guard.Current().GetTextureID();
    RunBackgroundLearnPass(learn, programs.learn, quad, targets.plate);
}

} // namespace fx
