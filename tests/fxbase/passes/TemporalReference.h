// CPU model of the four temporal passes (input stabiliser, mask smoothing, motion pass,
// reveal pass), written from the rules rather than from the GLSL so that GPU results can
// be checked against it. Sampling follows GL: linear filtering, texel centres at
// (i + 0.5) / n, clamp to edge. Everything is computed in double.
#pragma once

#include "CpuImage.h"

namespace temporalref {

using cpuimage::Image;
using cpuimage::kNoLimit;
using cpuimage::Rgba;
using cpuimage::SampleLinear;

double Luma(const Rgba& c); // of the colour as stored (premultiplied)
double Smoothstep(double edge0, double edge1, double x);

// Values as a float texture holds them, and as an 8-bit texture stores them (nearest step).
Image AsFloats(Image image);
Image AsBytes(Image image);
// The stabilised input pair's storage: 16-bit normalised RGBA, every channel to the nearest
// of 65535 steps.
Image AsRgba16(Image image);
// The reveal pair's storage: 16-bit normalised r and g; sampling a two-channel texture
// gives b = 0 and a = 1.
Image AsRg16(Image image);

// The stabilised alpha is taken as the input's once it is closer than half an 8-bit level.
inline constexpr double kSettledAlpha = 0.5 / 255.0;

// Input stabiliser into a target of prev's size. The copy covers the picture, which is the
// lower-left (maxU, maxV) of `input`; `input` may be of any size.
Image Stabilise(const Image& input, const Image& prev, double amin, bool warm, double maxU = 1, double maxV = 1);

// Mask smoothing; cur and prev have the target's size.
Image Smooth(const Image& cur, const Image& prev, double amin, bool warm);

struct MotionParams {
    double maxU = 1, maxV = 1;               // picture size / input texture size
    int pictureWidth = 0, pictureHeight = 0; // the picture inside the input texture, in texels
    double texelX = 0, texelY = 0;           // fieldTexel
    double sens = 0.5;
    double decay = 0.9;
    bool warm = true;
};
// Motion pass into a target of prev's size.
Image Motion(const Image& input, const Image& prev, const MotionParams& params);

struct RevealParams {
    double thr = 0.074;
    double decay = 0.92;
    bool warm = true;
    // The trail fades by at least a little more than half a 16-bit step per frame, so that
    // rounding to the nearest step cannot hold it.
    double minFade = 0.6 / 65535.0;
};
// Reveal pass; cur, prev and hist have the target's size.
Image Reveal(const Image& cur, const Image& prev, const Image& hist, const RevealParams& params);
// The change measure of the reveal pass at one texel, for keeping fixtures off the threshold.
double RevealChange(const Rgba& cur, const Rgba& prev);

} // namespace temporalref
