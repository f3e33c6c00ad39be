// JPEG files as RgbaImage pictures (opaque: JPEG has no alpha).
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/RgbaImage.h"

#include <string>

namespace ffglhost {

// Colour and grey JPEG files, converted to 8-bit RGBA with alpha 255. Errors name the
// path and what libjpeg said.
Expected<RgbaImage> ReadJpeg(const std::string& path);

} // namespace ffglhost
