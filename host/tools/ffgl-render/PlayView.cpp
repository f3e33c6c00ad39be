/*
 * Fits a frame into a window area, giving the window size and the zoom.
 */
#include "PlayView.h"

#include <algorithm>
#include <cmath>

namespace ffglrender {

ViewPlacement PlaceView(uint32_t frameWidth, uint32_t frameHeight, int areaWidth, int areaHeight)
{
    const double fit =
        std::min(double(std::max(areaWidth, 1)) / frameWidth, double(std::max(areaHeight, 1)) / frameHeight);
    // 640x360 in 1500x800: fit 2.22 becomes zoom 2, window 1280x720.
    const double zoom = fit >= 1.0 ? std::floor(fit) : fit;
    return {std::max(1, int(frameWidth * zoom)), std::max(1, int(frameHeight * zoom)), float(zoom)};
}

} // namespace ffglrender
