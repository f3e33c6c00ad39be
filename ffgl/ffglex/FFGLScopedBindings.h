// Scoped GL bindings: each binds on construction and restores what was bound before when
// it ends (at scope exit, or earlier through EndScope). The plug-in lives inside the
// host's context, so nothing may stay bound after a call returns.
#pragma once

#include <GL/glew.h>

namespace ffglex {

// Base of the scoped bindings: remembers the previous name and restores it once.
template <typename Derived>
class ScopedBinding {
public:
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;
    ~ScopedBinding() { EndScope(); }

    void EndScope()
    {
        if (active) {
            static_cast<Derived*>(this)->Restore(previous);
            active = false;
        }
    }

protected:
    explicit ScopedBinding(GLenum query)
    {
        GLint name = 0;
        glGetIntegerv(query, &name);
        previous = GLuint(name);
    }
    GLuint previous = 0;
    bool active = true;
};

class ScopedShaderBinding : public ScopedBinding<ScopedShaderBinding> {
public:
    explicit ScopedShaderBinding(GLuint program) : ScopedBinding(GL_CURRENT_PROGRAM) { glUseProgram(program); }
    void Restore(GLuint name) { glUseProgram(name); }
};

class ScopedVAOBinding : public ScopedBinding<ScopedVAOBinding> {
public:
    explicit ScopedVAOBinding(GLuint vao) : ScopedBinding(GL_VERTEX_ARRAY_BINDING) { glBindVertexArray(vao); }
    void Restore(GLuint name) { glBindVertexArray(name); }
};

class ScopedVBOBinding : public ScopedBinding<ScopedVBOBinding> {
public:
    explicit ScopedVBOBinding(GLuint vbo) : ScopedBinding(GL_ARRAY_BUFFER_BINDING)
    {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
    }
    void Restore(GLuint name) { glBindBuffer(GL_ARRAY_BUFFER, name); }
};

class ScopedSamplerActivation : public ScopedBinding<ScopedSamplerActivation> {
public:
    explicit ScopedSamplerActivation(GLuint unit) : ScopedBinding(GL_ACTIVE_TEXTURE)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
    }
    void Restore(GLuint name) { glActiveTexture(GLenum(name)); }
};

// Binds a 2D texture on the active unit.
class ScopedTextureBinding : public ScopedBinding<ScopedTextureBinding> {
public:
    explicit ScopedTextureBinding(GLuint texture) : ScopedBinding(GL_TEXTURE_BINDING_2D)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    void Restore(GLuint name) { glBindTexture(GL_TEXTURE_2D, name); }
};

class ScopedDrawFBOBinding : public ScopedBinding<ScopedDrawFBOBinding> {
public:
    explicit ScopedDrawFBOBinding(GLuint fbo) : ScopedBinding(GL_DRAW_FRAMEBUFFER_BINDING)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    }
    void Restore(GLuint name) { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name); }
};

class ScopedReadFBOBinding : public ScopedBinding<ScopedReadFBOBinding> {
public:
    explicit ScopedReadFBOBinding(GLuint fbo) : ScopedBinding(GL_READ_FRAMEBUFFER_BINDING)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    }
    void Restore(GLuint name) { glBindFramebuffer(GL_READ_FRAMEBUFFER, name); }
};

// Both framebuffer bindings, restored separately (a host may have bound different ones).
class ScopedFBOBinding {
public:
    explicit ScopedFBOBinding(GLuint fbo) : read(fbo), draw(fbo) {}
    void EndScope()
    {
        draw.EndScope();
        read.EndScope();
    }

private:
    ScopedReadFBOBinding read;
    ScopedDrawFBOBinding draw;
};

// A 2D texture bound on a given unit; on exit the unit's previous texture and the
// previously active unit come back.
class ScopedTextureUnitBinding {
public:
    ScopedTextureUnitBinding(GLuint unit, GLuint texture) : activation(unit), binding(texture)
    {
        activation.EndScope(); // leave the active unit as found while bound
        unitIndex = unit;
    }
    ScopedTextureUnitBinding(const ScopedTextureUnitBinding&) = delete;
    ScopedTextureUnitBinding& operator=(const ScopedTextureUnitBinding&) = delete;
    ~ScopedTextureUnitBinding() { EndScope(); }
    void EndScope()
    {
        if (!ended) {
            ScopedSamplerActivation unit(unitIndex);
            binding.EndScope();
            ended = true;
        }
    }

private:
    ScopedSamplerActivation activation;
    ScopedTextureBinding binding;
    GLuint unitIndex = 0;
    bool ended = false;
};

class ScopedViewport {
public:
    ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height)
    {
        glGetIntegerv(GL_VIEWPORT, previous);
        glViewport(x, y, width, height);
    }
    ScopedViewport(const ScopedViewport&) = delete;
    ScopedViewport& operator=(const ScopedViewport&) = delete;
    ~ScopedViewport() { EndScope(); }
    void EndScope()
    {
        if (active) {
            glViewport(previous[0], previous[1], previous[2], previous[3]);
            active = false;
        }
    }

private:
    GLint previous[4] = {0, 0, 0, 0};
    bool active = true;
};

} // namespace ffglex
