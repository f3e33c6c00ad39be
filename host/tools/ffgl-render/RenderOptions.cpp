#include "RenderOptions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace ffglrender {
namespace {

using ffglhost::Expected;

// Limits that keep a typo from asking for gigabytes: larger than any GL texture, more
// frames than anyone renders headless.
constexpr unsigned long kMaximumSide = 16384;
constexpr unsigned long kMaximumFrames = 1000000;
constexpr double kMaximumFramesPerSecond = 1000.0;

constexpr std::array<const char*, 5> kOptionNames = {"--out", "--size", "--frames", "--fps", "--set"};

bool IsOption(const std::string& name)
{
    return std::any_of(kOptionNames.begin(), kOptionNames.end(), [&](const char* option) { return name == option; });
}

// A whole number in 1..maximum written with digits only (no sign, no blanks).
std::optional<uint32_t> ParseCount(const std::string& text, unsigned long maximum)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return std::nullopt;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value == 0 || value > maximum)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<double> ParsePositiveNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0.0)
        return std::nullopt;
    return value;
}

Expected<RenderOptions> Fail(const std::string& message)
{
    return Expected<RenderOptions>::Failure(message);
}

// Applies the value of one of kOptionNames; empty on success, else the usage error.
std::string Apply(const std::string& option, const std::string& value, RenderOptions& options)
{
    if (option == "--out") {
        if (value.empty())
            return "--out needs a folder";
        options.outputFolder = value;
    } else if (option == "--size") {
        const size_t cross = value.find('x');
        const auto width = ParseCount(value.substr(0, cross), kMaximumSide);
        const auto height =
            cross == std::string::npos ? std::nullopt : ParseCount(value.substr(cross + 1), kMaximumSide);
        if (!width || !height)
            return "--size needs WIDTHxHEIGHT, each 1.." + std::to_string(kMaximumSide) + ", not \"" + value + "\"";
        options.width = *width;
        options.height = *height;
    } else if (option == "--frames") {
        const auto frames = ParseCount(value, kMaximumFrames);
        if (!frames)
            return "--frames needs a whole number 1.." + std::to_string(kMaximumFrames) + ", not \"" + value + "\"";
        options.frames = *frames;
    } else if (option == "--fps") {
        const auto fps = ParsePositiveNumber(value);
        if (!fps || *fps > kMaximumFramesPerSecond)
            return "--fps needs a number above 0 and at most 1000, not \"" + value + "\"";
        options.framesPerSecond = *fps;
    } else if (option == "--set") {
        const size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == value.size())
            return "--set needs NAME=VALUE, not \"" + value + "\"";
        options.assignments.push_back({value.substr(0, equals), value.substr(equals + 1)});
    }
    return {};
}

} // namespace

Expected<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments)
{
    RenderOptions options;
    bool havePlugin = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            if (havePlugin)
                return Fail("render takes one plug-in file (\"" + options.plugin + "\", then \"" + argument + "\")");
            options.plugin = argument;
            havePlugin = true;
            continue;
        }
        if (argument == "--log") {
            options.forwardLog = true;
            continue;
        }
        const size_t equals = argument.find('=');
        const std::string option = argument.substr(0, equals);
        if (!IsOption(option))
            return Fail("no option \"" + option + "\"");
        std::string value;
        if (equals != std::string::npos)
            value = argument.substr(equals + 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return Fail(option + " needs a value");
        const std::string error = Apply(option, value, options);
        if (!error.empty())
            return Fail(error);
    }
    if (!havePlugin)
        return Fail("render needs the plug-in file");
    return Expected<RenderOptions>::Success(std::move(options));
}

} // namespace ffglrender
