/*
 * POSIX environment and memory queries: setenv overwrites an existing value, unsetenv removes a
 * name, and physical memory is the page count times the page size.
 */
#include "ffglhost/ProcessEnvironment.h"

#include <unistd.h>

#include <cstdlib>

namespace ffglhost {

bool SetEnvironmentValue(const std::string& name, const std::string& value)
{
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool RemoveEnvironmentValue(const std::string& name)
{
    return unsetenv(name.c_str()) == 0;
}

std::optional<uint64_t> PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when a value is unknown, so no product is formed from it.
    if (pages <= 0 || pageSize <= 0)
        return std::nullopt;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

} // namespace ffglhost
