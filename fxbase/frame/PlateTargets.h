// What the "Background" mask source keeps at the plate's size (fx::PlateSizeOf): the
// plate (the learned empty stage, a ping-pong pair of RGBA16 so that the small steps of a
// long memory are not lost; its alpha carries the matte of the frame that wrote it), the
// reading (each texel against the plate before the box filter), and the gain target,
// whose mipmap chain averages it down to one texel that the next passes read: the gain
// never leaves the GPU.
#pragma once

#include "fxbase/frame/Ensured.h"
#include "fxpass/Geometry.h"
#include "fxpass/TargetPair.h"

namespace fx {

// The gain target's side: a power of two at least as large as each side of the plate, so
// that every mipmap level averages exact 2 x 2 blocks and its last level is the mean of
// the whole target (texels outside the plate are 0 and counted in alpha).
int GainTargetSide(fx::Size grid);
// The mipmap level of a square power-of-two side that is 1 x 1.
int LastMipLevel(int side);

class PlateTargets {
public:
    TargetPair plate;        // rgb: the plate, 16-bit steps; a: the matte, foreground 0 or 1
    ffglex::FFGLFBO reading; // this frame's texels read one by one (bgReading), RGBA32F
    ffglex::FFGLFBO gain;    // mipmapped RGBA32F at GainTargetSide
    TargetPair guard;        // 1 x 1 RGBA32F: r crowded seconds, g relearning left (fx::GuardState)

    // Makes the group at `size` when it is missing or another size; Missing when a target
    // cannot be made (nothing is kept).
    [[nodiscard]] Ensured Ensure(fx::Size size);
    void Release();
    fx::Size Size() const { return size; }
    bool Exists() const { return plate.IsComplete() && reading.IsReady() && gain.IsReady() && guard.IsComplete(); }
    // The gain target's framebuffer, with the reading target as its second colour
    // attachment: the gain pass writes both in one draw over the plate.
    GLuint ReadFramebuffer() const { return gain.GetGLID(); }
    int GainLevel() const { return LastMipLevel(gain.GetWidth()); }

private:
    [[nodiscard]] bool Create(fx::Size newSize);
    [[nodiscard]] bool AttachReading();

    fx::Size size;
};

} // namespace fx
