// A picture in memory: RGBA bytes, 4 a pixel, rows top to bottom (the order of image
// files), tightly packed. Textures and read-back use GL's bottom-to-top rows; the two
// conversions below cross between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ffglhost {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;

    // Transparent black.
    static RgbaImage Blank(uint32_t width, uint32_t height);
    // From GL's order: rows bottom to top, as ReadPixelsRGBA8 gives them.
    static RgbaImage FromBottomUpRows(uint32_t width, uint32_t height, const std::vector<uint8_t>& rows);
    // To GL's order, as Texture2D::UploadPicture takes them.
    std::vector<uint8_t> BottomUpRows() const;

    size_t Offset(uint32_t x, uint32_t y) const { return (size_t(y) * width + x) * 4; }
    uint8_t* Pixel(uint32_t x, uint32_t y) { return pixels.data() + Offset(x, y); }
    const uint8_t* Pixel(uint32_t x, uint32_t y) const { return pixels.data() + Offset(x, y); }
};

// Premultiplied colour to straight colour (rgb / a, black where a is 0), the form image
// files store alpha in. Colour above its alpha, which a faulty plug-in may give, saturates.
RgbaImage StraightAlpha(const RgbaImage& premultiplied);

// Straight colour to premultiplied (rgb * a, rounded), the form FFGL hosts hand textures
// over in. Works in place on the picture it is given.
RgbaImage PremultipliedAlpha(RgbaImage straight);

} // namespace ffglhost
