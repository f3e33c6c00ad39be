// A rectangle of the output in pixels, lower-left origin (GL's convention).
#pragma once

#include <cstdint>

namespace ffglhost {

struct Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

} // namespace ffglhost
