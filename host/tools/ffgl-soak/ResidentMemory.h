// The process's resident set size, for watching memory over a long run.
#pragma once

#include <cstdint>

namespace ffglsoak {

// Bytes resident now; 0 where the system does not say.
uint64_t ResidentBytes();

} // namespace ffglsoak
