/*
 * Computes where a steady tempo, counted from time zero, is within its bar.
 */
#include "HostClock.h"

#include <cmath>

namespace ffglrender {

float BarPhase(double seconds, double beatsPerMinute)
{
    // At 120 beats per minute, 3 seconds is 1.5 bars, so the phase is 0.5.
    const double bars = seconds * beatsPerMinute / 60.0 / kBeatsPerBar;
    return static_cast<float>(bars - std::floor(bars));
}

} // namespace ffglrender
