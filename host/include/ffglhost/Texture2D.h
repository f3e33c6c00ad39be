// An owned 2D texture (linear filtering, clamp to edge) holding a picture in its
// lower-left corner, as hosts allocate video frames.
#pragma once

#include "ffglhost/PixelFormat.h"

#include <GL/glew.h>

#include <cstdint>

namespace ffglhost {

class Texture2D {
public:
    // No GL object; touches no GL.
    Texture2D() = default;
    // A width x height texture cleared to transparent black.
    static Texture2D Create(uint32_t width, uint32_t height, PixelFormat format);

    Texture2D(Texture2D&& other) noexcept;
    Texture2D& operator=(Texture2D&& other) noexcept;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
    ~Texture2D();

    // Writes a width x height picture (RGBA, rows bottom to top, tightly packed) into the
    // lower-left corner; the rest of the texture keeps its content.
    void UploadPicture(uint32_t width, uint32_t height, const uint8_t* rgba);
    void UploadPicture(uint32_t width, uint32_t height, const float* rgba);

    GLuint Id() const { return m_id; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    PixelFormat Format() const { return m_format; }

private:
    void Upload(uint32_t width, uint32_t height, GLenum type, const void* pixels);
    void Destroy();

    GLuint m_id = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    PixelFormat m_format = PixelFormat::RGBA8;
};

} // namespace ffglhost
