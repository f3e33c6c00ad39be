// Float images on the CPU for the reference models of the framework's passes, and GL's
// linear filtering over them, so that each model can sample exactly where its pass does.
// Row-major, row 0 at the bottom (GL's texture layout); everything in double.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace cpuimage {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

inline Rgba Mix(const Rgba& x, const Rgba& y, double t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba> texels;

    Image() = default;
    Image(int w, int h, Rgba fill = {}) : width(w), height(h), texels(std::size_t(w) * std::size_t(h), fill) {}
    Rgba& at(int x, int y) { return texels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Rgba& at(int x, int y) const { return texels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// GL_LINEAR with GL_CLAMP_TO_EDGE at normalised (u, v): texel centres sit at (i + 0.5) / n.
// `maxX` / `maxY` bound the continuous texel coordinate (the centre of texel i is i) before
// filtering, as a pass does that stops at the last texel of a picture.
inline Rgba SampleLinear(const Image& image, double u, double v, double maxX = kNoLimit, double maxY = kNoLimit)
{
    const double x = std::min(u * image.width - 0.5, maxX);
    const double y = std::min(v * image.height - 0.5, maxY);
    const double x0 = std::floor(x), y0 = std::floor(y);
    const double fx = x - x0, fy = y - y0;
    auto cx = [&](double i) { return std::clamp(int(i), 0, image.width - 1); };
    auto cy = [&](double i) { return std::clamp(int(i), 0, image.height - 1); };
    const int xa = cx(x0), xb = cx(x0 + 1), ya = cy(y0), yb = cy(y0 + 1);
    return Mix(Mix(image.at(xa, ya), image.at(xb, ya), fx), Mix(image.at(xa, yb), image.at(xb, yb), fx), fy);
}

} // namespace cpuimage
