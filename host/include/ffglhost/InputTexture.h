// One input of a frame as the host hands it to the plug-in: a picture of width x height
// in the lower-left corner of a texture that may be larger.
#pragma once

#include <cstdint>

namespace ffglhost {

class Texture2D;

struct InputTexture {
    unsigned int handle = 0; // GL texture name
    uint32_t width = 0;      // the picture
    uint32_t height = 0;
    uint32_t hardwareWidth = 0; // the texture, at least the picture
    uint32_t hardwareHeight = 0;

    // The whole texture is the picture.
    static InputTexture Whole(const Texture2D& texture);
    // The picture is the lower-left width x height of the texture.
    static InputTexture Picture(const Texture2D& texture, uint32_t width, uint32_t height);
};

} // namespace ffglhost
