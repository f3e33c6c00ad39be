// Per-instance state of the pass pipeline, with the values a new object starts from.
#pragma once

#include "debris/DebrisFrameValues.h"
#include "fxbase/frame/PipelineRules.h"
#include "fxbase/frame/TemporalRules.h"

#include <array>
#include <cstdint>

struct PipelineState {
    // Input stabilisation and reveal: warm-ups, flags and the size of their pairs.
    fx::StabilisationState stabilisation;

    // Warm-up counters of the field passes: a pass runs cold while its counter is above 0.
    int maskFieldWarmUp = fx::kColdFrames;
    int motionWarmUp = 0;
    int physicsWarmUp = 0;

    // Sizes of the lazily sized target groups; 0 x 0 until created.
    fx::Size fieldSize, echoSize, preSize, stateSize, scaledOutputSize, fxSize;

    fx::FrameStep frameStep; // seconds between frames, from host time

    int echoWriteIndex = 0;
    double lastEchoTime = -1.0;
    std::array<double, 4> echoCaptureTime = {0.0, 0.0, 0.0, 0.0};
    double lastStateTime = -1.0;
    float stateDt = fx::kDefaultFrameStep;

    fx::BarClock barClock;

    // Particle clock and debris frame counter; only debris frames advance them.
    DebrisClock debrisClock;

    // What Clean resets, so that the next Render after a new GL initialisation re-creates
    // every target. Clocks other than these keep their values.
    void ResetForClean()
    {
        stabilisation.Reset();
        fieldSize = echoSize = preSize = stateSize = scaledOutputSize = fxSize = fx::Size{};
        echoWriteIndex = 0;
        lastEchoTime = -1.0;
        lastStateTime = -1.0;
    }
};
