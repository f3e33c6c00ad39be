/*
 * Builds 8-bit RGBA images, reverses their row order for buffers that arrive or leave bottom row
 * first, and converts colour between premultiplied and straight alpha. All of it assumes four
 * bytes per pixel and rows packed without padding.
 */
#include "ffglhost/RgbaImage.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace ffglhost {

RgbaImage RgbaImage::Blank(uint32_t width, uint32_t height)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height * 4, 0);
    return image;
}

RgbaImage RgbaImage::FromBottomUpRows(uint32_t width, uint32_t height, const std::vector<uint8_t>& rows)
{
    assert(rows.size() == size_t(width) * height * 4);
    RgbaImage image = Blank(width, height);
    const size_t rowBytes = size_t(width) * 4;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(image.pixels.data() + (height - 1 - y) * rowBytes, rows.data() + y * rowBytes, rowBytes);
    return image;
}

std::vector<uint8_t> RgbaImage::BottomUpRows() const
{
    std::vector<uint8_t> rows(pixels.size());
    const size_t rowBytes = size_t(width) * 4;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(rows.data() + (height - 1 - y) * rowBytes, pixels.data() + y * rowBytes, rowBytes);
    return rows;
}

RgbaImage StraightAlpha(const RgbaImage& premultiplied)
{
    RgbaImage straight = premultiplied;
    // A premultiplied colour larger than its alpha clamps to 255, and alpha 0 leaves no colour to
    // recover, so it becomes 0. For example, colour 100 at alpha 128 gives (25500+64)/128 = 199,
    // and 199 premultiplied again gives 100.
    for (size_t i = 0; i < straight.pixels.size(); i += 4) {
        uint8_t* pixel = straight.pixels.data() + i;
        const unsigned alpha = pixel[3];
        for (int channel = 0; channel < 3; ++channel) {
            // Rounded division, so that straight colour premultiplied again gives back the byte.
            pixel[channel] =
                alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (pixel[channel] * 255u + alpha / 2) / alpha));
        }
    }
    return straight;
}

RgbaImage PremultipliedAlpha(RgbaImage straight)
{
    for (size_t i = 0; i < straight.pixels.size(); i += 4) {
        uint8_t* pixel = straight.pixels.data() + i;
        const unsigned alpha = pixel[3];
        // Alpha 255 would leave each channel unchanged, since (c×255+127)/255 = c.
        if (alpha == 255)
            continue;
        for (int channel = 0; channel < 3; ++channel)
            pixel[channel] = static_cast<uint8_t>((pixel[channel] * alpha + 127u) / 255u);
    }
    return straight;
}

} // namespace ffglhost
