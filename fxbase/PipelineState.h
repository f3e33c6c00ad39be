// Per-instance state of the pass pipeline, with the values a new object starts from.
#pragma once

#include "PipelineRules.h"

#include <array>
#include <cstdint>

struct PipelineState {
    static constexpr int kColdFrames = 2; // a temporal pass restarts with two cold frames

    // Warm-up counters: a pass runs cold while its counter is above 0.
    int stabiliserWarmUp = kColdFrames;
    int revealWarmUp = kColdFrames;
    int maskFieldWarmUp = kColdFrames;
    int motionWarmUp = 0;
    int physicsWarmUp = 0;

    bool stabilisationActive = false; // the stabilised input ran in the previous frame
    bool historyActive = false;       // the reveal pass ran in the previous frame

    // Sizes of the lazily sized target groups; 0 x 0 until created.
    fx::Size stabilisedSize, fieldSize, echoSize, preSize, stateSize, scaledOutputSize, fxSize;

    fx::FrameStep frameStep; // seconds between frames, from host time

    int echoWriteIndex = 0;
    double lastEchoTime = -1.0;
    std::array<double, 4> echoCaptureTime = {0.0, 0.0, 0.0, 0.0};
    double lastStateTime = -1.0;
    float stateDt = fx::kDefaultFrameStep;

    fx::BarClock barClock;

    float particleClock = 0.0f;
    uint32_t debrisFrameCounter = 0;
    int debrisStateIndex = 0;

    // What Clean resets, so that the next Render after a new GL initialisation re-creates
    // every target. Clocks other than these keep their values.
    void ResetForClean()
    {
        stabilisedSize = fieldSize = echoSize = preSize = stateSize = scaledOutputSize = fxSize = fx::Size{};
        stabilisationActive = historyActive = false;
        echoWriteIndex = 0;
        lastEchoTime = -1.0;
        lastStateTime = -1.0;
    }
};
