// One soak run: a plug-in driven for a number of frames on one headless context, every call
// checked, stopping at the first violation.
#pragma once

#include "SoakOptions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ffglsoak {

struct SoakFigures {
    uint64_t frames = 0; // frames processed (all instances together)
    uint64_t calls = 0;  // plugMain calls the soak made
    uint64_t parameterChanges = 0;
    uint64_t parametersNotFinite = 0;
    uint64_t parametersOutOfRange = 0;
    uint64_t resizes = 0;
    uint64_t inputChanges = 0;
    uint64_t timeJumps = 0; // stalls, jumps back, pauses and long leaps
    uint64_t instancesCreated = 0;
    uint64_t instancesDestroyed = 0;
    uint32_t mostAlive = 0;
    uint64_t allGone = 0; // times no instance was left and the GL objects were counted
    uint64_t glObjectsAtStart = 0;
    uint64_t glObjectsPeak = 0; // the plug-in's, the host's own left out
    std::string glObjectsPeakBreakdown;
    uint64_t residentStart = 0;     // bytes, before the first instance
    uint64_t warmFrame = 0;         // the first tenth of the frames is warm-up
    uint64_t lateFrame = 0;         // the first frame of the later half after warm-up
    uint64_t residentEarlyPeak = 0; // warmFrame .. lateFrame - 1
    uint64_t residentLatePeak = 0;  // lateFrame .. the end
    uint64_t residentIdleFirst = 0; // no instance alive, first time after warm-up but before the end
    uint64_t idleFirstFrame = 0;
    uint64_t residentIdleLast = 0; // no instance alive, after the last frame
    uint64_t residentEnd = 0;      // after the last frame
    uint64_t residentPeak = 0;
    double seconds = 0.0;
};

struct SoakViolation {
    uint64_t frame = 0;   // 1-based step of the run; --frames this replays it
    std::string instance; // "#3", or empty when not about one instance
    std::string what;
};

struct SoakResult {
    SoakFigures figures;
    std::optional<SoakViolation> violation;
    std::string setupError; // the plug-in could not even be loaded, and so on
};

SoakResult RunSoak(const SoakOptions& options);

} // namespace ffglsoak
