// Small synthetic inputs for the texture-backed functions: a mask field shaped like a
// performer (an upright ellipse), a physics field and an input picture. Values are
// analytic functions sampled at texel centres, so both sides read the same numbers.
#pragma once

#include "ShaderReference.h"

#include <cmath>

namespace shtest {

// The mask field's layout: r mask, g small blur, b large blur, a luma. The blurs fall off
// over wider rings than the mask, the large one reaches 1 in the middle of the body.
inline shref::Image PerformerField(int w, int h)
{
    using shref::vec4;
    shref::Image f(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            const float d = std::hypot((u - 0.5f) * 1.3f, v - 0.45f);
            const float r = 1.0f - shref::fxSmoothstep(0.2f, 0.24f, d);
            const float g = 1.0f - shref::fxSmoothstep(0.12f, 0.32f, d);
            const float b = 1.0f - shref::fxSmoothstep(0.04f, 0.45f, d);
            const float a = 0.5f + 0.25f * std::sin(19.0f * u) * std::cos(13.0f * v);
            f.set(x, y, vec4(r, g, b, a));
        }
    return f;
}

// Body velocity (rg, uv per second) swirling around the body, and a spring displacement
// (ba, uv) that varies smoothly over the picture.
inline shref::Image SwirlPhysics(int w, int h)
{
    shref::Image f(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            f.set(x, y,
                  shref::vec4(0.4f * (v - 0.5f), -0.3f * (u - 0.5f), 0.012f * std::sin(6.0f * u),
                              0.009f * std::cos(5.0f * v)));
        }
    return f;
}

// A premultiplied picture with smooth colour and coverage that falls to zero at the left.
inline shref::Image GradientPicture(int w, int h)
{
    shref::Image f(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            const float a = shref::clampf(1.6f * u - 0.2f, 0.0f, 1.0f);
            f.set(x, y, shref::vec4(shref::vec3(0.2f + 0.7f * v, 0.8f - 0.5f * u, 0.4f) * a, a));
        }
    return f;
}

} // namespace shtest
