// The process's resident set size, for watching memory over a long run. Built with
// AddressSanitizer it is the heap the program holds allocated instead: the sanitizer keeps
// freed memory in quarantine, so the resident size climbs by itself for hundreds of MiB.
#pragma once

#include <cstdint>

namespace ffglsoak {

// Bytes resident now; 0 where the system does not say.
uint64_t ResidentBytes();
// The same once the allocator has handed back to the system what it holds free: without
// that, a reading taken with no instance alive shows the high-water mark of the heap, not
// what is still in use.
uint64_t ResidentBytesAfterTrim();

} // namespace ffglsoak
