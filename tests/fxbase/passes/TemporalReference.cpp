/*
 * Computes, in double on the CPU, the output expected of each temporal pass texel by texel, plus
 * helpers that round an image the way a float, 8-bit or 16-bit texture would store it. Each pass
 * builds an output of the history image's size and visits its texel centres. At each one it
 * samples the current and previous images with SampleLinear and mixes them at a rate that
 * Smoothstep raises as their difference grows. Motion and Reveal keep a detection in g and a
 * fading trail in r, so feeding each output back in as the next call's history carries the trail
 * from frame to frame.
 */
#include "TemporalReference.h"

#include <algorithm>
#include <cmath>

namespace temporalref {
namespace {

double Mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

double Centre(int i, int n)
{
    // Texel i of n maps to its centre; for example, i = 0 with n = 4 gives 0.125.
    return (i + 0.5) / n;
}

double Unorm16(double v)
{
    // Clamps to [0, 1] and rounds to the nearest of 65535 steps; for example, 0.5 becomes 32768 /
    // 65535.
    return std::round(std::clamp(v, 0.0, 1.0) * 65535.0) / 65535.0;
}

} // namespace

double Luma(const Rgba& c)
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

double Smoothstep(double edge0, double edge1, double x)
{
    // Below edge0 this gives 0 and above edge1 it gives 1; edge0 and edge1 must differ.
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

Image AsFloats(Image image)
{
    for (Rgba& t : image.texels)
        t = {static_cast<float>(t.r), static_cast<float>(t.g), static_cast<float>(t.b), static_cast<float>(t.a)};
    return image;
}

Image AsBytes(Image image)
{
    auto byte = [](double v) { return std::round(std::clamp(v, 0.0, 1.0) * 255.0) / 255.0; };
    for (Rgba& t : image.texels)
        t = {byte(t.r), byte(t.g), byte(t.b), byte(t.a)};
    return image;
}

Image AsRgba16(Image image)
{
    for (Rgba& t : image.texels)
        t = {Unorm16(t.r), Unorm16(t.g), Unorm16(t.b), Unorm16(t.a)};
    return image;
}

Image AsRg16(Image image)
{
    for (Rgba& t : image.texels)
        t = {Unorm16(t.r), Unorm16(t.g), 0, 1};
    return image;
}

Image Stabilise(const Image& input, const Image& prev, double amin, bool warm, double maxU, double maxV)
{
    Image out(prev.width, prev.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Scaling by maxU and maxV reads only the picture's part of `input`.
            const double u = Centre(x, out.width), v = Centre(y, out.height);
            const Rgba c = SampleLinear(input, u * maxU, v * maxV);
            const Rgba p = SampleLinear(prev, u, v);
            // Small alpha changes move at the floor rate, large ones at once.
            const double k = std::clamp(amin + Smoothstep(0.1, 0.45, std::abs(c.a - p.a)), 0.0, 1.0);
            // A cold frame takes the current alpha as is. For example, with amin 0.28 a step of
            // 0.05 (below 0.1) gives k = 0.28, so 0.4 moves to 0.414.
            double as = warm ? Mix(p.a, c.a, k) : c.a;
            // Snapping here lets the filter land on the input instead of nearing it forever.
            if (std::abs(c.a - as) < kSettledAlpha)
                as = c.a;
            // Straight colour: the current one, else the previous one, else black.
            Rgba straight;
            if (c.a > 0.02)
                straight = {c.r / c.a, c.g / c.a, c.b / c.a, 0};
            else if (p.a > 1e-3)
                straight = {p.r / p.a, p.g / p.a, p.b / p.a, 0};
            // The straight colour is premultiplied again by the stabilised alpha.
            out.at(x, y) = {straight.r * as, straight.g * as, straight.b * as, as};
        }
    }
    return out;
}

Image Smooth(const Image& cur, const Image& prev, double amin, bool warm)
{
    Image out(prev.width, prev.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const double u = Centre(x, out.width), v = Centre(y, out.height);
            const Rgba c = SampleLinear(cur, u, v);
            const Rgba p = SampleLinear(prev, u, v);
            auto channel = [&](double cc, double pc) {
                // Each channel gets its own rate, so a large change in one channel does not speed
                // up the others.
                const double a = std::clamp(amin + Smoothstep(0.06, 0.35, std::abs(cc - pc)), 0.0, 1.0);
                return warm ? Mix(pc, cc, a) : cc;
            };
            out.at(x, y) = {channel(c.r, p.r), channel(c.g, p.g), channel(c.b, p.b), channel(c.a, p.a)};
        }
    }
    return out;
}

