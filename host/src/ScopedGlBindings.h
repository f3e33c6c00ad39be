// Scoped GL bindings: each binds on construction and puts back what it found on
// destruction, so the host's helpers never change the state a plug-in is handed.
#pragma once

#include <GL/glew.h>

namespace ffglhost {

inline GLint CurrentInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The 2D texture of the active unit.
class ScopedTexture2DBinding {
public:
    explicit ScopedTexture2DBinding(GLuint texture) : m_previous(CurrentInteger(GL_TEXTURE_BINDING_2D))
    {
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ~ScopedTexture2DBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous)); }
    ScopedTexture2DBinding(const ScopedTexture2DBinding&) = delete;
    ScopedTexture2DBinding& operator=(const ScopedTexture2DBinding&) = delete;

private:
    GLint m_previous;
};

// A buffer target, typically unbound so that pixel transfers use client memory.
class ScopedBufferBinding {
public:
    ScopedBufferBinding(GLenum target, GLenum bindingQuery, GLuint buffer)
        : m_target(target), m_previous(CurrentInteger(bindingQuery))
    {
        glBindBuffer(m_target, buffer);
    }
    ~ScopedBufferBinding() { glBindBuffer(m_target, static_cast<GLuint>(m_previous)); }
    ScopedBufferBinding(const ScopedBufferBinding&) = delete;
    ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

private:
    GLenum m_target;
    GLint m_previous;
};

class ScopedPixelStore {
public:
    ScopedPixelStore(GLenum name, GLint value) : m_name(name), m_previous(CurrentInteger(name))
    {
        glPixelStorei(m_name, value);
    }
    ~ScopedPixelStore() { glPixelStorei(m_name, m_previous); }
    ScopedPixelStore(const ScopedPixelStore&) = delete;
    ScopedPixelStore& operator=(const ScopedPixelStore&) = delete;

private:
    GLenum m_name;
    GLint m_previous;
};

// GL_READ_FRAMEBUFFER or GL_DRAW_FRAMEBUFFER.
class ScopedFramebufferBinding {
public:
    ScopedFramebufferBinding(GLenum target, GLuint framebuffer)
        : m_target(target), m_previous(CurrentInteger(target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_BINDING
                                                                                    : GL_DRAW_FRAMEBUFFER_BINDING))
    {
        glBindFramebuffer(m_target, framebuffer);
    }
    ~ScopedFramebufferBinding() { glBindFramebuffer(m_target, static_cast<GLuint>(m_previous)); }
    ScopedFramebufferBinding(const ScopedFramebufferBinding&) = delete;
    ScopedFramebufferBinding& operator=(const ScopedFramebufferBinding&) = delete;

private:
    GLenum m_target;
    GLint m_previous;
};

} // namespace ffglhost
