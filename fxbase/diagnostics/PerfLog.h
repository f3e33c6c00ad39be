// The per-instance performance log. Switched on by the environment variable FX_PERF or by
// a "perf_on" file or folder in one of the brand folders (looked for at most every 3 s);
// while on, every 5 s one line is appended to "perf.log" in the folder with the marker
// (the first brand folder when only FX_PERF is set):
//   2026-03-04 21:15:02  Vor Glimbo         1920x1080  scale 100%   59.9 fps  gpu   1.84 ms (max   2.90)  cpu  0.41 ms
//   (max  1.02)
//
// GPU frame times come from a ring of four timestamp pairs whose results are read only
// once available, so the log never waits for the GPU; a result arrives up to three frames
// late, and a frame that finds all four still pending goes unmeasured.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fx {

// What the log takes from the world. The real one serves every instance; tests derive
// from it to step the clock, fix the time stamp and lay out folders of their own.
class PerfLogSystem {
public:
    virtual ~PerfLogSystem() = default;

    // Seconds of a monotonic clock.
    virtual double MonotonicSeconds();
    // "%Y-%m-%d %H:%M:%S" of the local time.
    virtual void FormatLocalTime(char (&stamp)[32]);
    // True when FX_PERF exists.
    virtual bool LogSwitchSet();
    // Candidate folders in order, each ending in a separator.
    virtual const std::vector<std::string>& BrandFolders();
    virtual bool PathExists(const std::string& path);
    // Opens, appends and closes; false when the file cannot be opened.
    virtual bool AppendToFile(const std::string& path, std::string_view text);
    // The plug-in's name from the registration record; empty without one.
    virtual std::string_view PluginName();

    static PerfLogSystem& Process();
};

inline constexpr double kPerfSwitchCheckSeconds = 3.0;
inline constexpr double kPerfLineSeconds = 5.0;
inline constexpr const char* kPerfMarkerName = "perf_on";
inline constexpr const char* kPerfLogFileName = "perf.log";

// The values of one log line.
struct PerfLogLine {
    const char* timeStamp = "";
    std::string_view pluginName;
    int width = 0;
    int height = 0;
    float scale = 1.0f;
    int frames = 0;
    double elapsedSeconds = 0.0; // below 1 ms counts as 1 ms
    int gpuSamples = 0;          // none: the average prints as -1
    double gpuTotalMs = 0.0;
    double gpuMaxMs = 0.0;
    double cpuTotalMs = 0.0;
    double cpuMaxMs = 0.0;
};

// Writes the line, ending in '\n', into `buffer` (cut to fit) and returns its length.
size_t FormatPerfLogLine(const PerfLogLine& line, char* buffer, size_t size);

// The text of a fixed-width name field, which is not terminated when it is full.
std::string_view FixedWidthName(const char* field, size_t width);

class PerfLog {
public:
    PerfLog();
    explicit PerfLog(PerfLogSystem& system);
    // No GL call here: Clean releases the queries while the context is current.
    ~PerfLog() = default;
    PerfLog(const PerfLog&) = delete;
    PerfLog& operator=(const PerfLog&) = delete;

    // At the start of Render: the switch check when due, then the frame's begin stamp.
    void FrameBegin();
    // At the end of Render, with the host viewport's size and the frame's render scale:
    // the end stamp, the CPU time and, when due, the line.
    void FrameEnd(int width, int height, float scale);
    // From Clean: deletes the GL queries; the next frame makes new ones.
    void ReleaseQueries();

    bool Enabled() const { return enabled; }

private:
    static constexpr int kSlots = 4;

    // Evaluates the switch; false when the log is off.
    bool CheckSwitch(double now);
    void RestartInterval(double now);
    void CollectGpuSamples();
    void WriteLine(double now, int width, int height, float scale);
    unsigned BeginQuery(int slot) const { return queries[2 * slot]; }
    unsigned EndQuery(int slot) const { return queries[2 * slot + 1]; }

    PerfLogSystem* system;
    bool enabled = false;
    bool queriesCreated = false;
    unsigned queries[2 * kSlots] = {}; // begin, end of each slot
    bool pending[kSlots] = {};
    int currentSlot = 0;
    double nextCheck = 0.0; // 0: the first frame checks
    double nextWrite = 0.0;
    double intervalStart = 0.0;
    double frameStart = 0.0;
    double cpuTotalMs = 0.0;
    double cpuMaxMs = 0.0;
    double gpuTotalMs = 0.0;
    double gpuMaxMs = 0.0;
    int frameCount = 0;
    int gpuSampleCount = 0;
    std::string logFolder;
    // Reused for every probe and write, so that a check allocates nothing once warm.
    std::string scratchPath;
};

} // namespace fx
