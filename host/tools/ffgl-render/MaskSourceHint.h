// A common surprise: an effect that finds its performer by the input's alpha, given an
// input without transparency, takes the whole frame for the performer. Plug-ins of this
// family name that choice Mask_Source; the host sees it only as an option parameter.
#pragma once

#include "ParameterSetting.h"

#include "ffglhost/PluginDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglrender {

constexpr const char* kMaskSourceName = "Mask_Source";
// Input frames that must all be opaque before the tool warns.
constexpr uint32_t kOpaqueFramesBeforeWarning = 3;

// The warning to give if the input turns out opaque: when the plug-in has Mask_Source and
// it selects (as set at the first frame, else by default) an option whose label speaks of
// alpha. It suggests the other options by label. Empty when there is nothing to warn of.
std::string AlphaMaskWarning(const std::vector<ffglhost::ParameterInfo>& parameters,
                             const std::vector<ParameterSetting>& settings);

// Every pixel of the RGBA picture is opaque.
bool IsOpaque(const std::vector<uint8_t>& rgba);

} // namespace ffglrender
