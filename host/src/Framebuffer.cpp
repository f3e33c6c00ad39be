/*
 * Owns a GL framebuffer object with one colour texture attached, and reports a failure when the
 * result is incomplete. A move hands over the id and leaves 0 behind, so only one object deletes
 * it. Clear fills the colour attachment and puts back the clear colour, colour mask and scissor
 * test it changed.
 */
#include "ffglhost/Framebuffer.h"

#include "ScopedGlBindings.h"

#include <array>
#include <cstdio>
#include <utility>

namespace ffglhost {

Expected<Framebuffer> Framebuffer::Create(uint32_t width, uint32_t height, PixelFormat format)
{
    Framebuffer framebuffer;
    framebuffer.m_colour = Texture2D::Create(width, height, format);
    // The id is stored before the completeness check, so on failure this object's destructor
    // deletes it.
    glGenFramebuffers(1, &framebuffer.m_id);

    ScopedFramebufferBinding binding(GL_DRAW_FRAMEBUFFER, framebuffer.m_id);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, framebuffer.m_colour.Id(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char text[96];
        // snprintf cuts the text to fit 96 bytes.
        std::snprintf(text, sizeof text, "framebuffer %ux%u incomplete (status 0x%04X)", width, height, status);
        return Expected<Framebuffer>::Failure(text);
    }
    return Expected<Framebuffer>::Success(std::move(framebuffer));
}

Framebuffer::Framebuffer(Framebuffer&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)), m_colour(std::move(other.m_colour))
{
}

Framebuffer& Framebuffer::operator=(Framebuffer&& other) noexcept
{
    if (this != &other) {
        // The old framebuffer is released before the other's id is taken.
        Destroy();
        m_id = std::exchange(other.m_id, 0);
        m_colour = std::move(other.m_colour);
    }
    return *this;
}

Framebuffer::~Framebuffer()
{
    Destroy();
}

void Framebuffer::Destroy()
{
    if (m_id != 0)
        glDeleteFramebuffers(1, &m_id);
    // Resetting to 0 makes a second Destroy, or destruction after a move, do nothing.
    m_id = 0;
}

void Framebuffer::Clear(float red, float green, float blue, float alpha)
{
    ScopedFramebufferBinding binding(GL_DRAW_FRAMEBUFFER, m_id);
    std::array<GLfloat, 4> previousColour{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previousColour.data());
    std::array<GLboolean, 4> previousMask{};
    glGetBooleanv(GL_COLOR_WRITEMASK, previousMask.data());
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

    // A scissor box or a write mask left on would limit the clear to part of the image or to some
    // channels.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);

    // The changed state is put back so that callers find it as they left it.
    glClearColor(previousColour[0], previousColour[1], previousColour[2], previousColour[3]);
    glColorMask(previousMask[0], previousMask[1], previousMask[2], previousMask[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

} // namespace ffglhost
