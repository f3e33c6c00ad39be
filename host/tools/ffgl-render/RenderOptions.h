// The command line of the render verb, checked but not yet applied to a plug-in.
#pragma once

#include "Background.h"
#include "CommandLine.h"
#include "OutputTarget.h"
#include "ParameterSetting.h"

#include "ffglhost/Expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglrender {

// The size of the built-in performer's pictures unless --size says otherwise.
constexpr FrameSize kPerformerSize = {640, 360};
// Clips from a picture or the performer, which have no length of their own.
constexpr uint32_t kDefaultFrames = 48;
// More frames than anyone renders headless; a typo does not run for a week. A stream
// without --frames or --duration runs until it ends, or this.
constexpr uint32_t kMaximumFrames = 1000000;

struct RenderOptions {
    std::string plugin;
    std::string input; // empty: the built-in performer
    OutputTarget output{"ffgl-render-out", nullptr};
    std::optional<FrameSize> size; // default: the input's size
    std::optional<uint32_t> frames;
    std::optional<double> durationSeconds;
    double startSeconds = 0.0;             // where in a video input reading starts
    bool loop = false;                     // a video or a folder starts again at its end
    std::optional<double> framesPerSecond; // empty: a video input's own rate, else the default
    double beatsPerMinute = 120.0;
    std::optional<Background> background;
    std::string contactSheet; // empty: DIR/contact_sheet.png for a folder, none for a video
    bool noContactSheet = false;
    // The kit's `time` follows the host's clock (SET_TIME) rather than the system clock.
    bool hostTime = true;
    // Waits for the GPU after each frame to tell how much of the run the plug-in took.
    bool timing = false;
    // Print the plug-in's log lines on stderr as they arrive, in place of the progress bar.
    bool forwardLog = false;
    bool quiet = false; // no progress bar
    std::vector<ParameterAssignment> assignments;

    // --frames, else --duration at the run's rate, else the input's own length, else
    // kMaximumFrames for a stream (it ends the run itself), else kDefaultFrames.
    uint32_t FrameCount(std::optional<uint32_t> inputFrames, double runFramesPerSecond, bool stream) const;
};

// Options may come before or after the plug-in. Failure is one line for a usage error.
ffglhost::Expected<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments);

} // namespace ffglrender
