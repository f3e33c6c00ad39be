/*
 * Parses the per-stage GPU timing lines and turns them into per-frame averages after a warm-up.
 * ParseStageLine accepts only the prefix, then every stage name in order, each followed by a
 * finite value starting with a digit. StageReports::Add weights each counted line's averages by
 * the frames since the previous line.
 */
#include "StageTimes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ffglrender {
namespace {

const char* const kLineStart = "passes ms:";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<StageTimes> ParseStageLine(const std::string& line)
{
    // A match at position 0 means the line starts with the prefix.
    if (line.rfind(kLineStart, 0) != 0)
        return std::nullopt;
    StageTimes times{};
    const char* at = line.c_str() + std::strlen(kLineStart);
    for (size_t stage = 0; stage < kStageCount; ++stage) {
        // At least one blank before each name.
        if (!IsBlank(*at))
            return std::nullopt;
        while (IsBlank(*at))
            ++at;
        const size_t nameLength = std::strlen(kStageNames[stage]);
        // The blank after the name keeps a longer word such as "mainx" from matching "main".
        if (std::strncmp(at, kStageNames[stage], nameLength) != 0 || !IsBlank(at[nameLength]))
            return std::nullopt;
        at += nameLength;
        while (IsBlank(*at))
            ++at;
        // strtod would also take a sign, "inf" or "nan": a digit must start the value.
        if (*at < '0' || *at > '9')
            return std::nullopt;
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        // The number must end the line or be followed by a blank, so "1.3ms" is refused.
        if (end == at || !std::isfinite(value) || (*end != '\0' && !IsBlank(*end)))
            return std::nullopt;
        times[stage] = value;
        at = end;
    }
    while (IsBlank(*at))
        ++at;
    if (*at != '\0')
        return std::nullopt;
    return times;
}

void StageReports::Add(uint32_t frame, const StageTimes& times)
{
    // With a warm-up of 30 and lines at frames 29 and 59: 29 + 1 >= 30, so the line at 59 adds its
    // times × 30 frames.
    if (m_lastLineFrame && *m_lastLineFrame < frame && *m_lastLineFrame + 1 >= m_warmup) {
        const uint32_t frames = frame - *m_lastLineFrame;
        for (size_t stage = 0; stage < kStageCount; ++stage)
            m_sums[stage] += times[stage] * frames;
        m_measuredFrames += frames;
    }
    m_lastLineFrame = frame;
}

StageTimes StageReports::Average() const
{
    StageTimes average{};
    if (m_measuredFrames == 0)
        return average;
    for (size_t stage = 0; stage < kStageCount; ++stage)
        average[stage] = m_sums[stage] / m_measuredFrames;
    return average;
}

} // namespace ffglrender
