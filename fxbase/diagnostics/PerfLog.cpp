/*
 * PerfLog measures each frame's CPU time with a monotonic clock and its GPU time with pairs of GL
 * timestamp queries. It sums both over an interval and appends one formatted line to a file when
 * the interval is due. PerfLogSystem is the one route to the clock, environment, folders, file and
 * plug-in name, so PerfLog itself only keeps counters. Each frame must call FrameBegin and then
 * FrameEnd with a GL context current. ReleaseQueries must also run with the context current; the
 * next enabled FrameBegin then creates the queries again.
 */
#include "fxbase/diagnostics/PerfLog.h"

#include "fxbase/diagnostics/BrandFolders.h"
#include "fxbase/diagnostics/platform/UserFiles.h"

#include "ffgl/FFGLPluginInfo.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fx {

double PerfLogSystem::MonotonicSeconds()
{
    // The steady clock's epoch is unspecified, so only differences between two readings mean
    // anything.
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count()) / 1e9;
}

void PerfLogSystem::FormatLocalTime(char (&stamp)[32])
{
    fx::platform::FormatLocalTime(stamp);
}

bool PerfLogSystem::LogSwitchSet()
{
    return std::getenv("FX_PERF") != nullptr;
}

const std::vector<std::string>& PerfLogSystem::BrandFolders()
{
    return fx::BrandFolderCandidates();
}

bool PerfLogSystem::PathExists(const std::string& path)
{
    return fx::platform::PathExists(path);
}

bool PerfLogSystem::AppendToFile(const std::string& path, std::string_view text)
{
    std::FILE* file = fx::platform::OpenForAppend(path);
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed even after a short write, and the result is true only when both the write
    // and the close succeeded.
    return std::fclose(file) == 0 && written;
}

std::string_view PerfLogSystem::PluginName()
{
    const CFFGLPluginInfo* record = CFFGLPluginInfo::Registered();
    if (!record)
        return {};
    const auto& field = record->GetPluginInfo()->PluginName;
    // `field` is an array, so sizeof gives its full width; a name that fills every byte without a
    // terminator still yields the whole width.
    return fx::FixedWidthName(field, sizeof field);
}

PerfLogSystem& PerfLogSystem::Process()
{
    // A function-local static is built on the first call and shared by every PerfLog made with the
    // default constructor.
    static PerfLogSystem system;
    return system;
}

