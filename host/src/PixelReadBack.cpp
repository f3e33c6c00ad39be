/*
 * Reads a rectangle of a framebuffer back into client memory as tightly packed RGBA bytes or
 * floats. The read framebuffer, pack buffer and pack pixel-store state are changed only for the
 * duration of the read.
 */
#include "ffglhost/PixelReadBack.h"

#include "ScopedGlBindings.h"

namespace ffglhost {
namespace {

constexpr size_t kRgbaChannels = 4;

template <typename Value>
std::vector<Value> ReadPixels(GLuint framebuffer, const Viewport& region, GLenum type)
{
    // Four values per pixel, so a 3x2 region allocates 24 elements; widening to size_t before
    // multiplying keeps large regions from overflowing 32-bit arithmetic.
    std::vector<Value> pixels(size_t(region.width) * region.height * kRgbaChannels);
    ScopedFramebufferBinding binding(GL_READ_FRAMEBUFFER, framebuffer);
    // With no pixel pack buffer bound, glReadPixels writes to pixels.data() instead of treating
    // the pointer as a buffer offset.
    ScopedBufferBinding packBuffer(GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, 0);
    // Alignment 1 and row length 0 place rows back to back with no padding, matching the vector
    // size computed above.
    ScopedPixelStore alignment(GL_PACK_ALIGNMENT, 1);
    ScopedPixelStore rowLength(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(static_cast<GLint>(region.x), static_cast<GLint>(region.y), static_cast<GLsizei>(region.width),
                 static_cast<GLsizei>(region.height), GL_RGBA, type, pixels.data());
    return pixels;
}

} // namespace

std::vector<uint8_t> ReadPixelsRGBA8(GLuint framebuffer, const Viewport& region)
{
    return ReadPixels<uint8_t>(framebuffer, region, GL_UNSIGNED_BYTE);
}

std::vector<float> ReadPixelsRGBAFloat(GLuint framebuffer, const Viewport& region)
{
    return ReadPixels<float>(framebuffer, region, GL_FLOAT);
}

} // namespace ffglhost