Image Motion(const Image& input, const Image& prev, const MotionParams& m)
{
    // Four taps a quarter texel apart, averaged, give a box-filtered luma.
    const double ox = m.texelX * 0.25, oy = m.texelY * 0.25;
    const double taps[4][2] = {{-ox, -oy}, {ox, -oy}, {-ox, oy}, {ox, oy}};
    // The picture is read only inside itself: filtering stops at its last texel.
    const double lastX = m.pictureWidth - 1, lastY = m.pictureHeight - 1;
    // Sensitivity 0 gives thr 0.14 and an upper edge of 0.37; sensitivity 1 gives 0.012 and 0.05.
    const double thr = Mix(0.14, 0.012, m.sens);

    Image out(prev.width, prev.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const double u = Centre(x, out.width), v = Centre(y, out.height);
            double lc = 0;
            for (const auto& t : taps) {
                const double tu = std::clamp(u + t[0], 0.0, 1.0) * m.maxU;
                const double tv = std::clamp(v + t[1], 0.0, 1.0) * m.maxV;
                lc += 0.25 * Luma(SampleLinear(input, tu, tv, lastX, lastY));
            }
            const Rgba p = SampleLinear(prev, u, v);
            // The luma is compared with the reference luma that the previous field keeps in b.
            const double raw = Smoothstep(thr, 2.5 * thr + 0.02, std::abs(lc - p.b)) * (m.warm ? 1 : 0);
            const double nb = 0.25 * (SampleLinear(prev, u + m.texelX, v).r + SampleLinear(prev, u - m.texelX, v).r +
                                      SampleLinear(prev, u, v + m.texelY).r + SampleLinear(prev, u, v - m.texelY).r);
            // History never falls below this frame's raw detection.
            const double hist = std::max(raw, Mix(p.r, nb, 0.5) * m.decay);
            // Layout: r holds the trail, g the raw detection and b the reference luma.
            out.at(x, y) = {hist, raw, lc, 1};
        }
    }
    return out;
}

double RevealChange(const Rgba& cur, const Rgba& prev)
{
    return std::max(std::abs(Luma(cur) - Luma(prev)), 0.8 * std::abs(cur.a - prev.a));
}

Image Reveal(const Image& cur, const Image& prev, const Image& hist, const RevealParams& r)
{
    const double tx = 1.0 / cur.width, ty = 1.0 / cur.height;
    Image out(hist.width, hist.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const double u = Centre(x, out.width), v = Centre(y, out.height);
            int n = 0;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    const double qu = u + i * tx, qv = v + j * ty;
                    // Counts changed texels in the 3 x 3 block, so n runs from 0 to 9.
                    if (RevealChange(SampleLinear(cur, qu, qv), SampleLinear(prev, qu, qv)) >= r.thr)
                        ++n;
                }
            }
            // n <= 2 gives 0 and n >= 5 gives 1; for example, n = 3 gives 0.104. One changed pixel
            // alone never registers.
            const double raw = Smoothstep(2.5, 5.0, n) * (r.warm ? 1 : 0);
            // The weights sum to 1 (0.5 plus 4 x 0.125).
            const double hb = 0.5 * SampleLinear(hist, u, v).r +
                              0.125 * (SampleLinear(hist, u + 2 * tx, v).r + SampleLinear(hist, u - 2 * tx, v).r +
                                       SampleLinear(hist, u, v + 2 * ty).r + SampleLinear(hist, u, v - 2 * ty).r);
            // Once hb is 0, faded is negative, and taking the max with raw keeps the output at 0
            // or above.
            const double faded = std::min(hb * r.decay, hb - r.minFade);
            out.at(x, y) = {std::max(raw, faded), raw, 0, 1};
        }
    }
    return out;
}

} // namespace temporalref
