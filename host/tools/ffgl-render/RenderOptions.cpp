/*
 * Parses the render verb's arguments into RenderOptions. kOptions tells ParseVerbLine which
 * options exist and which of them take a value, and ParseVerbLine hands each item to Apply, which
 * checks the value and stores it. Once every item has been applied, ParseRenderOptions rejects
 * combinations that conflict. FrameCount later picks the run's length from these options and from
 * what the input reports.
 */
#include "RenderOptions.h"

#include "HostClock.h"

#include <algorithm>
#include <cmath>

namespace ffglrender {
namespace {

using ffglhost::Expected;

// The flag after each name says whether the option takes a value; options with false are switches.
const std::vector<OptionSpec> kOptions = {
    {"--input", true},
    {"--out", true},
    {"--size", true},
    {"--frames", true},
    {"--duration", true},
    {"--fps", true},
    {"--start", true},
    {"--loop", false},
    {"--bpm", true},
    {"--set", true},
    {"--background", true},
    {"--contact-sheet", true},
    {"--no-contact-sheet", false},
    {"--system-time", false},
    {"--timing", false},
    {"--log", false},
    {"--quiet", false},
};

// Applies one option; empty on success, else the usage error.
std::string Apply(const CommandLineItem& item, RenderOptions& options)
{
    const std::string& option = item.option;
    const std::string& value = item.value;
    if (option == "--input") {
        if (value.empty())
            return "--input needs a picture, a folder or a video";
        options.input = value;
    } else if (option == "--out") {
        auto target = ParseOutputTarget(value);
        if (!target)
            return target.Error();
        options.output = *target;
    } else if (option == "--size") {
        const auto size = ParseSize(value);
        if (!size)
            return "--size needs WIDTHxHEIGHT, each 1.." + std::to_string(kMaximumSide) + ", not " + Quoted(value);
        options.size = size;
    } else if (option == "--frames") {
        const auto frames = ParseCount(value, kMaximumFrames);
        if (!frames)
            return "--frames needs a whole number 1.." + std::to_string(kMaximumFrames) + ", not " + Quoted(value);
        options.frames = frames;
    } else if (option == "--duration") {
        const auto seconds = ParsePositiveNumber(value);
        if (!seconds)
            return "--duration needs seconds above 0, not " + Quoted(value);
        options.durationSeconds = seconds;
    } else if (option == "--start") {
        // The literal "0" is accepted on its own because the other values here must be above 0, as
        // the --duration message says.
        const auto seconds = value == "0" ? std::optional<double>(0.0) : ParsePositiveNumber(value);
        if (!seconds)
            return "--start needs seconds from the video's start, not " + Quoted(value);
        options.startSeconds = *seconds;
    } else if (option == "--loop") {
        options.loop = true;
    } else if (option == "--fps") {
        const auto fps = ParsePositiveNumber(value);
        // A rate above kMaximumFramesPerSecond fails with the same message as one that does not
        // parse.
        if (!fps || *fps > kMaximumFramesPerSecond)
            return "--fps needs a number above 0 and at most 1000, not " + Quoted(value);
        options.framesPerSecond = *fps;
    } else if (option == "--bpm") {
        const auto bpm = ParsePositiveNumber(value);
        if (!bpm || *bpm > kMaximumBeatsPerMinute)
            return "--bpm needs a number above 0 and at most 1000, not " + Quoted(value);
        options.beatsPerMinute = *bpm;
    } else if (option == "--set") {
        auto assignment = ParseAssignment(value);
        if (!assignment)
            return assignment.Error();
        // Each --set adds an assignment, and repeats keep their command-line order.
        options.assignments.push_back(*assignment);
    } else if (option == "--background") {
        auto background = ParseBackground(value);
        if (!background)
            return background.Error();
        options.background = *background;
    } else if (option == "--contact-sheet") {
        if (value.empty())
            return "--contact-sheet needs a file name";
        options.contactSheet = value;
    } else if (option == "--no-contact-sheet") {
        options.noContactSheet = true;
    } else if (option == "--system-time") {
        // This switch only turns the host clock off; hostTime starts out true.
        options.hostTime = false;
    } else if (option == "--timing") {
        options.timing = true;
    } else if (option == "--log") {
        options.forwardLog = true;
    } else if (option == "--quiet") {
        // Any other option name leaves the options unchanged and counts as success.
        options.quiet = true;
    }
    return {};
}

} // namespace

uint32_t RenderOptions::FrameCount(std::optional<uint32_t> inputFrames, double runFramesPerSecond, bool stream) const
{
    // --frames wins over every other source of length.
    if (frames)
        return *frames;
    if (durationSeconds) {
        // 2.5 s at 30 frames/s rounds to 75 frames; 0.01 s at 24 frames/s rounds to 0 and is
        // raised to 1.
        const double count = std::round(*durationSeconds * runFramesPerSecond);
        return static_cast<uint32_t>(std::clamp(count, 1.0, double(kMaximumFrames)));
    }
    // An input of known length sets the count; otherwise a stream runs up to kMaximumFrames and
    // any other input gets kDefaultFrames.
    return inputFrames.value_or(stream ? kMaximumFrames : kDefaultFrames);
}

Expected<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments)
{
    using Result = Expected<RenderOptions>;
    auto parsed = ParseVerbLine<RenderOptions>("render", arguments, kOptions, Apply);
    if (!parsed)
        return parsed;
    RenderOptions options = parsed.Take();
    // Checked after all items, so the conflict is found whatever order the options came in.
    if (options.frames && options.durationSeconds)
        return Result::Failure("--frames and --duration both give the length; use one");
    // An empty contactSheet means no name was given, so only a given name conflicts.
    if (options.noContactSheet && !options.contactSheet.empty())
        return Result::Failure("--contact-sheet and --no-contact-sheet contradict each other");
    return Result::Success(std::move(options));
}

} // namespace ffglrender
