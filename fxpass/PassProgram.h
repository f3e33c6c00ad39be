// How a pass program is built, and the program built from that: the linked program with
// the locations of the uniforms its pass lists.
#pragma once

#include "fxpass/PassUniforms.h"

#include "ffgl/ffglex/FFGLShader.h"

#include <string>
#include <vector>

namespace fx {

enum class VertexStage {
    Pass,     // the offscreen passes' stage (PassVertex.glsl): the quad's uv as it is
    MainPass, // the kit's main-pass stage, for programs built from the effect's source
};

// One pass program as its pass describes it. The fragment stage is the version line, the
// shared GLSL pieces in order, then the pass's own text, which starts after the version
// line like the pieces do.
struct PassProgramText {
    const char* name; // names the program in the compile-failure log line
    VertexStage vertex;
    std::vector<const char*> pieces; // shared GLSL pieces the fragment stage starts with
    const char* fragment;            // null: built from the effect's source at setup
    UniformList uniforms;
    SamplerList samplers; // each sampler's unit, set once after linking
};

inline constexpr const char* kGlslVersionLine = "#version 410 core\n";

// The whole fragment text; empty when the pass has no text of its own.
std::string FragmentText(const PassProgramText& text);

// The vertex text of VertexStage::Pass.
const char* PassVertexText();

class PassProgram {
public:
    // Compiles and links the two texts, finds the locations of `uniforms` and points the
    // `samplers` at their units. False, with the compiler's log (naming the program when
    // `name` is given) on the kit's log output, when a stage does not compile or the program
    // does not link.
    bool Compile(const std::string& vertexText, const std::string& fragmentText, UniformList uniforms,
                 const char* name = nullptr, SamplerList samplers = {});
    // A program whose pass gives both stages (VertexStage::Pass).
    bool Compile(const PassProgramText& text);
    void Release();

    bool IsReady() const { return shader.IsReady(); }
    GLuint GetGLID() const { return shader.GetGLID(); }
    // For what is still set by name: the kit's default and parameter uniforms.
    const ffglex::FFGLShader& Shader() const { return shader; }
    const UniformLocations& Uniforms() const { return uniforms; }

    template <typename U, typename... Values>
    void Set(U uniform, Values... values) const
    {
        uniforms.Set(uniform, values...);
    }

private:
    ffglex::FFGLShader shader;
    UniformLocations uniforms;
};

} // namespace fx
