/*
 * Creates the stabilised pair and, when a reveal pair is given, that one too, both at the same
 * size.
 */
#include "fxbase/frame/TemporalPairs.h"

bool CreateTemporalPairs(fx::Size size, TargetPair& stabilised, TargetPair* reveal)
{
    const bool created = stabilised.Create(size.width, size.height, kStabilisedInputFormat) &&
                         (!reveal || reveal->Create(size.width, size.height, kRevealFieldFormat));
    // Either failure releases both pairs, so no half-made group is left behind.
    if (!created) {
        stabilised.Release();
        if (reveal)
            reveal->Release();
        return false;
    }
    stabilised.ClearToTransparent();
    if (reveal)
        reveal->ClearToTransparent();
    return true;
}
