// CPU model of the mask field passes (mask pass and the two blur passes), kept independent
// of the GLSL so that GPU results can be checked against it. Sampling follows GL's linear
// filtering with clamp to edge; everything is computed in double.
#pragma once

#include "CpuImage.h"

namespace maskref {

using cpuimage::Image;
using cpuimage::Rgba;
using cpuimage::SampleLinear;

struct MaskParams {
    double maxU = 1, maxV = 1; // picture size / texture size
    int pictureWidth = 0;      // picture size in texels, for the edge of the picture
    int pictureHeight = 0;
    double fieldTexelX = 0, fieldTexelY = 0;
    double maskMode = 0;
    double lumaKey = 0.12;
    // Mode 2: the background plate, whose alpha is the matte, sampled with linear filtering
    // at each tap; none: the mask reads empty.
    const Image* matte = nullptr;
};

// Mask pass into a width x height field: r = coverage, a = premultiplied luma, g = b = 0.
Image MaskPass(const Image& input, const MaskParams& params, int width, int height);

// One blur pass over `src` (same size as the output). `dirX`, `dirY`: one texel step in uv.
Image BlurPass(const Image& src, double dirX, double dirY, bool horizontal);

} // namespace maskref
