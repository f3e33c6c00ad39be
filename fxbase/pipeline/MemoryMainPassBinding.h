// The effect-memory textures and uniforms of the main pass.
#pragma once

#include "fxbase/frame/FXConfig.h"
#include "fxbase/frame/EffectMemoryTargets.h"
#include "fxbase/frame/PipelineState.h"
#include "fxpass/PassUniforms.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

#include <array>
#include <optional>

namespace fx {

// Echo frames on units 9..12 with `echoAge` and `echoCount`, `stateTex` on unit 8 with
// `stateTexel` and `stateDt`, `preTex` on unit 4 with `preTexel`. Only groups that exist are
// bound; without an echo ring `echoCount` is 0. The textures are unbound at the end of the
// scope.
class MemoryMainPassBinding {
public:
    // `mainUniforms`: the main program's locations of kEffectUniforms.
    MemoryMainPassBinding(const fx::UniformLocations& mainUniforms, const FXConfig& config,
                          const EffectMemoryTargets& targets, const PipelineState& state, double now);
    MemoryMainPassBinding(const MemoryMainPassBinding&) = delete;
    MemoryMainPassBinding& operator=(const MemoryMainPassBinding&) = delete;

private:
    void Bind(GLuint unit, GLuint texture);

    std::array<std::optional<ffglex::ScopedTextureUnitBinding>, fx::kMaxEchoMembers + 2> bindings;
    size_t count = 0;
};

} // namespace fx
