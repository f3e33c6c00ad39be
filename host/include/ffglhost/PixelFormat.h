// The colour formats the host's textures and framebuffers use.
#pragma once

namespace ffglhost {

enum class PixelFormat {
    RGBA8,   // bytes, as a host's video frames
    RGBA32F, // floats, for exact read-back in tests
    RGBA16F, // half floats, as hosts that work beyond 0..1 hand their frames over
};

} // namespace ffglhost
