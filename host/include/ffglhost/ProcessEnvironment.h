// This process's environment variables, which plug-ins loaded later read (for example the
// kit's FFGL_TIME_FROM_HOST), and the machine's memory. One implementation file per
// platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ffglhost {

// Sets or replaces the variable; false when the system refused.
bool SetEnvironmentValue(const std::string& name, const std::string& value);
// Removes the variable, for switches that act on being set at all, whatever the value;
// false when the system refused.
bool RemoveEnvironmentValue(const std::string& name);

// The machine's physical memory in bytes, when the system tells.
std::optional<uint64_t> PhysicalMemoryBytes();

} // namespace ffglhost
