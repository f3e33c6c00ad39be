// A one-input effect: the kit's main-pass vertex stage and fragment header (the input
// picture as inputTexture, sampled at i_uv).
#pragma once

#include "ffgl/ffglqs/Plugin.h"

namespace ffglqs {

class Effect : public Plugin {
public:
    ~Effect() override = default;

protected:
    Effect();
};

} // namespace ffglqs
