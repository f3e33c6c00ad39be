/*
 * Accumulates the GPU time of each stage from GL timer queries and prints 30-frame averages to
 * stderr. MarkPassStage closes the instance's open query and begins one for the new stage,
 * creating the instance's queries at the first mark. ReportPassTimes closes the last query, waits
 * for every pending result, adds the results to the shared sums and counts the frame. Each
 * PassTimer owns its query names, open stage and pending flags. The on-switch and the sums live in
 * one static shared by all instances.
 */
#include "fxbase/diagnostics/PassTiming.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace fx {

void PassTimeSums::Add(PassStage stage, double milliseconds)
{
    // Stages out of range, Count included, are ignored so the index stays inside sumsMs.
    if (stage >= PassStage::Stab && stage < PassStage::Count)
        sumsMs[int(stage)] += milliseconds;
}

std::optional<std::string> PassTimeSums::CountFrame()
{
    // Pre-increment means the 30th call reports; a stage summing 36 ms over those frames prints
    // 1.200.
    if (++framesSinceReport < kPassFramesPerReport)
        return std::nullopt;
    double average[kPassStageCount];
    for (int stage = 0; stage < kPassStageCount; ++stage) {
        average[stage] = sumsMs[stage] / kPassFramesPerReport;
        sumsMs[stage] = 0.0;
    }
    framesSinceReport = 0;
    char line[256];
    const int length = std::snprintf(
        line, sizeof line,
        "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n", average[0],
        average[1], average[2], average[3], average[4], average[5], average[6], average[7]);
    // snprintf returns the untruncated length, so the length is clamped to what the buffer holds;
    // a negative result gives an empty string.
    return std::string(line, length > 0 ? std::min(std::size_t(length), sizeof line - 1) : 0);
}

namespace {

struct ProcessPassTiming {
    // Decided once, as the library loads: a host cannot switch it mid-session.
    bool on = std::getenv("FX_PASS_TIMES") != nullptr;
    fx::PassTimeSums sums;
};

ProcessPassTiming g_passTiming;

} // namespace

PassTimer::PassTimer(PassTimer&& other) noexcept
    : queriesCreated(std::exchange(other.queriesCreated, false)), openStage(std::exchange(other.openStage, -1))
{
    for (int stage = 0; stage < fx::kPassStageCount; ++stage) {
        queries[stage] = std::exchange(other.queries[stage], 0u);
        pending[stage] = std::exchange(other.pending[stage], false);
    }
}

PassTimer& PassTimer::operator=(PassTimer&& other) noexcept
{
    if (this != &other) {
        // Deletes this timer's own queries before taking over the other's.
        Release();
        queriesCreated = std::exchange(other.queriesCreated, false);
        openStage = std::exchange(other.openStage, -1);
        for (int stage = 0; stage < fx::kPassStageCount; ++stage) {
            queries[stage] = std::exchange(other.queries[stage], 0u);
            pending[stage] = std::exchange(other.pending[stage], false);
        }
    }
    return *this;
}

PassTimer::~PassTimer()
{
    Release();
}

void PassTimer::Release()
{
    if (!queriesCreated)
        return;
    // A frame always ends its stage in the report; this only guards a query left running.
    EndOpenStage();
    glDeleteQueries(fx::kPassStageCount, queries);
    for (int stage = 0; stage < fx::kPassStageCount; ++stage) {
        queries[stage] = 0;
        pending[stage] = false;
    }
    queriesCreated = false;
}

void PassTimer::EndOpenStage()
{
    if (openStage < 0)
        return;
    // Only one GL_TIME_ELAPSED query can be active at a time, which is why each mark ends the open
    // one first.
    glEndQuery(GL_TIME_ELAPSED);
    openStage = -1;
}

void PassTimer::Collect(int stage)
{
    GLuint64 nanoseconds = 0;
    // GL_QUERY_RESULT blocks until the GPU has finished the stage.
    glGetQueryObjectui64v(queries[stage], GL_QUERY_RESULT, &nanoseconds);
    g_passTiming.sums.Add(PassStage(stage), double(nanoseconds) / 1e6);
    pending[stage] = false;
}

void MarkPassStage(PassTimer& timer, PassStage stage)
{
    if (!g_passTiming.on || stage < PassStage::Stab || stage >= PassStage::Count)
        return;
    if (!timer.queriesCreated) {
        // All eight names are generated together, in the context current at the first mark.
        glGenQueries(fx::kPassStageCount, timer.queries);
        timer.queriesCreated = true;
    }
    timer.EndOpenStage();
    const int index = int(stage);
    // A stage marked twice before a report would otherwise lose its first run when the
    // query restarts.
    if (timer.pending[index])
        timer.Collect(index);
    glBeginQuery(GL_TIME_ELAPSED, timer.queries[index]);
    timer.pending[index] = true;
    timer.openStage = index;
}

void ReportPassTimes(PassTimer& timer)
{
    if (!g_passTiming.on)
        return;
    timer.EndOpenStage();
    // Stages not marked this frame have no pending flag, so they add nothing.
    for (int stage = 0; stage < fx::kPassStageCount; ++stage) {
        if (timer.pending[stage])
            timer.Collect(stage);
    }
    if (const std::optional<std::string> line = g_passTiming.sums.CountFrame())
        std::fputs(line->c_str(), stderr);
}

} // namespace fx
