// The host's clock and tempo as the verbs that run plug-ins send them: limits on the
// command line and the bar phase of a steady tempo.
#pragma once

namespace ffglrender {

inline constexpr double kMaximumFramesPerSecond = 1000.0;
inline constexpr double kMaximumBeatsPerMinute = 1000.0;
inline constexpr double kBeatsPerBar = 4.0;

// Where in its bar the host's clock is, 0..1, for a steady tempo from time 0.
float BarPhase(double seconds, double beatsPerMinute);

} // namespace ffglrender
