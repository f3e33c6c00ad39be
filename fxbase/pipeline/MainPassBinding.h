// The framework's textures and uniforms of the main pass. Binds on construction, unbinds
// every texture it bound at the end of its scope. The kit has already bound the main
// program and sent its default uniforms and the parameters.
#pragma once

#include "fxbase/passes/EffectProgramUniforms.h"
#include "fxbase/frame/PipelineRules.h"
#include "fxpass/PassUniforms.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

#include <array>
#include <optional>

namespace fx {

struct MainPassInputs {
    GLuint inputTexture = 0;
    fx::Vec2f maxUV;
    fx::Vec2f fieldTexel;
    GLuint maskField = 0;
    float beatClock = 0.0f;
    GLuint motionField = 0; // 0: not bound
    GLuint physField = 0;
    GLuint revealField = 0; // 0: not bound
    GLuint plate = 0;       // "Background" only; 0: not bound
    GLuint gain = 0;
    int gainLevel = 0;
    // Size of the intermediate target the pass draws into; the kit's viewport size stands
    // when it draws into the host framebuffer.
    std::optional<fx::Size> targetResolution;
};

class MainPassBinding {
public:
    // `uniforms`: the main program's locations of kEffectUniforms.
    MainPassBinding(const fx::UniformLocations& uniforms, const MainPassInputs& in);
    MainPassBinding(const MainPassBinding&) = delete;
    MainPassBinding& operator=(const MainPassBinding&) = delete;

private:
    void Bind(GLuint unit, GLuint texture);

    const fx::UniformLocations& uniforms;
    std::array<std::optional<ffglex::ScopedTextureUnitBinding>, 8> bindings;
    size_t count = 0;
};

} // namespace fx
