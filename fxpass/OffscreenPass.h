// One off-screen pass of the framework: its target bound as the framebuffer with the
// viewport set to the target's size, its program bound, input textures on their units.
// Everything is restored when the pass object goes out of scope.
#pragma once

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"

#include <array>
#include <optional>

class OffscreenPass {
public:
    static constexpr int kMaxInputs = 8;

    OffscreenPass(const ffglex::FFGLFBO& target, const ffglex::FFGLShader& program)
        : program(program), framebuffer(target.GetGLID()),
          viewport(0, 0, target.GetWidth(), target.GetHeight()), shaderBinding(program.GetGLID())
    {
    }

    // Binds a texture to `unit` and points the sampler uniform of that name at it.
    void BindTexture(const char* sampler, GLuint unit, GLuint texture)
    {
        inputs[size_t(inputCount++)].emplace(unit, texture);
        program.Set(sampler, int(unit));
    }

    const ffglex::FFGLShader& Program() const { return program; }

    void Draw(const ffglex::FFGLScreenQuad& quad) const { quad.Draw(); }

private:
    const ffglex::FFGLShader& program;
    ffglex::ScopedFBOBinding framebuffer;
    ffglex::ScopedViewport viewport;
    ffglex::ScopedShaderBinding shaderBinding;
    std::array<std::optional<ffglex::ScopedTextureUnitBinding>, kMaxInputs> inputs;
    int inputCount = 0;
};
