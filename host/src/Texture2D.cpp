/*
 * Owns one GL 2D texture of fixed size and format, created zeroed and later filled from byte or
 * float RGBA pixels. Each GL call runs inside scoped bindings, so the texture binding, unpack
 * buffer and unpack pixel-store settings are as they were once a method returns. Moving hands the
 * texture name over; the moved-from object holds 0 and deletes nothing.
 */
#include "ffglhost/Texture2D.h"

#include "ScopedGlBindings.h"

#include <cassert>
#include <utility>
#include <vector>

namespace ffglhost {
namespace {

constexpr int kRgbaChannels = 4;

// Any value other than the two float formats, including RGBA8, maps to GL_RGBA8.
GLint InternalFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGBA32F:
        return GL_RGBA32F;
    case PixelFormat::RGBA16F:
        return GL_RGBA16F;
    case PixelFormat::RGBA8:
        break;
    }
    return GL_RGBA8;
}

} // namespace

Texture2D Texture2D::Create(uint32_t width, uint32_t height, PixelFormat format)
{
    assert(width > 0 && height > 0);
    Texture2D texture;
    texture.m_width = width;
    texture.m_height = height;
    texture.m_format = format;
    glGenTextures(1, &texture.m_id);

    ScopedTexture2DBinding binding(texture.m_id);
    // With no unpack buffer bound, the pixel pointer is read from client memory. Alignment 1 with
    // row length 0 makes GL read rows packed tight at width × 4 components, whatever the caller
    // had set.
    ScopedBufferBinding unpackBuffer(GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING, 0);
    ScopedPixelStore alignment(GL_UNPACK_ALIGNMENT, 1);
    ScopedPixelStore rowLength(GL_UNPACK_ROW_LENGTH, 0);
    // GL leaves a new texture's content undefined; start from known zeros.
    const std::vector<uint8_t> zeros(size_t(width) * height * kRgbaChannels, 0);
    // The zero bytes are converted to the internal format, so float textures also start at 0.0.
    glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat(format), static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

Texture2D::Texture2D(Texture2D&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)), m_width(other.m_width), m_height(other.m_height), m_format(other.m_format)
{
}

Texture2D& Texture2D::operator=(Texture2D&& other) noexcept
{
    if (this != &other) {
        // The self-move check keeps Destroy from deleting the texture that is about to be taken
        // over.
        Destroy();
        m_id = std::exchange(other.m_id, 0);
        m_width = other.m_width;
        m_height = other.m_height;
        m_format = other.m_format;
    }
    return *this;
}

Texture2D::~Texture2D()
{
    Destroy();
}

void Texture2D::Destroy()
{
    if (m_id != 0)
        glDeleteTextures(1, &m_id);
    m_id = 0;
}

void Texture2D::UploadPicture(uint32_t width, uint32_t height, const uint8_t* rgba)
{
    Upload(width, height, GL_UNSIGNED_BYTE, rgba);
}

void Texture2D::UploadPicture(uint32_t width, uint32_t height, const float* rgba)
{
    Upload(width, height, GL_FLOAT, rgba);
}

void Texture2D::Upload(uint32_t width, uint32_t height, GLenum type, const void* pixels)
{
    assert(m_id != 0 && width <= m_width && height <= m_height);
    ScopedTexture2DBinding binding(m_id);
    ScopedBufferBinding unpackBuffer(GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING, 0);
    ScopedPixelStore alignment(GL_UNPACK_ALIGNMENT, 1);
    ScopedPixelStore rowLength(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, type,
                    pixels);
}

} // namespace ffglhost
