/*
 * Compiles fragment programs against a fixed vertex stage that covers the whole target with no
 * vertex buffers, and renders them into a float framebuffer for read-back. Compile builds both
 * stages, links them and wraps the result in a move-only QuadProgram that deletes the GL program
 * when it goes. The uniform setters and RenderToFloats bind through ScopedProgram and
 * ScopedTextureUnits, which record GL's current bindings when built and put them back when
 * destroyed. RenderToFloats also saves and restores the draw framebuffer, vertex array and
 * viewport around its draw.
 */
#include "QuadProgram.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"

#include <array>
#include <cassert>
#include <utility>

namespace testsupport {

// Bit 0 of gl_VertexID gives x and bit 1 gives y, so vertex 2 is corner (0,1) at clip position
// (-1,1). v_uv is interpolated, so a texel x of width 8 sees (x + 0.5) / 8.
const char* const kQuadVertexSource = R"(#version 410 core
out vec2 v_uv;
void main()
{
    // Triangle strip: (-1,-1), (1,-1), (-1,1), (1,1).
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    v_uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

namespace {

// Four strip vertices, matching the corners kQuadVertexSource derives from gl_VertexID 0..3.
constexpr GLsizei kQuadVertexCount = 4;

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A reported length of 0 still gets a one-byte buffer, so data() points at writable memory for
    // GL's terminator.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    // Going through c_str() cuts the string at the first NUL, dropping the terminator GL counts in
    // the log length.
    return log.c_str();
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.c_str();
}

// On success the shader name goes to the caller, who must delete it. On failure the shader is
// deleted here and the error starts with stageName, for example "fragment shader error: ".
ffglhost::Expected<GLuint> CompileStage(GLenum stage, const std::string& source, const char* stageName)
{
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        const std::string log = ShaderLog(shader);
        glDeleteShader(shader);
        return ffglhost::Expected<GLuint>::Failure(std::string(stageName) + " shader error: " + log);
    }
    return ffglhost::Expected<GLuint>::Success(shader);
}

GLint CurrentInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Binds a program for the lifetime of the object.
class ScopedProgram {
public:
    // The previous program is read in the initialiser list, before glUseProgram replaces it.
    explicit ScopedProgram(GLuint program) : m_previous(CurrentInteger(GL_CURRENT_PROGRAM)) { glUseProgram(program); }
    ~ScopedProgram() { glUseProgram(static_cast<GLuint>(m_previous)); }
    ScopedProgram(const ScopedProgram&) = delete;
    ScopedProgram& operator=(const ScopedProgram&) = delete;

private:
    GLint m_previous;
};

// Binds textures to units 0..n-1 and puts back what each unit and the active unit had.
class ScopedTextureUnits {
public:
    // inputs[i] goes to texture unit i, and its sampler uniform is set to i. glUniform1i acts on
    // the current program, so the program must already be bound; RenderToFloats builds
    // ScopedProgram first.
    ScopedTextureUnits(GLuint program, const std::vector<SamplerInput>& inputs)
        : m_activeUnit(CurrentInteger(GL_ACTIVE_TEXTURE))
    {
        for (size_t unit = 0; unit < inputs.size(); ++unit) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            // Each unit's old binding is recorded right after that unit is made active, so the
            // destructor can restore unit by unit.
            m_previous.push_back(CurrentInteger(GL_TEXTURE_BINDING_2D));
            glBindTexture(GL_TEXTURE_2D, inputs[unit].texture);
            glUniform1i(glGetUniformLocation(program, inputs[unit].uniformName.c_str()), static_cast<GLint>(unit));
        }
    }
    ~ScopedTextureUnits()
    {
        for (size_t unit = 0; unit < m_previous.size(); ++unit) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous[unit]));
        }
        // The active unit is restored last because the loop above changed it.
        glActiveTexture(static_cast<GLenum>(m_activeUnit));
    }
    ScopedTextureUnits(const ScopedTextureUnits&) = delete;
    ScopedTextureUnits& operator=(const ScopedTextureUnits&) = delete;

