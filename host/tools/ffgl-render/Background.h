// What transparent output is laid over for formats without alpha, or when asked: a colour
// or a checkerboard.
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/RgbaImage.h"

#include <array>
#include <cstdint>
#include <string>

namespace ffglrender {

struct Background {
    bool checker = false;
    std::array<uint8_t, 3> colour = {0, 0, 0}; // when not checker

    static Background Black() { return {}; }
};

// "checker", "#rrggbb", "rrggbb", or one of black, white, grey (gray), red, green, blue.
// Failure is one line listing the forms.
ffglhost::Expected<Background> ParseBackground(const std::string& text);

// The premultiplied picture (rows top to bottom) over the background: opaque, alpha 255.
// Checker squares scale with the picture's height, so a frame looks the same at any size.
void Flatten(ffglhost::RgbaImage& premultiplied, const Background& background);

} // namespace ffglrender
