// ffgl-soak's command line.
#pragma once

#include "ffglhost/Expected.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglsoak {

struct SoakOptions {
    std::string pluginPath;
    uint64_t frames = 10000;
    uint64_t seed = 0;
    bool seedGiven = false;
    uint32_t instances = 3;    // most alive at once
    uint32_t minimumSize = 16; // viewport and input sides, pixels
    uint32_t maximumSize = 96;
    double memorySlackMiB = 32.0;
    bool quiet = false; // no progress lines
    bool trace = false; // every call on stderr, for replays
    bool help = false;
};

extern const char* const kUsage;

// arguments without the program name.
ffglhost::Expected<SoakOptions> ParseSoakOptions(const std::vector<std::string>& arguments);

// The options that shape a run, as command-line text, for replaying it: everything but
// the frame count and the plug-in.
std::string ReplayArguments(const SoakOptions& options);

} // namespace ffglsoak
