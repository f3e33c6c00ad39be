// The pieces every verb's command line is made of: positional words and options, given as
// "--size 64x36" or "--size=64x36", and the values they take.
#pragma once

#include "ffglhost/Expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ffglrender {

struct OptionSpec {
    const char* name; // "--size"
    bool takesValue;
};

struct CommandLineItem {
    std::string option; // empty for a positional word
    std::string value;  // the word, or the option's value
};

// In command-line order. Failure is one line: an unknown option, a missing value, a value
// given to an option that takes none.
ffglhost::Expected<std::vector<CommandLineItem>> SplitArguments(const std::vector<std::string>& arguments,
                                                                const std::vector<OptionSpec>& options);

// The text in double quotes, as messages show what the user typed.
std::string Quoted(const std::string& text);

// A verb's command line: its one plug-in file, and its options in order, each handed to
// `apply(item, options)`, which returns what is wrong with it or nothing. Checks that span
// several options stay with the verb.
template <typename Options, typename Apply>
ffglhost::Expected<Options> ParseVerbLine(const std::string& verb, const std::vector<std::string>& arguments,
                                          const std::vector<OptionSpec>& specs, Apply apply)
{
    using Result = ffglhost::Expected<Options>;
    auto items = SplitArguments(arguments, specs);
    if (!items)
        return Result::Failure(items.Error());
    Options options;
    bool havePlugin = false;
    for (const CommandLineItem& item : *items) {
        if (item.option.empty()) {
            if (havePlugin)
                return Result::Failure(verb + " takes one plug-in file (" + Quoted(options.plugin) + ", then " +
                                       Quoted(item.value) + ")");
            options.plugin = item.value;
            havePlugin = true;
            continue;
        }
        const std::string error = apply(item, options);
        if (!error.empty())
            return Result::Failure(error);
    }
    if (!havePlugin)
        return Result::Failure(verb + " needs the plug-in file");
    return Result::Success(std::move(options));
}

// A whole number in 1..maximum written with digits only (no sign, no blanks).
std::optional<uint32_t> ParseCount(const std::string& text, uint32_t maximum);
// Also allows 0.
std::optional<uint32_t> ParseCountOrZero(const std::string& text, uint32_t maximum);
// A finite number above 0.
std::optional<double> ParsePositiveNumber(const std::string& text);

struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Larger than any GL texture: a typo does not ask for gigabytes.
constexpr uint32_t kMaximumSide = 16384;

// "WIDTHxHEIGHT", each 1..kMaximumSide.
std::optional<FrameSize> ParseSize(const std::string& text);

std::string SizeText(uint32_t width, uint32_t height);

} // namespace ffglrender
