// The GPU milliseconds per stage that plug-ins made on the framework print on standard
// error when FX_PASS_TIMES is set as they load: after every 30th frame one line with each
// stage's average over the frames since the line before,
//   passes ms: stab 0.120 fields 0.480 hist 0.000 pre 0.000 state 0.000 main 1.310 blit 0.000 debris 0.000
// Reading them waits for the GPU after every stage, so the frames that print them are not
// the frames to time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ffglrender {

inline constexpr size_t kStageCount = 8;
inline constexpr std::array<const char*, kStageCount> kStageNames = {"stab",  "fields", "hist", "pre",
                                                                     "state", "main",   "blit", "debris"};
using StageTimes = std::array<double, kStageCount>;

// The times of such a line. Nothing for any other line, nor for one that lacks a stage,
// names them in another order or holds a value that is not a finite number of 0 or more.
std::optional<StageTimes> ParseStageLine(const std::string& line);

// The lines of one run that speak of frames after its warm-up only. A line printed during
// frame F (counted from 0) averages the frames after the previous line's up to F, so it
// counts when the previous line came at the warm-up's last frame or later. The first line
// of a run is only a boundary: which frames it averages is not known (a plug-in counts
// frames from when it was loaded, not from the run's start).
class StageReports {
public:
    explicit StageReports(uint32_t warmupFrames) : m_warmup(warmupFrames) {}

    void Add(uint32_t frame, const StageTimes& times);

    bool AnyLine() const { return m_lastLineFrame.has_value(); }
    std::optional<uint32_t> LastLineFrame() const { return m_lastLineFrame; }
    // Frames after the warm-up that the counted lines average.
    uint32_t MeasuredFrames() const { return m_measuredFrames; }
    // Each stage's milliseconds per frame over those frames; zero without them.
    StageTimes Average() const;

private:
    uint32_t m_warmup;
    std::optional<uint32_t> m_lastLineFrame;
    uint32_t m_measuredFrames = 0;
    StageTimes m_sums{}; // milliseconds x frames
};

} // namespace ffglrender
