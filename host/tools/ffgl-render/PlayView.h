// Where the play window shows the effect's frame: in its top-left corner, at a whole zoom
// when the frame fits (pixels stay square and sharp), else shrunk to fit.
#pragma once

#include <cstdint>

namespace ffglrender {

struct ViewPlacement {
    int width = 0; // window pixels
    int height = 0;
    float zoom = 1.0f;
};

ViewPlacement PlaceView(uint32_t frameWidth, uint32_t frameHeight, int areaWidth, int areaHeight);

} // namespace ffglrender
