// Per-instance state of the pass pipeline, with the values a new object starts from. The
// targets keep their own sizes (their owners size them); this is what the passes carry
// from frame to frame.
#pragma once

#include "debris/DebrisFrameValues.h"
#include "fxbase/frame/BackgroundRules.h"
#include "fxbase/frame/EffectMemoryRules.h"
#include "fxbase/frame/PipelineRules.h"
#include "fxbase/frame/TemporalRules.h"

#include <array>
#include <cstdint>
#include <optional>

namespace fx {

struct PipelineState {
    // Input stabilisation and reveal: warm-ups and flags.
    fx::StabilisationState stabilisation;

    // Warm-up counters of the field passes: a pass runs cold while its counter is above 0.
    int maskFieldWarmUp = fx::kColdFrames;
    int motionWarmUp = 0;
    int physicsWarmUp = 0;

    fx::FrameStep frameStep; // seconds between frames, from host time

    // Echo history and state pass clocks; "no previous time" is empty, as in the frame step.
    int echoWriteIndex = 0;
    std::optional<double> lastEchoTime;
    std::array<double, fx::kMaxEchoMembers> echoCaptureTime = {0.0, 0.0, 0.0, 0.0};
    std::optional<double> lastStateTime;
    float stateDt = fx::kDefaultFrameStep;

    fx::BarClock barClock;

    // The "Background" mask source's plate: made on the first frame it is selected. Its
    // guard's state lives on the GPU beside the gain (PlateTargets).
    PlateSchedule plate;

    // Particle clock and debris frame counter; only debris frames advance them.
    DebrisClock debrisClock;

    // A frame that showed only the mask ran none of the field passes and none of the effect
    // memory: when the effect shows again they start cold, as after their targets were made,
    // rather than from what they held before the mask was shown.
    void HoldForMaskView()
    {
        maskFieldWarmUp = fx::kColdFrames;
        motionWarmUp = fx::kColdFrames;
        physicsWarmUp = fx::kColdFrames;
        frameStep.Reset();
        lastEchoTime.reset();
        lastStateTime.reset();
    }

    // What Clean resets, so that the next Render after a new GL initialisation starts the
    // stabilisation and the memory clocks afresh. Clocks other than these keep their values.
    void ResetForClean()
    {
        stabilisation.Reset();
        echoWriteIndex = 0;
        lastEchoTime.reset();
        lastStateTime.reset();
        plate.Reset();
    }
};

} // namespace fx
