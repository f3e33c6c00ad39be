// Two triangles over clip space: attribute 0 the position, attribute 1 the uv (0 to 1,
// v = 1 on top).
#pragma once

#include <GL/glew.h>

namespace ffglex {

class FFGLScreenQuad {
public:
    FFGLScreenQuad() = default;
    FFGLScreenQuad(FFGLScreenQuad&& other) noexcept;
    FFGLScreenQuad& operator=(FFGLScreenQuad&& other) noexcept;
    FFGLScreenQuad(const FFGLScreenQuad&) = delete;
    FFGLScreenQuad& operator=(const FFGLScreenQuad&) = delete;
    ~FFGLScreenQuad();

    [[nodiscard]] bool Initialise();
    void Draw() const; // six vertices with the current program
    void Release();
    bool IsReady() const { return vao != 0; }

private:
    GLuint vao = 0;
    GLuint vbo = 0;
};

} // namespace ffglex
