// Checks of one frame read back from the host framebuffer: inside the viewport every pixel
// is finite and valid premultiplied colour; outside it the host's fill is untouched.
#pragma once

#include "ffglhost/Viewport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglsoak {

// The host fills its framebuffer with this before every frame; every value is exact in
// 8-bit and float targets, and it is itself valid premultiplied colour.
constexpr float kHostFill[4] = {0.2f, 0.4f, 0.6f, 0.8f};
constexpr uint8_t kHostFillBytes[4] = {51, 102, 153, 204};

// Rounding slack for rgb <= a and the [0, 1] bounds: one 8-bit step.
constexpr float kPremultipliedSlack = 1.0f / 255.0f;

// pixels: RGBA of the whole width x height framebuffer, rows bottom to top. Empty when
// all is well, else the first fault with its pixel.
std::optional<std::string> CheckOutput(const std::vector<float>& pixels, uint32_t width, uint32_t height,
                                       const ffglhost::Viewport& viewport);
std::optional<std::string> CheckOutput(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                       const ffglhost::Viewport& viewport);

} // namespace ffglsoak
