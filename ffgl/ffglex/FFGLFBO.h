// A framebuffer object with one colour texture: linear filtering, clamp to edge. The
// internal format decides what a texel holds: bytes (RGBA8), 16-bit normalised steps
// (RGBA16, RG16) or floats (RGBA16F, RGBA32F).
#pragma once

#include <GL/glew.h>

namespace ffglex {

class FFGLFBO {
public:
    FFGLFBO() = default;
    FFGLFBO(FFGLFBO&& other) noexcept;
    FFGLFBO& operator=(FFGLFBO&& other) noexcept;
    FFGLFBO(const FFGLFBO&) = delete;
    FFGLFBO& operator=(const FFGLFBO&) = delete;
    ~FFGLFBO();

    // False (and nothing kept) when the framebuffer is not complete.
    [[nodiscard]] bool Initialise(GLsizei width, GLsizei height, GLenum internalFormat = GL_RGBA8);
    void Release();

    bool IsReady() const { return fbo != 0; }
    GLuint GetGLID() const { return fbo; }
    GLuint GetTextureID() const { return texture; }
    GLsizei GetWidth() const { return width; }
    GLsizei GetHeight() const { return height; }

    // Clears the colour texture to transparent black, keeping the host's bindings and
    // clear colour.
    void ClearToTransparent() const;

private:
    GLuint fbo = 0;
    GLuint texture = 0;
    GLsizei width = 0;
    GLsizei height = 0;
};

} // namespace ffglex
