// The command line of the render verb, checked but not yet applied to a plug-in.
#pragma once

#include "ffglhost/Expected.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglrender {

struct RenderOptions {
    std::string plugin;
    std::string outputFolder = "ffgl-render-out";
    uint32_t width = 640;
    uint32_t height = 360;
    uint32_t frames = 48;
    double framesPerSecond = 24.0;
    // Print the plug-in's log lines on stderr as they arrive, in place of the progress line.
    bool forwardLog = false;
    // "NAME=VALUE" as given, split at the first '=', in command-line order.
    struct Assignment {
        std::string name;
        std::string value;
    };
    std::vector<Assignment> assignments;
};

// Options may come before or after the plug-in, as "--size 64x36" or "--size=64x36";
// --log takes no value.
// Failure is one line for a usage error.
ffglhost::Expected<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments);

} // namespace ffglrender
