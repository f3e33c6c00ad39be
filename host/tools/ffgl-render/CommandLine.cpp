/*
 * Turns a verb's argument words into positional words and options, then reads counts, sizes and
 * numbers from their values. SplitArguments walks the words once, looking each option up by name,
 * while ParseCount and ParseSize both rest on ParseCountOrZero's digit check.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ffglrender {

using ffglhost::Expected;

Expected<std::vector<CommandLineItem>> SplitArguments(const std::vector<std::string>& arguments,
                                                      const std::vector<OptionSpec>& options)
{
    using Result = Expected<std::vector<CommandLineItem>>;
    std::vector<CommandLineItem> items;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only a word beginning "--" is an option, so "-" and "-x" go through as positional words.
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            items.push_back({{}, argument});
            continue;
        }
        // Without '=' the substr takes the whole word; "--size=" gives name "--size" and an empty
        // value.
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto spec =
            std::find_if(options.begin(), options.end(), [&](const OptionSpec& option) { return name == option.name; });
        if (spec == options.end())
            return Result::Failure("no option \"" + name + "\"");
        if (!spec->takesValue) {
            if (equals != std::string::npos)
                return Result::Failure(name + " takes no value");
            items.push_back({name, {}});
        } else if (equals != std::string::npos) {
            items.push_back({name, argument.substr(equals + 1)});
        } else if (i + 1 < arguments.size()) {
            // The next word becomes the value even when it begins "--", and ++i skips it.
            items.push_back({name, arguments[++i]});
        } else {
            return Result::Failure(name + " needs a value");
        }
    }
    return Result::Success(std::move(items));
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::optional<uint32_t> ParseCountOrZero(const std::string& text, uint32_t maximum)
{
    // Nine digits at most keeps the value under 10^9, so strtoul cannot overflow and the cast
    // below fits; leading zeros count toward the nine.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return std::nullopt;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value > maximum)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<uint32_t> ParseCount(const std::string& text, uint32_t maximum)
{
    const std::optional<uint32_t> value = ParseCountOrZero(text, maximum);
    return value && *value > 0 ? value : std::nullopt;
}

std::optional<double> ParsePositiveNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtod sets errno only on a range error, so it is cleared first; the end check rejects
    // trailing text such as "2.5x", and isfinite rejects "inf" and "nan".
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0.0)
        return std::nullopt;
    return value;
}

std::optional<FrameSize> ParseSize(const std::string& text)
{
    // The first 'x' splits, so "64x36x2" leaves "36x2" for the height, which fails the digit
    // check.
    const size_t cross = text.find('x');
    if (cross == std::string::npos)
        return std::nullopt;
    const auto width = ParseCount(text.substr(0, cross), kMaximumSide);
    const auto height = ParseCount(text.substr(cross + 1), kMaximumSide);
    if (!width || !height)
        return std::nullopt;
    return FrameSize{*width, *height};
}

std::string SizeText(uint32_t width, uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace ffglrender
