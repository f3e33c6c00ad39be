// One off-screen pass of the framework: its target bound as the framebuffer with the
// viewport set to the target's size, its program bound, input textures on their units.
// Everything is restored when the pass object goes out of scope.
#pragma once

#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <array>
#include <optional>

namespace fx {

class OffscreenPass {
public:
    static constexpr int kMaxInputs = 8;

    OffscreenPass(const ffglex::FFGLFBO& target, const fx::PassProgram& program_)
        : program(program_), framebuffer(target.GetGLID()), viewport(0, 0, target.GetWidth(), target.GetHeight()),
          shaderBinding(program_.GetGLID())
    {
    }

    // Binds a texture to `unit` for the draw; the program's sampler points there since it
    // was linked (PassProgramText::samplers).
    void BindTexture(GLuint unit, GLuint texture) { inputs[size_t(inputCount++)].emplace(unit, texture); }

    const fx::PassProgram& Program() const { return program; }

    void Draw(const ffglex::FFGLScreenQuad& quad) const { quad.Draw(); }

private:
    const fx::PassProgram& program;
    ffglex::ScopedFBOBinding framebuffer;
    ffglex::ScopedViewport viewport;
    ffglex::ScopedShaderBinding shaderBinding;
    std::array<std::optional<ffglex::ScopedTextureUnitBinding>, kMaxInputs> inputs;
    int inputCount = 0;
};

} // namespace fx
