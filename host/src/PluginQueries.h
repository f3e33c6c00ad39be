// The read-only queries a host makes of a plug-in: identity, capabilities, parameters.
// Each takes the plug-in's entry point; instance may be null (the queries a host makes
// before instantiating).
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/PluginDescription.h"

#include "ffgl/FFGL.h"

#include <string>
#include <vector>

namespace ffglhost {

Expected<PluginIdentity> ReadIdentity(FF_Main_FuncPtr plugMain);
PluginCapabilities ReadCapabilities(FF_Main_FuncPtr plugMain);
std::vector<ParameterInfo> ReadParameterTable(FF_Main_FuncPtr plugMain);
// The display name through GET_PARAM_DISPLAY_NAME; empty when refused.
std::string ReadDisplayName(FF_Main_FuncPtr plugMain, uint32_t index, void* instance);

} // namespace ffglhost
