/*
 * Checks one read-back frame, in float or 8-bit form, pixel by pixel in storage order: inside the
 * viewport each pixel must be valid premultiplied colour, and outside it each pixel must still
 * hold the host's fill exactly. Both overloads stop at the first bad pixel and return a message
 * built from a fixed fault text and Where's position and value report. The float check allows one
 * 8-bit step of slack on the bounds and on rgb <= a. The byte check allows a colour byte to exceed
 * alpha by one.
 */
#include "OutputCheck.h"

#include <cmath>
#include <cstdio>

namespace ffglsoak {
namespace {

// Half-open bounds: a viewport at x = 2 with width 18 covers columns 2 through 19.
bool Inside(const ffglhost::Viewport& viewport, uint32_t x, uint32_t y)
{
    return x >= viewport.x && x < viewport.x + viewport.width && y >= viewport.y && y < viewport.y + viewport.height;
}

std::string Where(uint32_t x, uint32_t y, const ffglhost::Viewport& viewport, double r, double g, double b, double a)
{
    // snprintf cuts the text short rather than overflow if the numbers run long.
    char text[160];
    std::snprintf(text, sizeof text,
                  " at pixel (%u, %u) of the framebuffer, viewport %ux%u at (%u, %u): rgba %g %g %g %g", x, y,
                  viewport.width, viewport.height, viewport.x, viewport.y, r, g, b, a);
    return text;
}

// Valid premultiplied colour: all finite, 0 <= a <= 1, 0 <= rgb <= a.
const char* PremultipliedFault(float r, float g, float b, float a)
{
    // Must come first: every comparison with NaN is false, so the range tests below would let a
    // NaN through.
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b) || !std::isfinite(a))
        return "output not finite";
    // With slack 1/255 (about 0.0039), alpha 1.003 passes and 1.005 fails.
    if (a < -kPremultipliedSlack || a > 1.0f + kPremultipliedSlack)
        return "output alpha outside [0, 1]";
    const float colour[3] = {r, g, b};
    // Each channel is tested for negative before rgb <= a, so a negative channel always reports as
    // negative.
    for (float c : colour) {
        if (c < -kPremultipliedSlack)
            return "output colour negative";
        if (c > a + kPremultipliedSlack)
            return "output not premultiplied (rgb > a)";
    }
    return nullptr;
}

} // namespace

std::optional<std::string> CheckOutput(const std::vector<float>& pixels, uint32_t width, uint32_t height,
                                       const ffglhost::Viewport& viewport)
{
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The vector must hold at least width * height * 4 values; the index is not checked
            // against its size.
            const float* p = &pixels[(size_t(y) * width + x) * 4];
            if (Inside(viewport, x, y)) {
                if (const char* fault = PremultipliedFault(p[0], p[1], p[2], p[3]))
                    return fault + Where(x, y, viewport, p[0], p[1], p[2], p[3]);
            } else if (p[0] != kHostFill[0] || p[1] != kHostFill[1] || p[2] != kHostFill[2] || p[3] != kHostFill[3]) {
                return "drew outside its viewport" + Where(x, y, viewport, p[0], p[1], p[2], p[3]);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckOutput(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                       const ffglhost::Viewport& viewport)
{
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Same layout as the float overload, one byte per channel.
            const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            if (Inside(viewport, x, y)) {
                // Bytes are always finite and in [0, 1]; rgb <= a is all there is to check.
                if (p[0] > p[3] + 1 || p[1] > p[3] + 1 || p[2] > p[3] + 1)
                    return "output not premultiplied (rgb > a)" + Where(x, y, viewport, p[0], p[1], p[2], p[3]);
            } else if (p[0] != kHostFillBytes[0] || p[1] != kHostFillBytes[1] || p[2] != kHostFillBytes[2] ||
                       p[3] != kHostFillBytes[3]) {
                // The bytes go to Where as doubles, so this message prints them as 0 to 255, not 0
                // to 1.
                return "drew outside its viewport" + Where(x, y, viewport, p[0], p[1], p[2], p[3]);
            }
        }
    }
    return std::nullopt;
}

} // namespace ffglsoak
