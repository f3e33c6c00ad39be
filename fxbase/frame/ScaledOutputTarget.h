// The target the main pass draws into below full render scale, copied over the host's
// viewport afterwards, and its owner.
#pragma once

#include "fxbase/frame/Ensured.h"
#include "fxpass/Geometry.h"

#include "ffgl/ffglex/FFGLFBO.h"

namespace fx {

class ScaledOutputTarget {
public:
    // (Re)created at `size` (RGBA8) when the size differs or it is missing; on failure
    // nothing is kept and the main pass goes straight to the host's framebuffer.
    [[nodiscard]] Ensured Ensure(fx::Size size);
    void Release();

    const ffglex::FFGLFBO& Target() const { return target; }
    fx::Size Size() const { return size; }

private:
    ffglex::FFGLFBO target;
    fx::Size size;
};

} // namespace fx
