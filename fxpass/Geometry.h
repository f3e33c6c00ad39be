// Sizes and small vectors that every pass shares, and one texel of a size as the passes
// send it to their programs.
#pragma once

#include <algorithm>

namespace fx {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(Size a, Size b) { return a.width == b.width && a.height == b.height; }
    friend bool operator!=(Size a, Size b) { return !(a == b); }
};

struct Vec2f {
    float x = 0.0f;
    float y = 0.0f;
};

// One texel of a texture of `size`, in uv: (1 / width, 1 / height). A side below 1 counts
// as 1, so a size not made yet never divides by zero.
inline Vec2f Texel(Size size)
{
    return {1.0f / float(std::max(1, size.width)), 1.0f / float(std::max(1, size.height))};
}

} // namespace fx
