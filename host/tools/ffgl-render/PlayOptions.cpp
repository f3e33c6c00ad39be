/*
 * Turns the play verb's arguments into PlayOptions. ParseVerbLine walks the arguments against
 * kOptions and hands each option in turn to Apply, which checks the value, writes it into the
 * options, and returns text that stops parsing as a usage error. Once every option is applied,
 * ParsePlayOptions makes the one check that spans two options, which Apply cannot make because it
 * sees one option at a time.
 */
#include "PlayOptions.h"

#include "HostClock.h"

namespace ffglrender {
namespace {

using ffglhost::Expected;

// The second field is false for the three switches, --fixed-steps, --paused and --system-time, and
// true for every option written with a value.
const std::vector<OptionSpec> kOptions = {
    {"--input", true},        {"--set", true},      {"--size", true},  {"--fps", true},     {"--bpm", true},
    {"--fixed-steps", false}, {"--commands", true}, {"--shots", true}, {"--paused", false}, {"--system-time", false},
};

// Empty unless the text is a positive number no larger than maximum. With a maximum of 1000,
// "1000" passes and "1000.5" does not; anything ParsePositiveNumber refuses also gives empty.
std::optional<double> ParseRate(const std::string& text, double maximum)
{
    const auto rate = ParsePositiveNumber(text);
    if (!rate || *rate > maximum)
        return std::nullopt;
    return rate;
}

// Applies one option; empty on success, else the usage error.
std::string Apply(const CommandLineItem& item, PlayOptions& options)
{
    const std::string& option = item.option;
    const std::string& value = item.value;
    // A repeated option overwrites its earlier value, so the last --input, --size, --fps, --bpm,
    // --commands or --shots wins. --set instead appends, so every assignment is kept in order.
    if (option == "--input") {
        if (value.empty())
            return "--input needs a picture, a folder, a video, a camera device or -";
        options.input = value;
    } else if (option == "--set") {
        auto assignment = ParseAssignment(value);
        if (!assignment)
            return assignment.Error();
        // A ".." in the value is taken as a ramp, which play refuses because it sets each
        // parameter to one value.
        if (assignment->value.find("..") != std::string::npos)
            return "play sets one value a parameter, not a ramp: " + Quoted(value);
        options.assignments.push_back(*assignment);
    } else if (option == "--size") {
        const auto size = ParseSize(value);
        if (!size)
            return "--size needs WIDTHxHEIGHT, each 1.." + std::to_string(kMaximumSide) + ", not " + Quoted(value);
        options.size = size;
    } else if (option == "--fps") {
        const auto rate = ParseRate(value, kMaximumFramesPerSecond);
        if (!rate)
            return "--fps needs a number above 0 and at most 1000, not " + Quoted(value);
        options.framesPerSecond = *rate;
    } else if (option == "--fixed-steps") {
        options.fixedSteps = true;
    } else if (option == "--bpm") {
        const auto bpm = ParseRate(value, kMaximumBeatsPerMinute);
        if (!bpm)
            return "--bpm needs a number above 0 and at most 1000, not " + Quoted(value);
        options.beatsPerMinute = *bpm;
    } else if (option == "--commands") {
        if (value.empty())
            return "--commands needs a file or -";
        options.commands = value;
    } else if (option == "--shots") {
        if (value.empty())
            return "--shots needs a folder";
        options.shots = value;
    } else if (option == "--paused") {
        options.paused = true;
    } else if (option == "--system-time") {
        options.hostTime = false;
    }
    return {};
}

} // namespace

Expected<PlayOptions> ParsePlayOptions(const std::vector<std::string>& arguments)
{
    using Result = Expected<PlayOptions>;
    auto parsed = ParseVerbLine<PlayOptions>("play", arguments, kOptions, Apply);
    if (!parsed)
        return parsed;
    PlayOptions options = parsed.Take();
    // Both options naming "-" would split one standard input between the picture stream and the
    // command lines.
    if (options.input == kStandardInputName && options.commands == kStandardInputName)
        return Result::Failure("--input - and --commands - cannot both read standard input");
    return Result::Success(std::move(options));
}

} // namespace ffglrender
