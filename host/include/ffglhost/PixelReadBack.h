// Reading a region of a framebuffer's first colour attachment back to the CPU.
#pragma once

#include "ffglhost/Viewport.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace ffglhost {

// RGBA, 4 values a pixel, rows bottom to top, tightly packed. Restores the read
// framebuffer binding, the pack buffer and the pack alignment.
std::vector<uint8_t> ReadPixelsRGBA8(GLuint framebuffer, const Viewport& region);
std::vector<float> ReadPixelsRGBAFloat(GLuint framebuffer, const Viewport& region);

} // namespace ffglhost
