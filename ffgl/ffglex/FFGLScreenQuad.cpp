/*
 * Owns one vertex array and one buffer holding a full-screen quad. Initialise uploads the fixed
 * vertices and records the attribute layout inside the vertex array, so Draw only binds it and
 * issues six vertices. A move hands over both names and leaves the source empty, so its Release
 * deletes nothing.
 */
#include "ffgl/ffglex/FFGLScreenQuad.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

#include <utility>

namespace ffglex {
namespace {

struct QuadVertex {
    float x, y, u, v;
};

// Clip-space x and y, then uv, per vertex; the two triangles share the corners (-1,-1) and (1,1),
// where uv is (0,0) and (1,1).
constexpr QuadVertex kQuad[6] = {
    {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
    {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f},  {-1.0f, 1.0f, 0.0f, 1.0f},
};

} // namespace

FFGLScreenQuad::FFGLScreenQuad(FFGLScreenQuad&& other) noexcept
    : vao(std::exchange(other.vao, 0)), vbo(std::exchange(other.vbo, 0))
{
}

FFGLScreenQuad& FFGLScreenQuad::operator=(FFGLScreenQuad&& other) noexcept
{
    if (this != &other) {
        Release();
        vao = std::exchange(other.vao, 0);
        vbo = std::exchange(other.vbo, 0);
    }
    return *this;
}

FFGLScreenQuad::~FFGLScreenQuad()
{
    Release();
}

bool FFGLScreenQuad::Initialise()
{
    Release();
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    if (!vao || !vbo) {
        Release();
        return false;
    }
    // The host's array-buffer binding comes back on return, but the attribute pointers already
    // hold vbo inside vao.
    ScopedVAOBinding vaoBinding(vao);
    ScopedVBOBinding vboBinding(vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    return true;
}

void FFGLScreenQuad::Draw() const
{
    ScopedVAOBinding vaoBinding(vao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void FFGLScreenQuad::Release()
{
    if (vbo)
        glDeleteBuffers(1, &vbo);
    if (vao)
        glDeleteVertexArrays(1, &vao);
    vao = vbo = 0;
}

} // namespace ffglex
