#include "ffgl/ffglqs/Effect.h"

#include "ffgl/FFGLKitShaders.h"

namespace ffglqs {

Effect::Effect()
{
    SetMinInputs(1);
    SetMaxInputs(1);
    SetVertexText(ffglkitshaders::effect_vertex);
    SetFragmentHeader(ffglkitshaders::effect_header);
}

} // namespace ffglqs
