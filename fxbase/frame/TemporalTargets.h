// The pairs of the input stabiliser and the reveal pass.
#pragma once

#include "fxbase/frame/Ensured.h"
#include "fxpass/Geometry.h"
#include "fxpass/TargetPair.h"

namespace fx {

// The stabilised alpha moves towards the input by a share of the difference every frame, and
// the reveal trail fades by a share of itself. In 8 bits a move under half a step rounds
// away: the alpha stalled short of the input, the more so the higher the frame rate, and the
// trail had to be forced down by a fixed amount per frame, which tied its length to the frame
// rate. 16-bit normalised steps are uniform over 0..1 and small enough that neither stalls
// where it shows, at twice the bytes of 8 bits (a float pair would cost four times, and half
// floats step by 1/2048 near 0.5).
inline constexpr GLenum kStabilisedInputFormat = GL_RGBA16;
// The reveal field is (trail, raw motion, 0, 1): two channels hold it, and sampling a
// two-channel texture gives b = 0 and a = 1. Same bytes per texel as RGBA8.
inline constexpr GLenum kRevealFieldFormat = GL_RG16;

// The owner of the stabilised input pair and the reveal pair, which share a size.
class TemporalTargets {
public:
    TargetPair stabilised;
    TargetPair reveal; // only when asked for with the stabilised pair

    // Makes sure the stabilised pair exists at `size`, and the reveal pair too when
    // `withReveal`: (re)created when the size differs or a member is missing, both starting
    // transparent so that no history is read from uninitialised memory. On any failure both
    // pairs are released (Missing), so a half-made group is never used and the next frame
    // tries again.
    [[nodiscard]] Ensured Ensure(fx::Size size, bool withReveal);
    void Release();
    fx::Size Size() const { return size; }

private:
    fx::Size size;
};

} // namespace fx
