// One linked GL program. Uniform locations are read once after linking and kept, so that
// setting a uniform by name never asks the driver.
#pragma once

#include <GL/glew.h>

#include <string>
#include <utility>
#include <vector>

namespace ffglex {

class FFGLShader {
public:
    FFGLShader() = default; // empty, no GL call
    FFGLShader(FFGLShader&& other) noexcept;
    FFGLShader& operator=(FFGLShader&& other) noexcept;
    FFGLShader(const FFGLShader&) = delete;
    FFGLShader& operator=(const FFGLShader&) = delete;
    ~FFGLShader(); // frees a program that is still owned; empty objects make no GL call

    // True only when both stages compile and the program links; otherwise everything is
    // deleted and the log goes to the kit's log output, naming the program when
    // `programName` is given.
    bool Compile(const std::string& vertexText, const std::string& fragmentText, const char* programName = nullptr);
    void FreeGLResources();

    bool IsReady() const { return program != 0; }
    GLuint GetGLID() const { return program; }

    // -1 when the program has no active uniform of that name.
    GLint FindUniform(const char* name) const;

    // Setters by uniform name; a name the program does not use is ignored. They write
    // into this program whether or not it is bound.
    void Set(const char* name, float value) const;
    void Set(const char* name, float x, float y) const;
    void Set(const char* name, float x, float y, float z, float w) const;
    void Set(const char* name, int value) const;

private:
    GLuint program = 0;
    std::vector<std::pair<std::string, GLint>> uniforms; // sorted by name
};

} // namespace ffglex
