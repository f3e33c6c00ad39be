// The progress bar of a render on one status line: frames done, frames per second and
// the time left, redrawn a few times a second at most.
#pragma once

#include "ProgressLine.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace ffglrender {

// "[#######.............]  12/48 frames  3.1 frames/s  3.9 s, 11.6 s left"
std::string ProgressText(uint32_t done, uint32_t total, double elapsedSeconds);

class RenderProgress {
public:
    // A null line shows nothing. A label goes before the bar.
    RenderProgress(ProgressLine* line, uint32_t total, std::string label = {});

    void FrameDone(uint32_t done);
    // For work whose length becomes known on the way.
    void SetTotal(uint32_t total) { m_total = total; }
    // Ends the status line.
    void Finish();
    double ElapsedSeconds() const;

private:
    using Clock = std::chrono::steady_clock;
    ProgressLine* m_line;
    uint32_t m_total;
    std::string m_label;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_shown;
    bool m_anyShown = false;
};

} // namespace ffglrender
