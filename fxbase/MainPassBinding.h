// The framework's textures and uniforms of the main pass. Binds on construction, unbinds
// every texture it bound at the end of its scope. The kit has already bound the main
// program and sent its default uniforms and the parameters.
#pragma once

#include "fxbase/PipelineRules.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffgl/ffglex/FFGLShader.h"

#include <array>
#include <optional>

// Texture units of the main pass's samplers.
namespace mainunit {
constexpr GLuint kInput = 0;
constexpr GLuint kMaskField = 1;
constexpr GLuint kMotionField = 3;
constexpr GLuint kPre = 4;
constexpr GLuint kPhysField = 5;
constexpr GLuint kRevealField = 6;
constexpr GLuint kState = 8;
constexpr GLuint kEcho0 = 9;
} // namespace mainunit

struct MainPassInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    fx::Vec2f fieldTexel;
    GLuint maskField = 0;
    float beatClock = 0.0f;
    GLuint motionField = 0; // 0: not bound
    GLuint physField = 0;
    GLuint revealField = 0; // 0: not bound
    // Size of the intermediate target the pass draws into; the kit's viewport size stands
    // when it draws into the host framebuffer.
    std::optional<fx::Size> targetResolution;
};

class MainPassBinding {
public:
    MainPassBinding(const ffglex::FFGLShader& program, const MainPassInputs& in);
    MainPassBinding(const MainPassBinding&) = delete;
    MainPassBinding& operator=(const MainPassBinding&) = delete;

private:
    void Bind(const char* sampler, GLuint unit, GLuint texture);

    const ffglex::FFGLShader& program;
    std::array<std::optional<ffglex::ScopedTextureUnitBinding>, 8> bindings;
    size_t count = 0;
};
