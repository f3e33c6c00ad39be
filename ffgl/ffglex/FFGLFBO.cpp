#include "ffgl/ffglex/FFGLFBO.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

#include <utility>

namespace ffglex {

FFGLFBO::FFGLFBO(FFGLFBO&& other) noexcept
    : fbo(std::exchange(other.fbo, 0)), texture(std::exchange(other.texture, 0)), width(std::exchange(other.width, 0)),
      height(std::exchange(other.height, 0))
{
}

FFGLFBO& FFGLFBO::operator=(FFGLFBO&& other) noexcept
{
    if (this != &other) {
        Release();
        fbo = std::exchange(other.fbo, 0);
        texture = std::exchange(other.texture, 0);
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
    }
    return *this;
}

FFGLFBO::~FFGLFBO()
{
    Release();
}

bool FFGLFBO::Initialise(GLsizei w, GLsizei h, GLenum internalFormat)
{
    Release();
    if (w <= 0 || h <= 0)
        return false;
    // Success is decided without the shared error flag: it may hold an error the host (or
    // an earlier plug-in of its chain) left pending, which would fail every allocation and
    // be taken from the host by reading it. Asking for the largest size first also keeps
    // GL's refusal of a bigger texture out of the host's context.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (w > maxSize || h > maxSize)
        return false;
    glGenTextures(1, &texture);
    GLint allocatedWidth = 0;
    GLint allocatedHeight = 0;
    {
        ScopedTextureBinding textureBinding(texture);
        const GLenum type = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), w, h, 0, GL_RGBA, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A refused image leaves level 0 empty; one without storage makes the framebuffer
        // incomplete below.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &allocatedWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &allocatedHeight);
    }
    if (allocatedWidth != w || allocatedHeight != h) {
        Release();
        return false;
    }
    glGenFramebuffers(1, &fbo);
    GLenum status = GL_FRAMEBUFFER_UNSUPPORTED;
    {
        ScopedFBOBinding binding(fbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    width = w;
    height = h;
    return true;
}

void FFGLFBO::Release()
{
    if (fbo)
        glDeleteFramebuffers(1, &fbo);
    if (texture)
        glDeleteTextures(1, &texture);
    fbo = texture = 0;
    width = height = 0;
}

void FFGLFBO::ClearToTransparent() const
{
    if (!fbo)
        return;
    ScopedDrawFBOBinding binding(fbo);
    GLfloat previous[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

} // namespace ffglex
