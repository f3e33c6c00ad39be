// Picture files by their content, whatever their names say: PNG (with alpha) and JPEG.
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/RgbaImage.h"

#include <string>

namespace ffglhost {

// 8-bit RGBA, straight alpha as the file stores it. Errors name the path.
Expected<RgbaImage> ReadImage(const std::string& path);

// Whether the name ends in an extension ReadImage is meant for (.png, .jpg, .jpeg, any
// case).
bool HasImageExtension(const std::string& path);

} // namespace ffglhost
