// Comparing a GPU read-back with a CPU reference image, channel by channel.
#pragma once

#include "CpuImage.h"

#include <string>

namespace cpuimage {

// Every channel of every texel within `tolerance` (a non-finite GPU value never is); reports
// the worst texel and a few others.
void ExpectNear(const Image& gpu, const Image& reference, double tolerance, const std::string& what);

} // namespace cpuimage
