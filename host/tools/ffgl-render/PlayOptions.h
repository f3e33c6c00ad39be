// The command line of the play verb, checked but not yet applied to a plug-in.
#pragma once

#include "CommandLine.h"
#include "FrameSource.h"
#include "ParameterSetting.h"

#include "ffglhost/Expected.h"

#include <optional>
#include <string>
#include <vector>

namespace ffglrender {

struct PlayOptions {
    std::string plugin;
    std::string input;             // empty: the built-in performer; a file, a folder, a camera device or "-"
    std::optional<FrameSize> size; // default: the input's size
    // How clips are sampled, the performer moves and fixed steps go; empty: as render
    // decides without --fps (HostFramesPerSecond).
    std::optional<double> framesPerSecond;
    double beatsPerMinute = 120.0;
    // Host time is frame / framesPerSecond instead of the wall clock, one frame per window
    // refresh: the frames render makes at the same rate.
    bool fixedSteps = false;
    // Commands for the window, one a line (PlayCommands.h), from a file or "-" for
    // standard input, read as they arrive.
    std::string commands;
    std::string shots = "."; // the folder the save key writes PNG files into
    bool paused = false;     // open with the plug-in's clock stopped
    bool hostTime = true;    // the kit's `time` follows the host's clock, as in render
    std::vector<ParameterAssignment> assignments;
};

// Options may come before or after the plug-in. Failure is one line for a usage error.
ffglhost::Expected<PlayOptions> ParsePlayOptions(const std::vector<std::string>& arguments);

} // namespace ffglrender
