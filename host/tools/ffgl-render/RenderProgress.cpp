/*
 * Builds the progress text for a render: bar, counts, rate, elapsed time and time left.
 * RenderProgress shows it on a ProgressLine at most about four times a second, and the final count
 * is always drawn.
 */
#include "RenderProgress.h"

#include <algorithm>
#include <utility>

namespace ffglrender {
namespace {

constexpr int kBarWidth = 20;
// Often enough to look alive, rarely enough not to flood a log file.
constexpr double kRedrawSeconds = 0.25;

std::string Seconds(double seconds)
{
    char text[32];
    if (seconds < 60.0)
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    else
        std::snprintf(text, sizeof text, "%d min %02d s", int(seconds / 60.0), int(seconds) % 60);
    return text;
}

std::string FramesPerSecondText(double framesPerSecond)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f frames/s", framesPerSecond);
    return text;
}

} // namespace

std::string ProgressText(uint32_t done, uint32_t total, double elapsedSeconds)
{
    if (total == 0) // until the input ends: no bar, no time left
        return std::to_string(done) + " frames" +
               (done > 0 && elapsedSeconds > 0.0
                    ? "  " + FramesPerSecondText(done / elapsedSeconds) + "  " + Seconds(elapsedSeconds)
                    : "");
    // 7 of 48 frames fills 7*20/48 = 2 of 20 cells; widening to 64 bits keeps done*20 from
    // overflowing for large counts.
    const int filled = total == 0 || done >= total ? kBarWidth : static_cast<int>(uint64_t(done) * kBarWidth / total);
    std::string text = "[" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.') + "]  " +
                       std::to_string(done) + "/" + std::to_string(total) + " frames";
    if (done == 0 || elapsedSeconds <= 0.0)
        return text;
    const double rate = done / elapsedSeconds;
    text += "  " + FramesPerSecondText(rate) + "  " + Seconds(elapsedSeconds);
    if (done < total)
        text += ", " + Seconds((total - done) / rate) + " left";
    return text;
}

RenderProgress::RenderProgress(ProgressLine* line, uint32_t total, std::string label)
    : m_line(line), m_total(total), m_label(std::move(label))
{
}

void RenderProgress::FrameDone(uint32_t done)
{
    // A null line turns progress display off entirely.
    if (m_line == nullptr)
        return;
    const Clock::time_point now = Clock::now();
    // Skips a redraw within kRedrawSeconds of the last one, but never for the first frame shown or
    // once done has reached m_total, which is always so when m_total is 0.
    if (m_anyShown && done < m_total && std::chrono::duration<double>(now - m_shown).count() < kRedrawSeconds)
        return;
    const std::string bar = ProgressText(done, m_total, ElapsedSeconds());
    m_line->Show(m_label.empty() ? bar : m_label + "  " + bar);
    m_shown = now;
    m_anyShown = true;
}

void RenderProgress::Finish()
{
    if (m_line != nullptr)
        m_line->Finish();
}

double RenderProgress::ElapsedSeconds() const
{
    return std::chrono::duration<double>(Clock::now() - m_start).count();
}

} // namespace ffglrender
