// PNG files of RgbaImage pictures. PNG stores straight (not premultiplied) alpha: convert
// premultiplied pictures with StraightAlpha before writing them.
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/RgbaImage.h"

#include <string>

namespace ffglhost {

enum class PngCompression {
    Small, // zlib's default effort
    Fast,  // about four times faster to write, files up to twice as large: for long runs
};

// 8-bit RGBA. Errors name the path and what libpng said.
Status WritePng(const std::string& path, const RgbaImage& image, PngCompression compression = PngCompression::Small);

// Any PNG, converted to 8-bit RGBA (grey, palette and 16-bit files included).
Expected<RgbaImage> ReadPng(const std::string& path);

} // namespace ffglhost
