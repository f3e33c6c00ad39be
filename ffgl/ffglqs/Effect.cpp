/*
 * Configures Effect objects for exactly one input and the kit's effect shader texts.
 */
#include "ffgl/ffglqs/Effect.h"

#include "ffgl/FFGLKitShaders.h"

namespace ffglqs {

Effect::Effect()
{
    SetMinInputs(1);
    SetMaxInputs(1);
    SetVertexText(ffgl_glsl::effect_vertex);
    SetFragmentHeader(ffgl_glsl::effect_header);
}

} // namespace ffglqs
