/*
 * Parses the --background option into a checker flag or an RGB colour, and composites a
 * premultiplied RGBA image over that background so every pixel ends fully opaque. Names and hex
 * digits are matched after lowering the whole text, so "White" and "#FF8000" are accepted.
 */
#include "Background.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace ffglrender {
namespace {

// Mid greys a step apart, as image editors show transparency.
constexpr uint8_t kCheckerDark = 0x66;
constexpr uint8_t kCheckerLight = 0x99;
// About 36 squares from top to bottom, never smaller than 4 pixels.
constexpr uint32_t kCheckerRowsPerPicture = 36;
constexpr uint32_t kMinimumCheckerSquare = 4;

struct NamedColour {
    const char* name;
    std::array<uint8_t, 3> colour;
};
// Both spellings of grey map to the same colour.
constexpr NamedColour kNamedColours[] = {
    {"black", {0, 0, 0}}, {"white", {255, 255, 255}}, {"grey", {128, 128, 128}}, {"gray", {128, 128, 128}},
    {"red", {255, 0, 0}}, {"green", {0, 255, 0}},     {"blue", {0, 0, 255}},
};

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

ffglhost::Expected<Background> ParseBackground(const std::string& text)
{
    using Result = ffglhost::Expected<Background>;
    const std::string lowered = Lowered(text);
    Background background;
    if (lowered == "checker") {
        background.checker = true;
        return Result::Success(background);
    }
    for (const NamedColour& named : kNamedColours) {
        if (lowered == named.name) {
            background.colour = named.colour;
            return Result::Success(background);
        }
    }
    // The '#' is optional. For example, "#FF8000" lowers to "ff8000", and its pairs give 255, 128
    // and 0.
    const std::string hex = !lowered.empty() && lowered[0] == '#' ? lowered.substr(1) : lowered;
    // Exactly six hex digits are required; "fff" or "#ff80" reach the error below.
    if (hex.size() == 6 && hex.find_first_not_of("0123456789abcdef") == std::string::npos) {
        for (int channel = 0; channel < 3; ++channel)
            background.colour[channel] =
                static_cast<uint8_t>(std::strtoul(hex.substr(channel * 2, 2).c_str(), nullptr, 16));
        return Result::Success(background);
    }
    return Result::Failure("--background needs checker, #rrggbb or black, white, grey, red, green, blue; not \"" +
                           text + "\"");
}

void Flatten(ffglhost::RgbaImage& premultiplied, const Background& background)
{
    // For a 720-pixel height the square is 720 / 36 = 20 pixels; for 100 pixels it is 2, raised to
    // 4.
    const uint32_t square = std::max(kMinimumCheckerSquare, premultiplied.height / kCheckerRowsPerPicture);
    for (uint32_t y = 0; y < premultiplied.height; ++y) {
        for (uint32_t x = 0; x < premultiplied.width; ++x) {
            uint8_t* pixel = premultiplied.Pixel(x, y);
            // Premultiplied "over": the background is added in proportion to what alpha leaves
            // uncovered, rounded. For example, alpha 128 and colour 100 over 102 give 100 + (102 *
            // 127 + 127) / 255 = 151.
            const unsigned uncovered = 255u - pixel[3];
            for (int channel = 0; channel < 3; ++channel) {
                // Squares alternate by the parity of their column plus row index, so the top-left
                // square is dark.
                const unsigned under = background.checker
                                           ? ((x / square + y / square) % 2 == 1 ? kCheckerLight : kCheckerDark)
                                           : background.colour[channel];
                // Colour above its alpha, which a faulty plug-in may give, saturates.
                const unsigned shown = pixel[channel] + (under * uncovered + 127u) / 255u;
                pixel[channel] = static_cast<uint8_t>(std::min(255u, shown));
            }
            pixel[3] = 255;
        }
    }
}

} // namespace ffglrender
