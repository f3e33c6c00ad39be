/*
 * Helpers for tests that drive the plug-in as a host would: finding the library, switching it to
 * host time, making a synthetic performer picture, and drawing a frame into a target framebuffer
 * that is then read back as floats. DrawHostFrame first fills the target with kMarker, so
 * MarkerPixels can count the pixels that a draw left untouched. Crop cuts out a region, and
 * FramesMatch compares two frames value by value within a tolerance.
 */
#include "HostFrames.h"

#include "ffglhost/PixelReadBack.h"
#include "ffglhost/ProcessEnvironment.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace testsupport {

std::string GlimboPath()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    return path ? path : "VorGlimbo.so";
}

void AnimateByHostTime()
{
    ASSERT_TRUE(ffglhost::SetEnvironmentValue("FFGL_TIME_FROM_HOST", "1"));
}

std::vector<uint8_t> PerformerPicture(uint32_t width, uint32_t height, double centreX)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(std::size_t(width) * height * 4);
    const double aspect = double(width) / double(height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            // The ellipse is centred at (centreX, 0.55); scaling by aspect puts dx in frame
            // heights, so its radii are 0.14 of the height across and 0.25 of the height up.
            const double dx = (u - centreX) * aspect / 0.14, dy = (v - 0.55) / 0.25;
            // Distance to the outline in pixels of the frame height, negative inside.
            const double edge = (std::sqrt(dx * dx + dy * dy) - 1.0) * 0.25 * height;
            // This gives a one-pixel antialiased rim: edge -0.5 gives full alpha, 0 gives half,
            // 0.5 or more gives none.
            const double a = std::clamp(0.5 - edge, 0.0, 1.0);
            const double colour[3] = {0.9 - 0.3 * v, 0.35 + 0.4 * u, 0.1 + 0.2 * v};
            for (double c : colour)
                rgba.push_back(uint8_t(std::lround(c * a * 255.0)));
            rgba.push_back(uint8_t(std::lround(a * 255.0)));
        }
    return rgba;
}

Frame DrawHostFrame(ffglhost::Framebuffer& target, const ffglhost::Viewport& viewport,
                    const std::function<void()>& draw)
{
    // The clear comes first, so any pixel the draw does not write keeps the marker.
    target.Clear(kMarker[0], kMarker[1], kMarker[2], kMarker[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, target.Id());
    glViewport(GLint(viewport.x), GLint(viewport.y), GLsizei(viewport.width), GLsizei(viewport.height));
    draw();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Frame frame;
    frame.width = target.Width();
    frame.height = target.Height();
    // The whole target is read, not just the viewport, so pixels outside it can be checked as
    // well.
    frame.rgba = ffglhost::ReadPixelsRGBAFloat(target.Id(), {0, 0, frame.width, frame.height});
    return frame;
}

Frame Crop(const Frame& frame, const ffglhost::Viewport& region)
{
    Frame part;
    part.width = region.width;
    part.height = region.height;
    part.rgba.reserve(std::size_t(region.width) * region.height * 4);
    for (uint32_t y = 0; y < region.height; ++y) {
        const float* row = frame.At(region.x, region.y + y);
        // Each row of the region is copied as region.width × 4 contiguous floats.
        part.rgba.insert(part.rgba.end(), row, row + std::size_t(region.width) * 4);
    }
    return part;
}

int MarkerPixels(const Frame& frame)
{
    int count = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
        // The marker went through the framebuffer's format: compare within half a step of 8 bits.
        bool marker = true;
        for (int c = 0; c < 4; ++c)
            marker = marker && std::fabs(frame.rgba[i + c] - kMarker[c]) < 0.5f / 255.0f;
        count += marker ? 1 : 0;
    }
    return count;
}

::testing::AssertionResult FramesMatch(const Frame& actual, const Frame& expected, float tolerance)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "sizes differ: " << actual.width << " x " << actual.height
                                             << " against " << expected.width << " x " << expected.height;
    int differing = 0;
    float worst = 0.0f;
    std::size_t worstAt = 0;
    std::ostringstream samples;
    for (std::size_t i = 0; i < actual.rgba.size(); ++i) {
        const float d = std::fabs(actual.rgba[i] - expected.rgba[i]);
        // Written as a negated <= so that a NaN difference counts as differing.
        if (!(d <= tolerance)) {
            // Only the first four differences are listed, but all of them are counted.
            if (++differing <= 4)
                samples << "\n  pixel (" << i / 4 % actual.width << ", " << i / 4 / actual.width << ")."
                        << "rgba"[i % 4] << ": " << actual.rgba[i] << " against " << expected.rgba[i];
            if (!(d <= worst)) {
                worst = d;
                worstAt = i;
            }
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " values differ by more than " << tolerance << "; worst "
                                         << worst << " at pixel (" << worstAt / 4 % actual.width << ", "
                                         << worstAt / 4 / actual.width << ")" << samples.str();
}

} // namespace testsupport
