// The pieces every verb's command line is made of: positional words and options, given as
// "--size 64x36" or "--size=64x36", and the values they take.
#pragma once

#include "ffglhost/Expected.h"

#include <cstdint>
#include <optional>
#include <string>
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
