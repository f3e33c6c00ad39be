// Fragment programs drawn over a full-screen quad, for checking what a GLSL function
// computes against a CPU reference:
//
//   auto program = testsupport::QuadProgram::Compile(R"(#version 410 core
//       in vec2 v_uv;          // 0..1 across the target, texel centres
//       out vec4 fragColor;
//       void main() { fragColor = vec4(myFunction(v_uv.x), 0.0, 0.0, 1.0); })");
//   ASSERT_TRUE(program) << program.Error();
//   std::vector<float> texels = testsupport::RenderToFloats(*program, 16, 1);
//
// gl_FragCoord.xy - 0.5 is the integer texel position when the grid of inputs is easier
// to index that way. Read-back is exact float32 (an RGBA32F target).
#pragma once

#include "ffglhost/Expected.h"

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The vertex stage of every QuadProgram: four vertices from gl_VertexID, no buffers; it
// hands the fragment stage `in vec2 v_uv`.
extern const char* const kQuadVertexSource;

class QuadProgram {
public:
    // Compiles and links; the error holds the stage and the compiler's log.
    static ffglhost::Expected<QuadProgram> Compile(const std::string& fragmentSource);

    QuadProgram(QuadProgram&& other) noexcept;
    QuadProgram& operator=(QuadProgram&& other) noexcept;
    QuadProgram(const QuadProgram&) = delete;
    QuadProgram& operator=(const QuadProgram&) = delete;
    ~QuadProgram();

    GLuint Id() const { return m_id; }

    // Uniform setters; each binds the program for the call and puts back the previous one.
    // A name the program does not use is ignored, as GL does.
    void SetFloat(const char* name, float value) const;
    void SetInt(const char* name, int value) const;
    void SetVec2(const char* name, float x, float y) const;
    void SetVec4(const char* name, float x, float y, float z, float w) const;

private:
    explicit QuadProgram(GLuint id) : m_id(id) {}

    GLuint m_id = 0;
};

// A texture bound for the draw to the sampler uniform of this name.
struct SamplerInput {
    std::string uniformName;
    GLuint texture = 0;
};

// Draws the program over a whole width x height RGBA32F target and returns its texels:
// 4 floats each, rows bottom to top. Expects GL's default blend, depth and scissor state
// and leaves every binding it touches as it found it.
std::vector<float> RenderToFloats(const QuadProgram& program, uint32_t width, uint32_t height,
                                  const std::vector<SamplerInput>& inputs = {});

} // namespace testsupport
