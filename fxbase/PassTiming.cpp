/*
 * Measures GPU time for each stage with one GL_TIME_ELAPSED query per stage, kept in one
 * process-wide state. GL allows one such query active at a time, so each MarkPassStage ends the
 * open query before beginning its own, and stages are timed back to back. ReportPassTimes closes
 * the last one, adds every pending result to per-stage sums, and every 30 calls prints the
 * averages.
 */
#include "PassTiming.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kStageCount = int(PassStage::Count);
constexpr int kFramesPerReport = 30;

struct PassTimingState {
    // Decided once, as the library loads: a host cannot switch it mid-session.
    bool on = std::getenv("FX_PASS_TIMES") != nullptr;
    bool queriesCreated = false;
    GLuint queries[kStageCount] = {};
    bool pending[kStageCount] = {};
    double sumsMs[kStageCount] = {};
    int openStage = -1;
    // Counts to the next report rather than from load, so it never overflows.
    int framesSinceReport = 0;
};

PassTimingState g_passTiming;

void EndOpenStage(PassTimingState& timing)
{
    if (timing.openStage < 0)
        return;
    glEndQuery(GL_TIME_ELAPSED);
    timing.openStage = -1;
}

void CollectStage(PassTimingState& timing, int stage)
{
    GLuint64 nanoseconds = 0;
    // GL_QUERY_RESULT waits until the GPU has the result, so collecting can stall the CPU.
    glGetQueryObjectui64v(timing.queries[stage], GL_QUERY_RESULT, &nanoseconds);
    timing.sumsMs[stage] += double(nanoseconds) / 1e6;
    timing.pending[stage] = false;
}

} // namespace

bool PassTimingEnabled()
{
    return g_passTiming.on;
}

void MarkPassStage(PassStage stage)
{
    PassTimingState& timing = g_passTiming;
    // Stages outside the enum range are ignored. Queries are generated on the first mark, which
    // needs a current GL context.
    if (!timing.on || stage < PassStage::Stab || stage >= PassStage::Count)
        return;
    if (!timing.queriesCreated) {
        glGenQueries(kStageCount, timing.queries);
        timing.queriesCreated = true;
    }
    EndOpenStage(timing);
    const int index = int(stage);
    // A stage marked twice before a report would otherwise lose its first run when the
    // query restarts.
    if (timing.pending[index])
        CollectStage(timing, index);
    glBeginQuery(GL_TIME_ELAPSED, timing.queries[index]);
    timing.pending[index] = true;
    timing.openStage = index;
}

void ReportPassTimes()
{
    PassTimingState& timing = g_passTiming;
    if (!timing.on)
        return;
    EndOpenStage(timing);
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (timing.pending[stage])
            CollectStage(timing, stage);
    }
    // The first 29 calls only accumulate; the 30th prints and starts a new window.
    if (++timing.framesSinceReport < kFramesPerReport)
        return;
    double average[kStageCount];
    for (int stage = 0; stage < kStageCount; ++stage) {
        // Sums are divided by frames, not by runs. A stage that ran on 15 of the 30 frames at 2 ms
        // each reports 1 ms.
        average[stage] = timing.sumsMs[stage] / kFramesPerReport;
        timing.sumsMs[stage] = 0.0;
    }
    timing.framesSinceReport = 0;
    std::fprintf(stderr,
                 "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n",
                 average[0], average[1], average[2], average[3], average[4], average[5], average[6], average[7]);
}
