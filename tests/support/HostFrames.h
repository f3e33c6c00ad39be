// Whole frames of a plug-in as a host draws them, for tests that compare what two runs
// show: a synthetic performer to feed in, the host's side of a frame (its framebuffer
// cleared to a marker colour, the viewport set, the frame read back) and a comparison
// that says where two frames part.
//
//   testsupport::AnimateByHostTime();            // before the instances are made
//   const Frame f = testsupport::DrawHostFrame(framebuffer, {0, 0, 96, 54}, [&] {
//       instance.ProcessFrame(input, framebuffer.Id());
//   });
//   EXPECT_TRUE(testsupport::FramesMatch(f, g, 0.0f));
#pragma once

#include "ffglhost/Framebuffer.h"
#include "ffglhost/Viewport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The plug-in under test: VORGLIMBO_PLUGIN, which CTest sets.
std::string GlimboPath();

// Instances made after this call animate by the host's time (its SET_TIME) instead of the
// system clock, so two instances given the same times draw the same frames.
void AnimateByHostTime();

// An opaque upright ellipse of warm colours on a transparent background, centred at
// (centreX, 0.55) in uv, a quarter of the frame high, with a soft edge about a pixel wide.
// Premultiplied RGBA8, rows bottom to top.
std::vector<uint8_t> PerformerPicture(uint32_t width, uint32_t height, double centreX);

// RGBA floats 0..1, rows bottom to top.
struct Frame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> rgba;

    const float* At(uint32_t x, uint32_t y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
    float* At(uint32_t x, uint32_t y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// The colour the host's framebuffer holds before every frame: opaque, and no valid output
// of an effect over a transparent background, so a pixel the plug-in did not draw shows.
inline constexpr float kMarker[4] = {0.3f, 0.0f, 0.6f, 1.0f};

// Binds `target` for drawing, sets `viewport`, clears the whole target to the marker, runs
// `draw` (the host call) and reads the whole target back.
Frame DrawHostFrame(ffglhost::Framebuffer& target, const ffglhost::Viewport& viewport,
                    const std::function<void()>& draw);

// The part of `frame` inside `region`.
Frame Crop(const Frame& frame, const ffglhost::Viewport& region);

// Pixels (of the whole frame) that still hold the marker colour exactly.
int MarkerPixels(const Frame& frame);

// Both frames have the same size and no channel differs by more than `tolerance`; on
// failure, how many values differ, the worst pixel and a few others.
::testing::AssertionResult FramesMatch(const Frame& actual, const Frame& expected, float tolerance);

} // namespace testsupport