private:
    GLint m_activeUnit;
    std::vector<GLint> m_previous;
};

} // namespace

ffglhost::Expected<QuadProgram> QuadProgram::Compile(const std::string& fragmentSource)
{
    using Result = ffglhost::Expected<QuadProgram>;
    // If the fragment stage fails, the vertex shader already made is deleted so nothing leaks.
    auto vertex = CompileStage(GL_VERTEX_SHADER, kQuadVertexSource, "vertex");
    if (!vertex)
        return Result::Failure(vertex.Error());
    auto fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, "fragment");
    if (!fragment) {
        glDeleteShader(*vertex);
        return Result::Failure(fragment.Error());
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, *vertex);
    glAttachShader(program, *fragment);
    glLinkProgram(program);
    // Deleting attached shaders only marks them; GL frees them when the program is deleted.
    glDeleteShader(*vertex); // freed with the program
    glDeleteShader(*fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        const std::string log = ProgramLog(program);
        glDeleteProgram(program);
        return Result::Failure("link error: " + log);
    }
    return Result::Success(QuadProgram(program));
}

// The moved-from object is left holding 0, so its destructor does not delete the program now owned
// here.
QuadProgram::QuadProgram(QuadProgram&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}

QuadProgram& QuadProgram::operator=(QuadProgram&& other) noexcept
{
    // Without this check a self-move would delete the very program it keeps.
    if (this != &other) {
        if (m_id != 0)
            glDeleteProgram(m_id);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

QuadProgram::~QuadProgram()
{
    if (m_id != 0)
        glDeleteProgram(m_id);
}

void QuadProgram::SetFloat(const char* name, float value) const
{
    // glUniform* writes to the current program, hence the temporary binding. A location of -1 from
    // an unknown name makes the call a no-op.
    ScopedProgram bound(m_id);
    glUniform1f(glGetUniformLocation(m_id, name), value);
}

void QuadProgram::SetInt(const char* name, int value) const
{
    ScopedProgram bound(m_id);
    glUniform1i(glGetUniformLocation(m_id, name), value);
}

void QuadProgram::SetVec2(const char* name, float x, float y) const
{
    ScopedProgram bound(m_id);
    glUniform2f(glGetUniformLocation(m_id, name), x, y);
}

void QuadProgram::SetVec4(const char* name, float x, float y, float z, float w) const
{
    ScopedProgram bound(m_id);
    glUniform4f(glGetUniformLocation(m_id, name), x, y, z, w);
}

std::vector<float> RenderToFloats(const QuadProgram& program, uint32_t width, uint32_t height,
                                  const std::vector<SamplerInput>& inputs)
{
    // A 32-bit float target means the read-back holds the shader's float output without 8-bit
    // rounding.
    auto target = ffglhost::Framebuffer::Create(width, height, ffglhost::PixelFormat::RGBA32F);
    assert(target && "an RGBA32F framebuffer is part of OpenGL 4.1");
    {
        // These bindings are read before anything is changed, so they can be put back after the
        // draw.
        const GLint previousDraw = CurrentInteger(GL_DRAW_FRAMEBUFFER_BINDING);
        const GLint previousVertexArray = CurrentInteger(GL_VERTEX_ARRAY_BINDING);
        std::array<GLint, 4> previousViewport{};
        glGetIntegerv(GL_VIEWPORT, previousViewport.data());

        GLuint vertexArray = 0; // core profile draws need one, even with no attributes
        glGenVertexArrays(1, &vertexArray);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->Id());
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        glBindVertexArray(vertexArray);
        {
            ScopedProgram bound(program.Id());
            ScopedTextureUnits textures(program.Id(), inputs);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, kQuadVertexCount);
        }
        glBindVertexArray(static_cast<GLuint>(previousVertexArray));
        glDeleteVertexArrays(1, &vertexArray);
        glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    }
    // Reads the target by its id after the old bindings are back; rows come bottom to top, as GL
    // returns them.
    return ffglhost::ReadPixelsRGBAFloat(target->Id(), {0, 0, width, height});
}

} // namespace testsupport
