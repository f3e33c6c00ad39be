// Wall time per frame, measured one way wherever frames are timed (ffgl-render bench):
// each frame from before its first call to after glFinish, so that the
// GPU's work counts and no frame's work spills into the next; warm-up frames (shader
// compilation, first allocations) are left out.
#pragma once

#include "ffglhost/Expected.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace ffglhost {

// Runs renderFrame(0 .. warmup + frames - 1) on the current context, glFinish after each,
// and returns the milliseconds of the frames after the warm-up, in order. The first
// failure ends the run and is the result. `prepareFrame`, when given, runs before each
// frame outside the timing: what a host does between frames, such as uploading the next
// picture of its input.
Expected<std::vector<double>> TimeFrames(int warmup, int frames, const std::function<Status(int frame)>& renderFrame,
                                         const std::function<void(int frame)>& prepareFrame = {});

struct FrameTimeSummary {
    size_t frames = 0;
    double median = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    // The middle half of the frames lies between these.
    double lowerQuartile = 0.0;
    double upperQuartile = 0.0;
};

// Quartiles and median interpolate between neighbouring frames; all zero when empty.
FrameTimeSummary SummariseFrameTimes(std::vector<double> milliseconds);

} // namespace ffglhost
