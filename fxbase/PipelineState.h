// Per-instance state of the pass pipeline, with the values a new object starts from.
#pragma once

#include <array>
#include <cstdint>

struct TargetSize {
    int width = 0;
    int height = 0;
    bool operator==(const TargetSize& other) const { return width == other.width && height == other.height; }
    bool operator!=(const TargetSize& other) const { return !(*this == other); }
};

struct PipelineState {
    static constexpr float kDefaultFrameStep = 1.0f / 60.0f;
    static constexpr int kColdFrames = 2; // a temporal pass restarts with two cold frames

    // Current member of each pair.
    int stabilisedIndex = 0, revealIndex = 0, maskFieldIndex = 0, motionIndex = 0, physicsIndex = 0,
        stateIndex = 0;

    // Warm-up counters: a pass runs cold while its counter is above 0.
    int stabiliserWarmUp = kColdFrames;
    int revealWarmUp = kColdFrames;
    int maskFieldWarmUp = kColdFrames;
    int motionWarmUp = 0;
    int physicsWarmUp = 0;

    bool stabilisationActive = false; // the stabilised input ran in the previous frame
    bool historyActive = false;       // the reveal pass ran in the previous frame

    // Sizes of the lazily sized target groups; 0 x 0 until created.
    TargetSize stabilisedSize, fieldSize, echoSize, preSize, stateSize, scaledOutputSize, fxSize;

    float frameStep = kDefaultFrameStep; // seconds
    double lastPhysicsTime = -1.0;       // negative: none yet

    int echoWriteIndex = 0;
    double lastEchoTime = -1.0;
    std::array<double, 4> echoCaptureTime = {0.0, 0.0, 0.0, 0.0};
    double lastStateTime = -1.0;
    float stateDt = kDefaultFrameStep;

    float barCount = 0.0f;
    float lastBarPhase = 0.0f;

    float particleClock = 0.0f;
    uint32_t debrisFrameCounter = 0;
    int debrisStateIndex = 0;

    // What Clean resets, so that the next Render after a new GL initialisation re-creates
    // every target. Clocks other than these keep their values.
    void ResetForClean()
    {
        stabilisedSize = fieldSize = echoSize = preSize = stateSize = scaledOutputSize = fxSize = TargetSize{};
        stabilisationActive = historyActive = false;
        echoWriteIndex = 0;
        lastEchoTime = -1.0;
        lastStateTime = -1.0;
    }
};
