/*
 * Compiles and links a vertex and a fragment stage, sends failures to the host log, and builds a
 * name-sorted table of uniform locations. FindUniform binary-searches that table for the setters.
 * Compile frees any earlier program first, so a failed compile leaves the object empty. Attributes
 * 0 and 1 are bound to vPosition and vUV before linking, which matches the screen quad's attribute
 * layout.
 */
#include "ffgl/ffglex/FFGLShader.h"

#include "ffgl/FFGLLog.h"

#include <algorithm>
#include <cstring>

namespace ffglex {
namespace {

// Allocates at least one byte so &log[0] is valid when the reported length is zero, then trims the
// string to the characters written, which excludes the terminator.
std::string InfoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    GLsizei written = 0;
    if (isProgram)
        glGetProgramInfoLog(object, GLsizei(log.size()), &written, &log[0]);
    else
        glGetShaderInfoLog(object, GLsizei(log.size()), &written, &log[0]);
    log.resize(size_t(written));
    return log;
}

// Returns the shader name, or 0 after logging the prefix followed by the compile log and deleting
// the shader.
GLuint CompileStage(GLenum stage, const std::string& text, const char* errorPrefix)
{
    const GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        FFGLLog::LogToHost((errorPrefix + InfoLog(shader, false)).c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// The source is left with program 0 and an emptied table, so its destructor makes no GL call.
FFGLShader::FFGLShader(FFGLShader&& other) noexcept
    : program(std::exchange(other.program, 0)), uniforms(std::move(other.uniforms))
{
}

FFGLShader& FFGLShader::operator=(FFGLShader&& other) noexcept
{
    // Without this check, FreeGLResources would delete the very program about to be taken over.
    if (this != &other) {
        FreeGLResources();
        program = std::exchange(other.program, 0);
        uniforms = std::move(other.uniforms);
    }
    return *this;
}

FFGLShader::~FFGLShader()
{
    FreeGLResources();
}

bool FFGLShader::Compile(const std::string& vertexText, const std::string& fragmentText, const char* programName)
{
    FreeGLResources();
    // "Fragment Shader error: ", or "Fragment Shader error in the mask program: ".
    const std::string where = programName ? std::string(" in the ") + programName + " program: " : std::string(": ");
    // The prefix string is a temporary that lives until the end of this full expression, which
    // covers the whole CompileStage call.
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexText, ("Vertex Shader error" + where).c_str());
    if (!vertex)
        return false;
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentText, ("Fragment Shader error" + where).c_str());
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    const GLuint linked = glCreateProgram();
    glAttachShader(linked, vertex);
    glAttachShader(linked, fragment);
    // Attribute bindings take effect only at link time, so they must come before glLinkProgram.
    glBindAttribLocation(linked, 0, "vPosition");
    glBindAttribLocation(linked, 1, "vUV");
    glLinkProgram(linked);
    // The linked program no longer needs the stage objects, so they are detached and deleted on
    // both the success and the failure path.
    glDetachShader(linked, vertex);
    glDetachShader(linked, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(linked, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        FFGLLog::LogToHost(("Shader link error" + where + InfoLog(linked, true)).c_str());
        glDeleteProgram(linked);
        return false;
    }
    program = linked;

    GLint count = 0, maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // maxLength counts the terminator, and length below does not, so uniformName receives exactly
    // the name.
    std::string name(size_t(std::max(maxLength, 1)), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), GLsizei(name.size()), &length, &size, &type, &name[0]);
        std::string uniformName(name.data(), size_t(length));
        const GLint location = glGetUniformLocation(program, uniformName.c_str());
        if (location < 0)
            continue; // a uniform-block member
        // Arrays are reported as "name[0]"; make them reachable by their bare name too.
        const size_t bracket = uniformName.find('[');
        // For example, "weights[0]" yields the entries "weights" and "weights[0]", both with the
        // location of element 0.
        if (bracket != std::string::npos)
            uniforms.emplace_back(uniformName.substr(0, bracket), location);
        uniforms.emplace_back(std::move(uniformName), location);
    }
    // Pairs compare by name first, and that ascending order is what the lower_bound in FindUniform
    // relies on.
    std::sort(uniforms.begin(), uniforms.end());
    return true;
}

void FFGLShader::FreeGLResources()
{
    // Resetting to 0 means a repeated call, or the destructor, deletes nothing further.
    if (program) {
        glDeleteProgram(program);
        program = 0;
    }
    uniforms.clear();
}

GLint FFGLShader::FindUniform(const char* name) const
{
    // Compares with strcmp directly against the C string, so a lookup builds no std::string; the
    // equality test below rejects the neighbour lower_bound lands on when the name is absent.
    const auto it = std::lower_bound(uniforms.begin(), uniforms.end(), name,
                                     [](const std::pair<std::string, GLint>& entry, const char* key) {
                                         return std::strcmp(entry.first.c_str(), key) < 0;
                                     });
    if (it != uniforms.end() && std::strcmp(it->first.c_str(), name) == 0)
        return it->second;
    return -1;
}

void FFGLShader::Set(const char* name, float value) const
{
    const GLint location = FindUniform(name);
    // A -1 location skips the GL call altogether.
    if (location >= 0)
        glProgramUniform1f(program, location, value);
}

void FFGLShader::Set(const char* name, float x, float y) const
{
    const GLint location = FindUniform(name);
    if (location >= 0)
        glProgramUniform2f(program, location, x, y);
}

void FFGLShader::Set(const char* name, float x, float y, float z, float w) const
{
    const GLint location = FindUniform(name);
    if (location >= 0)
        glProgramUniform4f(program, location, x, y, z, w);
}

void FFGLShader::Set(const char* name, int value) const
{
    const GLint location = FindUniform(name);
    if (location >= 0)
        glProgramUniform1i(program, location, value);
}

} // namespace ffglex
