/*
 * Owns the stabilised and reveal pairs at one shared size, re-creating both whenever the size
 * changes or a wanted pair is incomplete.
 */
#include "fxbase/frame/TemporalTargets.h"

namespace fx {

Ensured TemporalTargets::Ensure(fx::Size newSize, bool withReveal)
{
    if (newSize == size && stabilised.IsComplete() && (!withReveal || reveal.IsComplete()))
        return Ensured::Kept;
    // Both pairs go first, so a re-creation without reveal leaves no stale reveal pair.
    Release();
    const bool created = stabilised.Create(newSize.width, newSize.height, kStabilisedInputFormat) &&
                         (!withReveal || reveal.Create(newSize.width, newSize.height, kRevealFieldFormat));
    if (!created) {
        Release();
        return Ensured::Missing;
    }
    stabilised.ClearToTransparent();
    if (withReveal)
        reveal.ClearToTransparent();
    size = newSize;
    return Ensured::Made;
}

void TemporalTargets::Release()
{
    stabilised.Release();
    reveal.Release();
    size = fx::Size{};
}

} // namespace fx
