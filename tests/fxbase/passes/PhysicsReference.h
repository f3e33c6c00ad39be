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

} // namespace physref
