/*
 * Times OpenGL rendering of frames on the steady clock and reduces the times to minimum, maximum,
 * median and quartiles. TimeFrames runs the warm-up frames uncounted, then keeps one millisecond
 * value per measured frame. SummariseFrameTimes sorts its own copy and reads quantiles between
 * neighbouring values.
 */
#include "ffglhost/FrameTiming.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ffglhost {
namespace {

// The value a fraction of the way through sorted values, between neighbours.
double Quantile(const std::vector<double>& sorted, double fraction)
{
    // Callers pass a non-empty vector. For example, with 4 values and fraction 0.25 the position
    // is 0.75, so the result is sorted[0] + 0.75 * (sorted[1] - sorted[0]).
    const double position = fraction * double(sorted.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(position));
    // Clamping keeps fraction 1.0 on the last index, where the weight is 0.
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (position - double(below));
}

} // namespace

Expected<std::vector<double>> TimeFrames(int warmup, int frames, const std::function<Status(int frame)>& renderFrame,
                                         const std::function<void(int frame)>& prepareFrame)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> milliseconds;
    // A negative frame count reserves nothing.
    milliseconds.reserve(static_cast<size_t>(std::max(frames, 0)));
    for (int frame = 0; frame < warmup + frames; ++frame) {
        if (prepareFrame) {
            prepareFrame(frame);
            // Waiting here keeps the preparation's GPU work out of the timed span.
            glFinish();
        }
        const Clock::time_point start = Clock::now();
        const Status rendered = renderFrame(frame);
        // Without this wait the time would cover only queuing commands, not the GPU executing
        // them.
        glFinish();
        const Clock::time_point end = Clock::now();
        // One failed frame ends the run, and the times gathered so far are dropped.
        if (!rendered)
            return Expected<std::vector<double>>::Failure(rendered.Error());
        // Warm-up frames are rendered and waited on like the others, but not kept.
        if (frame >= warmup)
            milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return Expected<std::vector<double>>::Success(std::move(milliseconds));
}

FrameTimeSummary SummariseFrameTimes(std::vector<double> milliseconds)
{
    FrameTimeSummary summary;
    // No frames gives the summary's default values.
    if (milliseconds.empty())
        return summary;
    std::sort(milliseconds.begin(), milliseconds.end());
    summary.frames = milliseconds.size();
    summary.minimum = milliseconds.front();
    summary.maximum = milliseconds.back();
    summary.median = Quantile(milliseconds, 0.5);
    summary.lowerQuartile = Quantile(milliseconds, 0.25);
    summary.upperQuartile = Quantile(milliseconds, 0.75);
    return summary;
}

} // namespace ffglhost
