// What every verb that runs a plug-in does before its first frame: the kit's clock switch,
// an instance with the plug-in's own words when it fails, and --set resolved.
#pragma once

#include "ParameterSetting.h"

#include "ffglhost/Expected.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"

#include <string>
#include <vector>

namespace ffglrender {

// What the tool tells plug-ins it is, and --version.
constexpr const char* kHostName = "ffgl-render";
constexpr const char* kHostVersion = "1.0";

// Tells plug-ins made with the kit, before they are loaded, to take `time` from the host's
// clock (SET_TIME) rather than the system clock: frames then depend on the command alone.
void ChooseKitClock(bool hostTime);

// INSTANTIATE_GL with the host's information sent. The failure names the plug-in and holds
// everything it logged meanwhile (a shader's compile log), one line each after the first.
ffglhost::Expected<ffglhost::PluginInstance> StartInstance(ffglhost::PluginLibrary& library, uint32_t width,
                                                           uint32_t height);

// Resolves every --set. Before there is an instance (early), a name the library does not
// know is left for later if some display name is still missing: some plug-ins tell
// display names only to an instance.
ffglhost::Expected<std::vector<ParameterSetting>> ResolveSettings(const ffglhost::PluginLibrary& library,
                                                                  const std::vector<ParameterAssignment>& assignments,
                                                                  bool early);

// The message with the plug-in's last log line, if it logged any.
std::string WithLastLogLine(std::string message, const ffglhost::PluginLibrary& library);

} // namespace ffglrender
