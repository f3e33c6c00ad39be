/*
 * Builds a CPU reference for a mask field and its blur. MaskPass takes four sub-texel taps per
 * field texel from the picture. It turns each tap into a coverage chosen by the mask mode and a
 * premultiplied luma, and stores their means in r and a. BlurPass keeps r and a, and writes a
 * narrow Gaussian into g and a wide one into b. A horizontal pass reads both from r and a vertical
 * pass reads g and b, so the horizontal one must run first.
 */
#include "MaskFieldReference.h"

#include <algorithm>
#include <cmath>

namespace maskref {
namespace {

double Smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Luma(double r, double g, double b)
{
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

} // namespace

Image MaskPass(const Image& input, const MaskParams& p, int width, int height)
{
    // Nearest mode: 0 alpha, 1 luma key, 2 the background matte (the plate's alpha; empty
    // without one), 3 full frame, anything else alpha.
    const int mode = static_cast<int>(std::floor(p.maskMode + 0.5));
    // Each tap sits a quarter field texel from the centre, in the middle of one of the texel's
    // four quadrants.
    const double ox = p.fieldTexelX * 0.25;
    const double oy = p.fieldTexelY * 0.25;
    const double offsets[4][2] = {{-ox, -oy}, {ox, -oy}, {-ox, oy}, {ox, oy}};
    // The picture is read only inside itself: filtering stops at its last texel.
    const double lastX = p.pictureWidth - 1;
    const double lastY = p.pictureHeight - 1;

    Image out(width, height);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const double u = (i + 0.5) / width;
            const double v = (j + 0.5) / height;
            double m = 0, l = 0;
            for (const auto& o : offsets) {
                // Clamping before scaling by maxU keeps taps inside the picture's part of the
                // texture; with maxU 0.5, u = 1 reads at 0.5.
                const double tu = std::clamp(u + o[0], 0.0, 1.0) * p.maxU;
                const double tv = std::clamp(v + o[1], 0.0, 1.0) * p.maxV;
                const Rgba c = SampleLinear(input, tu, tv, lastX, lastY);
                double y = 0;
                if (c.a > 1e-4)
                    y = Luma(c.r / c.a, c.g / c.a, c.b / c.a);
                double cover = c.a;
                if (mode == 1) {
                    // A luma equal to the key gives t = 0.5 and so 0.5 coverage; transparent taps
                    // cover nothing.
                    cover = Smoothstep(p.lumaKey - 0.04, p.lumaKey + 0.04, y) * (c.a < 1e-4 ? 0.0 : 1.0);
                } else if (mode == 2) {
                    // The matte is read at the tap's unscaled, unclamped uv.
                    cover = p.matte ? SampleLinear(*p.matte, u + o[0], v + o[1]).a : 0.0;
                } else if (mode == 3) {
                    cover = 1.0;
                }
                m += cover;
                l += y * c.a;
            }
            // Each channel is the mean of the four taps.
            out.at(i, j) = {m / 4, 0, 0, l / 4};
        }
    }
    return out;
}

Image BlurPass(const Image& src, double dirX, double dirY, bool horizontal)
{
    Image out(src.width, src.height);
    for (int j = 0; j < src.height; ++j) {
        for (int i = 0; i < src.width; ++i) {
            const double u = (i + 0.5) / src.width;
            const double v = (j + 0.5) / src.height;
            const Rgba c = SampleLinear(src, u, v);

            double smallSum = 0, smallWeight = 0;
            for (int k = -4; k <= 4; ++k) {
                // Sigma of 2 taps: k = 4 weighs exp(-2), about 0.135; dividing by the weight sum
                // keeps a flat field flat.
                const double w = std::exp(-k * k / 8.0);
                const Rgba s = SampleLinear(src, u + dirX * k, v + dirY * k);
                smallSum += w * (horizontal ? s.r : s.g);
                smallWeight += w;
            }
            double largeSum = 0, largeWeight = 0;
            for (int k = -7; k <= 7; ++k) {
                const double w = std::exp(-k * k / 32.0);
                // Taps three texels apart reach 21 texels each way.
                const Rgba s = SampleLinear(src, u + dirX * k * 3, v + dirY * k * 3);
                largeSum += w * (horizontal ? s.r : s.b);
                largeWeight += w;
            }
            out.at(i, j) = {c.r, smallSum / smallWeight, largeSum / largeWeight, c.a};
        }
    }
    return out;
}

} // namespace maskref
