// CPU model of the mask field passes (mask pass and the two blur passes), kept independent
// of the GLSL so that GPU results can be checked against it. Sampling follows GL's linear
// filtering with clamp to edge; everything is computed in double.
#pragma once

#include <cstddef>
#include <vector>

namespace maskref {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// Row-major, row 0 at the bottom (GL's texture layout).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba> texels;

    Image() = default;
    Image(int w, int h) : width(w), height(h), texels(static_cast<std::size_t>(w) * h) {}
    Rgba& at(int x, int y) { return texels[static_cast<std::size_t>(y) * width + x]; }
    const Rgba& at(int x, int y) const { return texels[static_cast<std::size_t>(y) * width + x]; }
};

// GL_LINEAR + GL_CLAMP_TO_EDGE at normalised (u, v): texel centres sit at (i + 0.5) / n.
// `maxX` / `maxY` bound the continuous texel coordinate (in texel units, centre of texel i
// is i) before filtering; the default leaves plain clamp to edge.
Rgba SampleLinear(const Image& image, double u, double v, double maxX = 1e30, double maxY = 1e30);

struct MaskParams {
    double maxU = 1, maxV = 1;    // picture size / texture size
    int pictureWidth = 0;         // picture size in texels, for the edge of the picture
    int pictureHeight = 0;
    double fieldTexelX = 0, fieldTexelY = 0;
    double maskMode = 0;
    double lumaKey = 0.12;
};

// Mask pass into a width x height field: r = coverage, a = premultiplied luma, g = b = 0.
Image MaskPass(const Image& input, const MaskParams& params, int width, int height);

// One blur pass over `src` (same size as the output). `dirX`, `dirY`: one texel step in uv.
Image BlurPass(const Image& src, double dirX, double dirY, bool horizontal);

}  // namespace maskref
