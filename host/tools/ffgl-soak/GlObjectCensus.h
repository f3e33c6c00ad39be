// Counts the GL objects alive on the current context by asking glIs* about every name up
// to a limit. Drivers hand out names either counting up or reusing the lowest free one;
// either way the names in use stay below twice the newest name handed out, so the limit
// follows a fresh name taken (and given back) at every count, and the highest name found.
#pragma once

#include <cstdint>
#include <string>

namespace ffglsoak {

struct CensusCount {
    uint64_t total = 0;
    // "programs 3, shaders 0, textures 12, ...": only the kinds with any, for messages.
    std::string breakdown;
};

class GlObjectCensus {
public:
    // Needs a current context.
    CensusCount Count();

private:
    static constexpr int kKinds = 10;
    uint32_t m_limit[kKinds] = {};
};

} // namespace ffglsoak
