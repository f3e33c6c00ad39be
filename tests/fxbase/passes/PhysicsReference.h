// CPU model of the body physics pass (both stages), kept independent of the GLSL so that
// the GPU's fields can be checked against it. Sampling follows GL's linear filtering with
// clamp to edge (texel centres at (i + 0.5) / n); everything is computed in double.
#pragma once

#include "CpuImage.h"

#include <vector>

namespace physref {

using cpuimage::Rgba;
using cpuimage::SampleLinear;
using Field = cpuimage::Image;

struct Params {
    double texelX = 0, texelY = 0; // fieldTexel as sent
    double dt = 1.0 / 60.0;
    double warm = 1;
    double inertia = 1;
};

// What one frame of the pass produces, plus the per-texel quantities behind it so that
// tests can check their fixtures actually exercise a rule (e.g. that a region is flat).
struct Frame {
    Field spring;                     // stage 0: rg spring velocity, b/a the mask field's g/a
    Field physics;                    // stage 1: rg velocity, ba displacement
    std::vector<double> trace;        // structure tensor trace per texel
    std::vector<double> flowX, flowY; // optical flow after its limits, before trust
};

// One frame: `maskField` is this frame's mask field; `physics` and `spring` hold what the
// previous frame wrote. All three have the output's size.
Frame Step(const Field& maskField, const Field& physics, const Field& spring, const Params& params);

// The texels the flow window of Step touches from each block of `block` x `block` texels
// (row by row, the last row and column cut short): one mask over the field per block,
// marking every texel that any linear tap of the window of any of the block's texels
// touches (both texels of the filter per axis, wherever rounding may move the tap by 1/100
// texel). With `grow` above 0, the texels within `grow` texels (in x and y) of a touched
// one count as touched as well. They depend on the sizes only, so tests make them once.
std::vector<std::vector<bool>> WindowFootprints(int width, int height, int block, int grow = 0);

// Where the flow window reads nothing but zero signal: a block is quiet when every texel of
// its footprint holds a signal of exactly zero in the mask field (g, a) and in the spring
// field (b, a). A NaN is not zero.
std::vector<bool> QuietBlocks(const Field& maskField, const Field& spring,
                              const std::vector<std::vector<bool>>& footprints);

} // namespace physref
