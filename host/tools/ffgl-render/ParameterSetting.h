// A --set NAME=VALUE resolved against a plug-in's parameter table: which parameter, and
// the float the host sends for it.
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/PluginLibrary.h"

#include <cstdint>
#include <string>

namespace ffglrender {

struct ParameterSetting {
    uint32_t index = 0;
    std::string name; // the parameter's own name, whatever the user typed
    float value = 0.0f;
    // Empty unless the value given was changed to fit (clamped to the range, moved to the
    // nearest option), and then one line saying so.
    std::string warning;
};

// NAME is a parameter's name or display name. VALUE is a number for range-like
// parameters (clamped to the range); for options a label (exact, else ignoring case) or a
// number (moved to the nearest option's value). Failure is one line that lists the valid
// names or labels.
ffglhost::Expected<ParameterSetting> ResolveParameterSetting(const ffglhost::PluginLibrary& library,
                                                             const std::string& name, const std::string& value);

} // namespace ffglrender
