// A --set NAME=VALUE or NAME=FROM..TO resolved against a plug-in's parameter table: which
// parameter, and the float the host sends for it at each point of the clip.
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/PluginLibrary.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ffglrender {

// "NAME=VALUE" as given on the command line, split at the first '='.
struct ParameterAssignment {
    std::string name;
    std::string value;
};

// Failure is one line for a usage error.
ffglhost::Expected<ParameterAssignment> ParseAssignment(const std::string& text);

struct ParameterSetting {
    uint32_t index = 0;
    std::string name; // the parameter's own name, whatever the user typed
    float value = 0.0f;
    // A ramp goes from value at the first frame to rampEnd at the last, in a straight line.
    std::optional<float> rampEnd;
    bool wholeNumbers = false; // integer parameters stay whole along a ramp
    // Empty unless a value given was changed to fit (clamped to the range, moved to the
    // nearest option), and then one line saying so.
    std::string warning;

    // The value at this point of the clip, 0 (first frame) to 1 (last frame).
    float ValueAt(double progress) const;
};

// NAME is a parameter's name or display name. VALUE is a number for range-like
// parameters (clamped to the range); for options a label (exact, else ignoring case) or a
// number (moved to the nearest option's value). FROM..TO ramps between two numbers, for
// parameters with a range of numbers. Failure is one line that lists the valid names or
// labels.
ffglhost::Expected<ParameterSetting> ResolveParameterSetting(const ffglhost::PluginLibrary& library,
                                                             const std::string& name, const std::string& value);

} // namespace ffglrender
