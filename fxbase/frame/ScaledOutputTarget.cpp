/*
 * Keeps the scaled output target at the requested size and reports whether it was kept, made anew
 * or left missing.
 */
#include "fxbase/frame/ScaledOutputTarget.h"

namespace fx {

Ensured ScaledOutputTarget::Ensure(fx::Size newSize)
{
    if (newSize == size && target.IsReady())
        return Ensured::Kept;
    // Cleared before Initialise, so a failure leaves no recorded size.
    size = fx::Size{};
    if (!target.Initialise(newSize.width, newSize.height, GL_RGBA8))
        return Ensured::Missing;
    size = newSize;
    return Ensured::Made;
}

void ScaledOutputTarget::Release()
{
    target.Release();
    size = fx::Size{};
}

} // namespace fx