size_t FormatPerfLogLine(const PerfLogLine& line, char* buffer, size_t size)
{
    if (size == 0)
        return 0;
    // Example: 300 frames over 5.0 s print 60.0 fps; an elapsed time of 0 is divided as 0.001 s,
    // so it never divides by zero.
    const double fps = line.frames / std::max(line.elapsedSeconds, 0.001);
    const double gpuAverage = line.gpuSamples > 0 ? line.gpuTotalMs / line.gpuSamples : -1.0;
    const double cpuAverage = line.cpuTotalMs / std::max(line.frames, 1);
    const int written = std::snprintf(
        buffer, size,
        "%s  %-16.*s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
        line.timeStamp, int(line.pluginName.size()), line.pluginName.data(), line.width, line.height,
        double(line.scale) * 100.0, fps, gpuAverage, line.gpuMaxMs, cpuAverage, line.cpuMaxMs);
    if (written < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // When the text was cut to fit, snprintf reports the full length; the result is capped at the
    // bytes actually stored before the terminator.
    return std::min(size_t(written), size - 1);
}

std::string_view FixedWidthName(const char* field, size_t width)
{
    // The view ends at the first NUL, or at `width` when there is none.
    return {field, size_t(std::find(field, field + width, '\0') - field)};
}

PerfLog::PerfLog() : PerfLog(PerfLogSystem::Process()) {}

PerfLog::PerfLog(PerfLogSystem& system_) : system(&system_) {}

void PerfLog::FrameBegin()
{
    const double now = system->MonotonicSeconds();
    // The switch is probed at most every kPerfSwitchCheckSeconds; between probes a disabled log
    // returns before touching GL.
    if (now >= nextCheck) {
        if (!CheckSwitch(now))
            return;
    } else if (!enabled) {
        return;
    }
    frameStart = now;

    if (!queriesCreated) {
        // The queries are made lazily, on the first enabled frame, because this is where a GL
        // context is known to be current.
        glGenQueries(2 * kSlots, queries);
        queriesCreated = true;
        std::fill(std::begin(pending), std::end(pending), false);
        currentSlot = 0;
    }
    // Finished slots are read first, so the current slot may have been freed in time for this
    // frame's begin stamp.
    CollectGpuSamples();
    if (!pending[currentSlot])
        glQueryCounter(BeginQuery(currentSlot), GL_TIMESTAMP);
}

void PerfLog::FrameEnd(int width, int height, float scale)
{
    if (!enabled)
        return;
    const double now = system->MonotonicSeconds();
    // Pending here means FrameBegin found the ring full and stamped nothing either.
    if (queriesCreated && !pending[currentSlot]) {
        glQueryCounter(EndQuery(currentSlot), GL_TIMESTAMP);
        pending[currentSlot] = true;
        currentSlot = (currentSlot + 1) % kSlots;
    }
    // If FrameBegin returned early on this frame, frameStart is left over from an earlier frame,
    // so it only counts while enabled.
    const double cpuMs = (now - frameStart) * 1000.0;
    cpuTotalMs += cpuMs;
    cpuMaxMs = std::max(cpuMaxMs, cpuMs);
    ++frameCount;

    if (now < nextWrite)
        return;
    WriteLine(now, width, height, scale);
    // Written or not: a lost line must not make the next one cover two intervals.
    RestartInterval(now);
}

void PerfLog::ReleaseQueries()
{
    if (!queriesCreated)
        return;
    glDeleteQueries(2 * kSlots, queries);
    std::fill(std::begin(queries), std::end(queries), 0u);
    std::fill(std::begin(pending), std::end(pending), false);
    queriesCreated = false;
}

bool PerfLog::CheckSwitch(double now)
{
    // The next probe is scheduled before anything else, so an off log also waits the full period
    // before probing again.
    nextCheck = now + fx::kPerfSwitchCheckSeconds;
    const bool switchSet = system->LogSwitchSet();
    logFolder.clear();
    const std::vector<std::string>& candidates = system->BrandFolders();
    bool marked = false;
    // The first candidate that holds the marker wins; later candidates are not probed.
    for (const std::string& candidate : candidates) {
        scratchPath.assign(candidate).append(fx::kPerfMarkerName);
        if (system->PathExists(scratchPath)) {
            logFolder.assign(candidate);
            marked = true;
            break;
        }
    }
    if (!marked && !switchSet) {
        enabled = false;
        return false;
    }
    if (logFolder.empty() && !candidates.empty())
        logFolder.assign(candidates.front());
    // The interval restarts only on the switch from off to on, so the periodic probe does not cut
    // a running interval short.
    if (!enabled)
        RestartInterval(now);
    enabled = true;
    return true;
}

void PerfLog::RestartInterval(double now)
{
    frameCount = 0;
    gpuSampleCount = 0;
    nextWrite = now + fx::kPerfLineSeconds;
    intervalStart = now;
    cpuTotalMs = cpuMaxMs = gpuTotalMs = gpuMaxMs = 0.0;
}

void PerfLog::CollectGpuSamples()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!pending[slot])
            continue;
        // Both stamps are asked, not only the later one, so that reading them can never
        // block, whatever order a driver completes them in.
        GLint available = 0;
        glGetQueryObjectiv(EndQuery(slot), GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
            continue;
        glGetQueryObjectiv(BeginQuery(slot), GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
            continue;
        GLuint64 begin = 0, end = 0;
        glGetQueryObjectui64v(BeginQuery(slot), GL_QUERY_RESULT, &begin);
        glGetQueryObjectui64v(EndQuery(slot), GL_QUERY_RESULT, &end);
        pending[slot] = false;
        if (begin >= end)
            continue; // a counter that wrapped or stood still says nothing
        // GL timestamps are in nanoseconds: a difference of 1,840,000 gives 1.84 ms.
        const double gpuMs = double(end - begin) / 1e6;
        gpuTotalMs += gpuMs;
        gpuMaxMs = std::max(gpuMaxMs, gpuMs);
        ++gpuSampleCount;
    }
}

void PerfLog::WriteLine(double now, int width, int height, float scale)
{
    // Without any brand folder there is nowhere of the user's to write to; the host's
    // working directory is not a place for this file.
    if (logFolder.empty())
        return;
    fx::PerfLogLine line;
    char stamp[32] = {};
    system->FormatLocalTime(stamp);
    // The last byte is forced to a terminator, so a stamp that fills all 32 bytes is still a valid
    // string.
    stamp[sizeof stamp - 1] = '\0';
    line.timeStamp = stamp;
    line.pluginName = system->PluginName();
    line.width = width;
    line.height = height;
    line.scale = scale;
    line.frames = frameCount;
    line.elapsedSeconds = now - intervalStart;
    line.gpuSamples = gpuSampleCount;
    line.gpuTotalMs = gpuTotalMs;
    line.gpuMaxMs = gpuMaxMs;
    line.cpuTotalMs = cpuTotalMs;
    line.cpuMaxMs = cpuMaxMs;
    char text[512];
    const size_t length = fx::FormatPerfLogLine(line, text, sizeof text);
    scratchPath.assign(logFolder).append(fx::kPerfLogFileName);
    system->AppendToFile(scratchPath, std::string_view(text, length));
}

} // namespace fx
