/*
 * Reports memory use for the soak. At compile time it picks the sanitizer's count of allocated
 * heap bytes, the resident page count from /proc/self/statm times the page size on Linux, or 0
 * elsewhere. ResidentBytesAfterTrim first asks glibc to return free heap to the system, then takes
 * the same reading.
 */
#include "ResidentMemory.h"

#include <cstdio>

#if defined(__linux__)
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// GCC marks AddressSanitizer with this macro and Clang reports it through __has_feature; either
// sets the one flag tested below.
#define FFGLSOAK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FFGLSOAK_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(FFGLSOAK_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#endif

namespace ffglsoak {

uint64_t ResidentBytes()
{
#if defined(FFGLSOAK_ADDRESS_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__linux__)
    // statm: total pages, resident pages, ...
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return 0;
    unsigned long long total = 0;
    unsigned long long resident = 0;
    // Only the first two fields are read; a short or unreadable file gives 0 rather than a partial
    // figure.
    const int read = std::fscanf(file, "%llu %llu", &total, &resident);
    std::fclose(file);
    if (read != 2)
        return 0;
    // 5000 resident pages of 4096 bytes give 20480000 bytes.
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
#else
    return 0;
#endif
}

uint64_t ResidentBytesAfterTrim()
{
#if defined(__GLIBC__)
    // The argument 0 asks glibc to keep no extra free space at the top of the heap.
    malloc_trim(0);
#endif
    return ResidentBytes();
}

} // namespace ffglsoak
