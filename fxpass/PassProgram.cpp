/*
 * Turns a pass's description into a linked program. FragmentText builds the fragment stage from
 * the version line, the shared pieces in order and the pass's own text. PassProgram::Compile
 * clears old locations, compiles and links, then resolves the listed uniforms and points the
 * samplers at their units.
 */
#include "fxpass/PassProgram.h"

#include "fxpass/FxPassShaders.h"

#include <cassert>

namespace fx {

void UniformLocations::Resolve(const ffglex::FFGLShader& shader, UniformList uniforms)
{
    program = shader.GetGLID();
    // Sizing the vector to the list's count is what lets Location's size check match the enum's
    // Count.
    locations.assign(uniforms.count, -1);
    for (size_t i = 0; i < uniforms.count; ++i)
        locations[i] = shader.FindUniform(uniforms.names[i]);
}

void UniformLocations::SetSamplers(SamplerList samplers) const
{
    for (size_t i = 0; i < samplers.count; ++i) {
        const SamplerUnit& sampler = samplers.items[i];
        assert(sampler.uniform < locations.size() && "a sampler of another pass's list");
        // A sampler the compiler removed has location -1, and it is skipped.
        if (const GLint location = locations[sampler.uniform]; location >= 0)
            glProgramUniform1i(program, location, GLint(sampler.unit));
    }
}

void UniformLocations::Clear()
{
    program = 0;
    locations.clear();
}

std::string FragmentText(const PassProgramText& text)
{
    // A null fragment gives an empty string, and CompileInOrder leaves empty texts out.
    if (!text.fragment)
        return std::string();
    std::string fragment = kGlslVersionLine;
    for (const char* piece : text.pieces)
        fragment += piece;
    fragment += text.fragment;
    return fragment;
}

const char* PassVertexText()
{
    return fxpass_glsl::PassVertex;
}

bool PassProgram::Compile(const std::string& vertexText, const std::string& fragmentText, UniformList list,
                          const char* name, SamplerList samplers)
{
    // Clearing first means a failed compile leaves no locations from the previous program.
    uniforms.Clear();
    if (!shader.Compile(vertexText, fragmentText, name))
        return false;
    uniforms.Resolve(shader, list);
    uniforms.SetSamplers(samplers);
    return true;
}

bool PassProgram::Compile(const PassProgramText& text)
{
    return Compile(PassVertexText(), FragmentText(text), text.uniforms, text.name, text.samplers);
}

void PassProgram::Release()
{
    shader.FreeGLResources();
    uniforms.Clear();
}

} // namespace fx
