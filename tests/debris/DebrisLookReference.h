// CPU model of the debris rendering pass: what one output pixel shows for a pool of pieces
// over the effect's output, written from the pass's rules (shape, lighting, variety, end
// of life, depth, glow and the final composite), not from its GLSL. Arithmetic is double;
// the pixel-block flicker takes the exact float hash of DebrisReference.
#pragma once

#include "DebrisReference.h"

#include <array>

namespace debrisref {

using namespace fx;

struct LookParams {
    double aspect = 16.0 / 9.0;
    float ptime = 1.0f; // particle clock; float, as the flicker hashes floor(15 ptime)
    double lastDt = 1.0 / 60.0;
    DebrisMaterial material{};
    bool floorShadow = true; // false: without the contact shadow, where pieces show by themselves
};

// A change to one filtered read of the effect or the atlas (numbered in the order the pixel
// makes them; the read of the effect under the pixel itself is not one of them). Drivers
// filter byte textures to a byte, so each such read may be off by up to one step: a caller
// measures how much a pixel depends on each read by changing it.
struct ReadNoise {
    int read = -1; // none
    int channel = 0;
    double delta = 0;
};

// Premultiplied RGBA at output uv (u, v) for pieces 0..count-1 over `fx` (the effect's
// output, sampled linearly like the fx target), with `atlas` (384 x 256, 12 x 8 tiles).
// *readCount, when given, receives the number of filtered reads the pixel made.
std::array<double, 4> RenderPixel(const Piece* pieces, int count, double u, double v, const LookParams& p,
                                  const Image& fx, const Image& atlas, const ReadNoise& noise = {},
                                  int* readCount = nullptr);

} // namespace debrisref
