// The quiet blocks of the physics pass (PhysicsQuietPass.glsl): for each block of field
// texels, whether the flow window reads nothing but zero signal anywhere in it, so that
// the physics pass can skip the window there without changing a bit of its result.
#pragma once

#include "fxpass/PassProgram.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace fx {

// The pass's uniforms, named once; set through the enumerators.
enum class PhysicsQuietUniform { FieldTex, PhysVTex, QuietBlock, Count };
inline constexpr auto kPhysicsQuietUniforms =
    fx::UniformNames<PhysicsQuietUniform>("fieldTex", "physVTex", "quietBlock");
// Texture units of the pass's samplers, set once after linking.
namespace quietunit {
inline constexpr GLuint kField = 0;
inline constexpr GLuint kSpring = 1;
} // namespace quietunit
inline constexpr std::array<fx::SamplerUnit, 2> kPhysicsQuietSamplers = {
    fx::Sampler(PhysicsQuietUniform::FieldTex, quietunit::kField),
    fx::Sampler(PhysicsQuietUniform::PhysVTex, quietunit::kSpring)};

// Writes `quiet` (one texel per block of `blockSize` field texels, QuietGrid) from this
// frame's mask field and last frame's spring field.
void RunPhysicsQuietPass(GLuint maskField, GLuint previousSpring, int blockSize, const fx::PassProgram& program,
                         const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& quiet);

} // namespace fx
