// CPU versions of the shader library's functions, written from the rules they implement
// (not translated from the GLSL), in float32 and in the same order of operations, so that
// a GPU result can be compared with them at float tolerances. Textures are modelled by
// Image with the GL rules for LINEAR filtering and CLAMP_TO_EDGE.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace shref {

// ---- minimal GLSL-like vector arithmetic -------------------------------------------

struct vec2 {
    // Fields start at zero, so a default vector is the origin; the splat constructor is explicit,
    // so a bare float never turns into a vector implicitly and scalar mixing goes through the
    // SHREF_BINOP overloads instead.
    float x = 0, y = 0;
    vec2() = default;
    constexpr vec2(float x_, float y_) : x(x_), y(y_) {}
    explicit constexpr vec2(float s) : x(s), y(s) {}
    // Index 0 gives x and any other index gives y.
    float operator[](int i) const { return i == 0 ? x : y; }
};
struct vec3 {
    float x = 0, y = 0, z = 0;
    vec3() = default;
    constexpr vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr vec3(vec2 v, float z_) : x(v.x), y(v.y), z(z_) {}
    explicit constexpr vec3(float s) : x(s), y(s), z(s) {}
    vec3 yzx() const { return {y, z, x}; }
    vec3 yxz() const { return {y, x, z}; }
    vec3 zxy() const { return {z, x, y}; }
    vec2 xy() const { return {x, y}; }
    // Index 0 gives x, 1 gives y, and any other index gives z.
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};
struct vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    vec4() = default;
    constexpr vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr vec4(vec3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr vec4(vec2 v, float z_, float w_) : x(v.x), y(v.y), z(z_), w(w_) {}
    explicit constexpr vec4(float s) : x(s), y(s), z(s), w(s) {}
    vec3 rgb() const { return {x, y, z}; }
    vec2 rg() const { return {x, y}; }
    vec2 ba() const { return {z, w}; }
    // Index 3, or any index above 2, gives w; safePM's loop over 0..3 and fieldGrad's channel
    // index read components through this.
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

// Each expansion defines the componentwise operator through map2, plus forms that splat a scalar
// on either side while keeping operand order, so 1.0f - vec3(0.25f, 0.5f, 1.0f) gives (0.75, 0.5,
// 0).
#define SHREF_BINOP(T, OP)                                                                                             \
    inline T operator OP(T a, T b)                                                                                     \
    {                                                                                                                  \
        return map2(a, b, [](float p, float q) { return p OP q; });                                                    \
    }                                                                                                                  \
    inline T operator OP(T a, float s)                                                                                 \
    {                                                                                                                  \
        return a OP T(s);                                                                                              \
    }                                                                                                                  \
    inline T operator OP(float s, T a)                                                                                 \
    {                                                                                                                  \
        return T(s) OP a;                                                                                              \
    }

// Applies f to matching component pairs; the braced list evaluates its elements left to right, in
// x, y, z, w order.
template <typename F>
vec2 map2(vec2 a, vec2 b, F f)
{
    return {f(a.x, b.x), f(a.y, b.y)};
}
template <typename F>
vec3 map2(vec3 a, vec3 b, F f)
{
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)};
}
template <typename F>
vec4 map2(vec4 a, vec4 b, F f)
{
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}
template <typename F>
vec2 map1(vec2 a, F f)
{
    return {f(a.x), f(a.y)};
}
template <typename F>
vec3 map1(vec3 a, F f)
{
    return {f(a.x), f(a.y), f(a.z)};
}
template <typename F>
vec4 map1(vec4 a, F f)
{
    return {f(a.x), f(a.y), f(a.z), f(a.w)};
}

// The operators are plain inline functions whose bodies call map2 directly, so these expansions
// must come after the map2 templates.
SHREF_BINOP(vec2, +)
SHREF_BINOP(vec2, -)
SHREF_BINOP(vec2, *)
SHREF_BINOP(vec2, /)
SHREF_BINOP(vec3, +)
SHREF_BINOP(vec3, -)
SHREF_BINOP(vec3, *)
SHREF_BINOP(vec3, /)
SHREF_BINOP(vec4, +)
SHREF_BINOP(vec4, -)
SHREF_BINOP(vec4, *)
SHREF_BINOP(vec4, /)
#undef SHREF_BINOP

inline vec2 operator-(vec2 a)
{
    return {-a.x, -a.y};
}
inline vec3 operator-(vec3 a)
{
    return {-a.x, -a.y, -a.z};
}

// Products are summed left to right, so the float32 rounding follows that order.
inline float dot(vec2 a, vec2 b)
{
    return a.x * b.x + a.y * b.y;
}
inline float dot(vec3 a, vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float dot(vec4 a, vec4 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float length(vec2 v)
{
    return std::sqrt(dot(v, v));
}
inline float length(vec3 v)
{
    return std::sqrt(dot(v, v));
}
inline float length(vec4 v)
{
    return std::sqrt(dot(v, v));
}

// Floor-based, so negative inputs still land in [0, 1): fract(-0.25) = -0.25 - (-1) = 0.75.
inline float fract(float x)
{
    return x - std::floor(x);
}
inline float clampf(float x, float a, float b)
{
    // max is applied before min, so a NaN input comes back as NaN, and with a > b the result is b.
    return std::min(std::max(x, a), b);
}
inline float mixf(float a, float b, float t)
{
    // t is not clamped: values above 1 extrapolate past b, as make3DPM relies on with 1.18.
    return a + (b - a) * t;
}
inline float stepf(float e, float x)
{
    // Returns 0 only strictly below the edge: stepf(0.5, 0.5) is 1.
    return x < e ? 0.0f : 1.0f;
}

template <typename V>
V fract(V v)
{
    // A float argument resolves to the non-template fract above, which overload resolution
    // prefers; vector types reach this template through the map1 overloads.
    return map1(v, [](float x) { return fract(x); });
}
template <typename V>
V floorv(V v)
{
    return map1(v, [](float x) { return std::floor(x); });
}
template <typename V>
V absv(V v)
{
    return map1(v, [](float x) { return std::fabs(x); });
}
template <typename V>
V clampv(V v, float a, float b)
{
    return map1(v, [a, b](float x) { return clampf(x, a, b); });
}
template <typename V>
V mixv(V a, V b, float t)
{
    // One scalar weight for every component, in the same a + (b - a) * t form as mixf.
    return a + (b - a) * t;
}
template <typename V>
V stepv(V e, V x)
{
    return map2(e, x, [](float p, float q) { return stepf(p, q); });
}
template <typename V>
V minv(V a, V b)
{
    return map2(a, b, [](float p, float q) { return std::min(p, q); });
}
template <typename V>
V maxv(V a, V b)
{
    return map2(a, b, [](float p, float q) { return std::max(p, q); });
}

inline vec3 reflect(vec3 i, vec3 n)
{
    // The result mirrors i about n only when n has unit length; n is not normalised here.
    return i - 2.0f * dot(n, i) * n;
}

// rot2(a) * v: columns (cos a, sin a) and (-sin a, cos a).
inline vec2 rot2mul(float a, vec2 v)
{
    // The angle is in radians; fbm2 turns each octave by 0.5.
    const float c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// ---- numeric guards ----------------------------------------------------------------

inline float fxPow(float x, float y)
{
    // The base is floored at 1e-30, so zero or negative bases give a finite result: fxPow(-2, 0.5)
    // is about 1e-15, and fxPow(0, 40) underflows to 0.
    return std::pow(std::max(x, 1e-30f), y);
}
inline float fxSqrt(float x)
{
    // Negative inputs read as zero, so fxSqrt(-1) is 0 rather than NaN.
    return std::sqrt(std::max(x, 0.0f));
}
inline float fxLog(float x)
{
    // The floor makes fxLog(0) about -69.08 instead of minus infinity.
    return std::log(std::max(x, 1e-30f));
}
inline float fxLog2(float x)
{
    // With the same floor, fxLog2(0) is about -99.66.
    return std::log2(std::max(x, 1e-30f));
}
inline float fxAtan(float y, float x)
{
    // When both parts are within 1e-20 of zero the result is 0, since std::atan2 of two zeros can
    // return plus or minus pi depending on the zeros' signs.
    if (std::fabs(x) < 1e-20f && std::fabs(y) < 1e-20f)
        return 0.0f;
    return std::atan2(y, x);
}
inline float fxAtan(float yx)
{
    return std::atan(yx);
}
inline vec2 fxNormalize(vec2 v)
{
    // Vectors no longer than 1e-20 fall back: the vec2 and vec4 forms to zero, the vec3 form to
    // (0, 0, 1), the flat normal of the lighting code.
    const float l = length(v);
    return l > 1e-20f ? v / l : vec2(0.0f, 0.0f);
}
inline vec3 fxNormalize(vec3 v)
{
    const float l = length(v);
    return l > 1e-20f ? v / l : vec3(0.0f, 0.0f, 1.0f);
}
inline vec4 fxNormalize(vec4 v)
{
    const float l = length(v);
    return l > 1e-20f ? v / l : vec4(0.0f);
}
inline float fxSmoothstep(float a, float b, float x)
{
    const float d = b - a;
    // Coinciding edges fall back to a hard step at a instead of dividing by zero. Reversed edges
    // give a falling curve: fxSmoothstep(1, 0, 0.25) has d = -1, t = 0.75 and returns 0.84375.
    const float t = std::fabs(d) < 1e-20f ? stepf(a, x) : clampf((x - a) / d, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// ---- hashes and noise --------------------------------------------------------------

inline float hash11(float p)
{
    // The last step sets p to 2p squared; the closing fract keeps the result in [0, 1).
    p = fract(p * 0.1031f);
    p = p * (p + 33.33f);
    p = p * (p + p);
    return fract(p);
}
inline float hash21(vec2 p)
{
    vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031f);
    // The dot adds 33.33 to each rotated component before multiplying, and its single result is
    // added to all three components of q.
    q = q + dot(q, q.yzx() + 33.33f);
    return fract((q.x + q.y) * q.z);
}
inline vec2 hash22(vec2 p)
{
    // Unlike hash21 each component has its own scale, and two differently mixed pairs give two
    // outputs in [0, 1).
    vec3 q = fract(vec3(p.x, p.y, p.x) * vec3(0.1031f, 0.1030f, 0.0973f));
    q = q + dot(q, q.yzx() + 33.33f);
    return fract(vec2(q.x + q.y, q.x + q.z) * vec2(q.z, q.y));
}
inline vec3 hash32(vec2 p)
{
    vec3 q = fract(vec3(p.x, p.y, p.x) * vec3(0.1031f, 0.1030f, 0.0973f));
    // This mixing step uses the yxz rotation where hash21 and hash22 use yzx.
    q = q + dot(q, q.yxz() + 33.33f);
    return fract(vec3(q.x + q.y, q.x + q.z, q.y + q.z) * vec3(q.z, q.y, q.x));
}

inline float vnoise(vec2 p)
{
    const vec2 i = floorv(p), f = fract(p);
    // Corner hashes at the integer cell are blended with the weights 3f^2 - 2f^3, first along x
    // and then along y; at an integer point f is 0 and the result is exactly hash21 of that point,
    // and every result stays in [0, 1).
    const vec2 u = f * f * (3.0f - 2.0f * f);
    const float c00 = hash21(i), c10 = hash21(i + vec2(1, 0));
    const float c01 = hash21(i + vec2(0, 1)), c11 = hash21(i + vec2(1, 1));
    return mixf(mixf(c00, c10, u.x), mixf(c01, c11, u.x), u.y);
}

inline vec3 m289(vec3 x)
{
    // A floor-based remainder that stays in [0, 289) for negatives too: m289(-1) is 288.
    return x - floorv(x / 289.0f) * 289.0f;
}
inline vec4 m289(vec4 x)
{
    return x - floorv(x / 289.0f) * 289.0f;
}
inline vec4 perm(vec4 x)
{
    // Reducing the polynomial back to [0, 289) keeps the three nested perm calls in snoise from
    // growing.
    return m289((34.0f * x + 1.0f) * x);
}
inline vec4 tis(vec4 r)
{
    // Evaluated per component; snoise feeds it the four gradients' squared lengths and scales each
    // gradient by the matching result.
    return 1.79284291400159f - 0.85373472095314f * r;
}

inline float snoise(vec3 v)
{
    // 1. skew
    vec3 i = floorv(v + (v.x + v.y + v.z) / 3.0f);
    // Position relative to the cell's first corner in unskewed space: v = (0.5, 0, 0) skews by
    // 0.1667, so i = (0, 0, 0) and x0 = (0.5, 0, 0).
    const vec3 x0 = v - i + (i.x + i.y + i.z) / 6.0f;
    // 2. corner order
    const vec3 g = stepv(x0.yzx(), x0);
    const vec3 l = 1.0f - g;
    const vec3 i1 = minv(g, l.zxy()), i2 = maxv(g, l.zxy());
    // 3. corner offsets
    const vec3 x1 = x0 - i1 + 1.0f / 6.0f;
    const vec3 x2 = x0 - i2 + 1.0f / 3.0f;
    const vec3 x3 = x0 - 0.5f;
    // 4. hash
    i = m289(i);
    const vec4 p =
        perm(perm(perm(i.z + vec4(0, i1.z, i2.z, 1)) + i.y + vec4(0, i1.y, i2.y, 1)) + i.x + vec4(0, i1.x, i2.x, 1));
    // 5. gradients on a 7 x 7 ring
    const float n = 0.142857142857f;
    const vec3 ns(2.0f * n, 0.5f * n - 1.0f, n);
    // ns.z squared is 1/49, so j is p modulo 49; xg and yg split it into a 7-by-7 index, mapped to
    // x and y in [-13/14, 11/14].
    const vec4 j = p - 49.0f * floorv(p * ns.z * ns.z);
    const vec4 xg = floorv(j * ns.z);
    const vec4 yg = floorv(j - 7.0f * xg);
    const vec4 x = xg * ns.x + ns.y;
    const vec4 y = yg * ns.x + ns.y;
    // h is the gradient's third component; where h <= 0, sh is -1 and each x and y moves one unit
    // against its own sign (s is +1 for b >= 0, -1 below), so 11/14 becomes -3/14; elsewhere they
    // stay.
    const vec4 h = 1.0f - absv(x) - absv(y);
    const vec4 b0(x.x, x.y, y.x, y.y), b1(x.z, x.w, y.z, y.w);
    const vec4 s0 = floorv(b0) * 2.0f + 1.0f, s1 = floorv(b1) * 2.0f + 1.0f;
    const vec4 sh = -1.0f * stepv(h, vec4(0.0f));
    const vec4 a0(b0.x + s0.x * sh.x, b0.z + s0.z * sh.x, b0.y + s0.y * sh.y, b0.w + s0.w * sh.y);
    const vec4 a1(b1.x + s1.x * sh.z, b1.z + s1.z * sh.z, b1.y + s1.y * sh.w, b1.w + s1.w * sh.w);
    vec3 g0(a0.x, a0.y, h.x), g1(a0.z, a0.w, h.y), g2(a1.x, a1.y, h.z), g3(a1.z, a1.w, h.w);
    // 6. normalise by the Taylor inverse square root
    const vec4 nr = tis(vec4(dot(g0, g0), dot(g1, g1), dot(g2, g2), dot(g3, g3)));
    g0 = g0 * nr.x;
    g1 = g1 * nr.y;
    g2 = g2 * nr.z;
    g3 = g3 * nr.w;
    // 7. falloff
    const vec3 xs[4] = {x0, x1, x2, x3};
    const vec3 gs[4] = {g0, g1, g2, g3};
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float m = std::max(0.6f - dot(xs[k], xs[k]), 0.0f);
        sum += m * m * m * m * dot(gs[k], xs[k]);
    }
    return 42.0f * sum;
}

inline float fbm2(vec2 p)
{
    // Five octave weights, 0.5 down to 1/32, sum to 0.96875, so dividing by that keeps the [0, 1)
    // range of vnoise; each octave turns 0.5 rad, scales by 2.03 and shifts by 11.7.
    float s = 0.0f, a = 0.5f;
    for (int k = 0; k < 5; ++k) {
        s += a * vnoise(p);
        p = rot2mul(0.5f, p) * 2.03f + 11.7f;
        a /= 2.0f;
    }
    return s / 0.96875f;
}

inline float fbm3(vec3 p)
{
    // Four weights sum to 0.9375; the normalised sum is mapped as 0.5 + 0.5 s, centring the result
    // on 0.5.
    float s = 0.0f, a = 0.5f;
    for (int k = 0; k < 4; ++k) {
        s += a * snoise(p);
        p = p * 2.02f + vec3(5.1f, 1.7f, 9.3f);
        a /= 2.0f;
    }
    return 0.5f + 0.5f * s / 0.9375f;
}

// ---- textures ----------------------------------------------------------------------

// An RGBA float image as GL sees it: row 0 at v = 0.
struct Image {
    // Sizes are in texels; rgba holds four floats per texel, row-major, with row y starting at
    // float y * w * 4.
    int w = 0, h = 0;
    std::vector<float> rgba;

    Image() = default;
    // The first factor is cast before multiplying, so the size is computed in std::size_t; every
    // texel starts at zero.
    Image(int w_, int h_) : w(w_), h(h_), rgba(std::size_t(w_) * h_ * 4, 0.0f) {}

    vec4 fetch(int x, int y) const
    {
        // Out-of-range coordinates read the nearest edge texel (x = -1 reads column 0); w and h
        // must be at least 1.
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const float* t = &rgba[(std::size_t(y) * w + x) * 4];
        return {t[0], t[1], t[2], t[3]};
    }
    // No clamping here: x and y must lie inside the image.
    void set(int x, int y, vec4 v)
    {
        float* t = &rgba[(std::size_t(y) * w + x) * 4];
        t[0] = v.x, t[1] = v.y, t[2] = v.z, t[3] = v.w;
    }
    // GL_LINEAR with GL_CLAMP_TO_EDGE.
    vec4 sample(vec2 uv) const
    {
        // Texel centres sit at (i + 0.5) / w, hence the half-texel shift. With w = 4 and u = 0.5,
        // 1.5 gives x0 = 1 and a = 0.5, an even mix of columns 1 and 2; u = 0 gives x0 = -1, whose
        // two fetches both read column 0.
        const float u = uv.x * w - 0.5f, v = uv.y * h - 0.5f;
        const float fu = std::floor(u), fv = std::floor(v);
        const int x0 = int(fu), y0 = int(fv);
        const float a = u - fu, b = v - fv;
        const vec4 top = mixv(fetch(x0, y0), fetch(x0 + 1, y0), a);
        const vec4 bot = mixv(fetch(x0, y0 + 1), fetch(x0 + 1, y0 + 1), a);
        return mixv(top, bot, b);
    }
};

// ---- the prelude's texture-backed functions ----------------------------------------

// The uniforms and textures the prelude and the looks read.
struct Inputs {
    // The images are not owned and are dereferenced without checks, so each one a function reads
    // must be set. maxUV is the picture's extent in input-texture uv, fieldTexel one mask-field
    // texel in uv.
    const Image* input = nullptr; // inputTexture
    vec2 maxUV{1, 1};
    const Image* maskField = nullptr;
    vec2 fieldTexel{0, 0};
    const Image* physField = nullptr;
    vec2 resolution{1, 1};
    float time = 0;
    float Scope = 1, Mask_Source = 0, Luma_Key = 0.12f, Inertia = 1;
};

inline vec2 clamp01(vec2 p)
{
    return clampv(p, 0.0f, 1.0f);
}
inline vec4 field(const Inputs& in, vec2 p)
{
    // The point is clamped to [0, 1] before the GL-style sample.
    return in.maskField->sample(clamp01(p));
}
// The picture is read no further than its last texel's centre, so that a texture larger
// than the picture never lends its padding to the far edge.
inline vec4 srcPM(const Inputs& in, vec2 p)
{
    // Only the far side is capped. Texture 100 wide, maxUV.x = 0.8: lastCentre.x = 0.795, the
    // centre of texel 79, so p.x = 1 maps to 0.8, is cut to 0.795, and texel 80 never mixes in.
    const vec2 lastCentre(in.maxUV.x - 0.5f / float(in.input->w), in.maxUV.y - 0.5f / float(in.input->h));
    const vec2 t = clamp01(p) * in.maxUV;
    return in.input->sample(vec2(std::min(t.x, lastCentre.x), std::min(t.y, lastCentre.y)));
}
inline vec2 bodyVel(const Inputs& in, vec2 p)
{
    // rg and ba come from the same physics texel: body velocity here, inertia displacement in
    // inertiaD.
    return in.physField->sample(clamp01(p)).rg();
}
inline vec2 inertiaD(const Inputs& in, vec2 p)
{
    return in.physField->sample(clamp01(p)).ba();
}
inline float ASPECT(const Inputs& in)
{
    // The height is floored at 1, so a zero height gives the width itself.
    return in.resolution.x / std::max(in.resolution.y, 1.0f);
}

inline vec3 straight(vec4 c)
{
    // Alpha at or below 1e-4 gives black instead of dividing by nearly zero.
    return c.w > 1e-4f ? c.rgb() / c.w : vec3(0.0f);
}
inline float luma(vec3 c)
{
    // The weights sum to 1, so a grey (g, g, g) has luma g.
    return dot(c, vec3(0.299f, 0.587f, 0.114f));
}

inline float maskAt(const Inputs& in, vec2 p)
{
    // Scope below 0.5 unmasks everything. Mask_Source rounds to the nearest integer: 1 keys on
    // luma over Luma_Key plus or minus 0.04 (Luma_Key 0.12: 0.08 gives 0, 0.12 gives 0.5, 0.16
    // gives 1) and zeroes near-transparent pixels; any other value uses alpha.
    if (in.Scope < 0.5f)
        return 1.0f;
    const vec4 c = srcPM(in, p);
    const int m = int(in.Mask_Source + 0.5f);
    if (m == 1)
        return fxSmoothstep(in.Luma_Key - 0.04f, in.Luma_Key + 0.04f, luma(straight(c))) * stepf(1e-4f, c.w);
    return c.w;
}

inline vec3 vol3D(const Inputs& in, vec3 col, vec2 uv, float amt)
{
    // A near-zero amount returns col without reading a texture.
    if (amt <= 0.001f)
        return col;
    const vec2 e = 2.0f * in.fieldTexel;
    const vec4 F = field(in, uv);
    const vec4 Fx1 = field(in, uv + vec2(e.x, 0)), Fx0 = field(in, uv - vec2(e.x, 0));
    const vec4 Fy1 = field(in, uv + vec2(0, e.y)), Fy0 = field(in, uv - vec2(0, e.y));
    // Central differences over two field texels on a height of 0.65 blue plus 0.35 green; the
    // alpha gradient counts only where red is at least 0.2.
    auto hgt = [](vec4 f) { return 0.65f * f.z + 0.35f * f.y; };
    const vec2 gB(hgt(Fx1) - hgt(Fx0), hgt(Fy1) - hgt(Fy0));
    const vec2 gL = vec2(Fx1.w - Fx0.w, Fy1.w - Fy0.w) * stepf(0.2f, F.x);
    const vec2 gM(Fx1.x - Fx0.x, Fy1.x - Fy0.x);
    const vec3 N = fxNormalize(vec3(-(7.0f * gB + 1.2f * gM + 1.8f * gL), 1.0f));
    const vec3 Ld = fxNormalize(vec3(-0.45f, 0.55f, 0.7f));
    const vec3 H = fxNormalize(Ld + vec3(0, 0, 1));
    // flatD and flatS are the diffuse and specular terms a flat normal (0, 0, 1) yields, so flat
    // areas keep dif = 1 and spc = 0, and with ao = 1 lit comes back almost exactly col.
    const float flatD = 0.3f + Ld.z;
    const float flatS = fxPow(H.z, 40.0f);
    const float dif = (0.3f + clampf(dot(N, Ld), 0, 1)) / flatD;
    const float rim = fxPow(1.0f - clampf(N.z, 0, 1), 1.6f);
    const float spc = std::max(fxPow(clampf(dot(N, H), 0, 1), 40.0f) - flatS, 0.0f);
    const float ao = F.z > 0.98f ? 1.0f : 0.55f + 0.45f * fxSmoothstep(0.0f, 0.6f, F.z);
    const vec3 lit = col * dif * ao + (0.6f * col + 0.4f) * rim * 0.7f + spc * 0.55f;
    // The relief fades in with the red channel plus half the green, so areas where both are near
    // zero keep col.
    return mixv(col, lit, amt * fxSmoothstep(0.02f, 0.25f, F.x + 0.5f * F.y));
}

inline vec2 fieldGrad(const Inputs& in, vec2 p, int ch)
{
    const vec2 e = 1.5f * in.fieldTexel;
    // Central difference over 1.5 texels divided by the full span, giving slope per uv unit; ch
    // picks the channel through operator[].
    return vec2((field(in, p + vec2(e.x, 0))[ch] - field(in, p - vec2(e.x, 0))[ch]) / (2.0f * e.x),
                (field(in, p + vec2(0, e.y))[ch] - field(in, p - vec2(0, e.y))[ch]) / (2.0f * e.y));
}

inline vec3 grad4(float t, vec3 a, vec3 b, vec3 c, vec3 d)
{
    // t runs over three segments: t = 0.5 scales to 1.5 and mixes b and c equally; t = 1 gives
    // exactly d.
    t = clampf(t, 0, 1) * 3.0f;
    if (t < 1.0f)
        return mixv(a, b, t);
    if (t < 2.0f)
        return mixv(b, c, t - 1.0f);
    return mixv(c, d, t - 2.0f);
}

inline vec3 hex(std::int32_t h)
{
    // Only the low three bytes count: 0xFF8000 gives (1, 128/255, 0).
    return vec3(float((h >> 16) & 255), float((h >> 8) & 255), float(h & 255)) / 255.0f;
}

inline vec4 outPM(vec3 c, float a)
{
    const float aa = clampf(a, 0, 1);
    // Colour and alpha are clamped before premultiplying, so no colour channel exceeds alpha.
    return vec4(clampv(c, 0, 1) * aa, aa);
}

inline vec4 safePM(vec4 c)
{
    // Any non-finite component zeroes the pixel; this runs before clamping because clampf passes a
    // NaN through.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(c[i]))
            return vec4(0.0f);
    c = clampv(c, 0, 1);
    // Capping colour at alpha keeps the result valid premultiplied: (0.9, 0.2, 0.1, 0.5) becomes
    // (0.5, 0.2, 0.1, 0.5).
    return {std::min(c.x, c.w), std::min(c.y, c.w), std::min(c.z, c.w), c.w};
}

inline vec4 over(vec4 top, vec4 under)
{
    // Premultiplied source-over: a top alpha of 0.25 over an alpha of 0.8 gives 0.25 + 0.6 = 0.85.
    return top + under * (1.0f - top.w);
}

// ---- looks -------------------------------------------------------------------------

inline vec4 rimTube3(const Inputs& in, vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset,
                     float lumpy)
{
    if (width <= 0.001f)
        return vec4(0.0f);
    // The band lies on the blue channel around cb with half width hw. Width 0.5 and inset 0.35
    // give hw = 0.12 and cb = 0.57; b = 0.63 with no noise gives w = 0.5, prof about 0.707 and
    // full alpha.
    const float hw = 0.05f + 0.14f * width;
    const float cb = 0.5f + 0.2f * inset;
    const vec2 pp = uv * vec2(in.resolution.x / in.resolution.y, 1.0f);
    // fbm2 minus 0.5 centres the wobble on zero; time moves it along y.
    const float nz = (fbm2(7.0f * pp + vec2(0.0f, 0.1f * in.time)) - 0.5f) * 1.2f * lumpy;
    const float b = field(in, uv).z;
    const float w = 1.0f - std::fabs(b - cb) / hw + nz;
    if (w <= 0.0f)
        return vec4(0.0f);
    const vec2 e = 1.5f * in.fieldTexel;
    auto off = [&](vec2 d) { return std::fabs(field(in, uv + d).z - cb); };
    // Differences of the distance from cb tilt the normal away from the band's centre line; the
    // profile floor of 0.2 caps the tilt boost at five times.
    const float wx = off(vec2(e.x, 0)) - off(vec2(-e.x, 0));
    const float wy = off(vec2(0, e.y)) - off(vec2(0, -e.y));
    const float prof = fxSqrt(clampf(w, 0, 1));
    const vec3 N = fxNormalize(vec3(vec2(wx, wy) / hw * 5.0f / std::max(prof, 0.2f) + 0.6f * vec2(nz, nz), 1.0f));
    const vec3 Ld = fxNormalize(vec3(-0.4f, 0.6f, 0.7f));
    const float df = std::max(dot(N, Ld), 0.0f);
    // The highlight exponent runs from 20 at gloss 0 to 80 at gloss 1, viewed along +z.
    const float sp = fxPow(std::max(dot(reflect(-Ld, N), vec3(0, 0, 1)), 0.0f), 20.0f + 60.0f * gloss);
    const float fr = (1.0f - N.z) * (1.0f - N.z);
    const vec3 col = mixv(c0, c1, df) * (0.45f + 0.7f * df) + hi * sp * (0.4f + gloss) + c1 * fr * 0.35f;
    const float al = fxSmoothstep(0.0f, 0.15f, w);
    return vec4(col * al, al);
}

inline vec4 make3DPM(const Inputs& in, vec4 fx, vec2 uv, float relief, float edge, float shadow)
{
    // 1. body normal
    const vec2 e = 2.0f * in.fieldTexel;
    const vec4 F = field(in, uv);
    const vec4 Fx1 = field(in, uv + vec2(e.x, 0)), Fx0 = field(in, uv - vec2(e.x, 0));
    const vec4 Fy1 = field(in, uv + vec2(0, e.y)), Fy0 = field(in, uv - vec2(0, e.y));
    auto hgt = [](vec4 f) { return 0.65f * f.z + 0.35f * f.y; };
    const vec2 gB(hgt(Fx1) - hgt(Fx0), hgt(Fy1) - hgt(Fy0));
    // Same normal scheme as vol3D with other weights, scaled by relief, so relief 0 gives (0, 0,
    // 1).
    const vec2 gL = F.x < 0.2f ? vec2(0.0f) : vec2(Fx1.w - Fx0.w, Fy1.w - Fy0.w);
    const vec3 N = fxNormalize(vec3(-(7.5f * gB + 2.2f * gL) * relief, 1.0f));
    // 2. colour and hue
    const vec3 c = straight(fx);
    const float cm = std::max(c.x, std::max(c.y, c.z));
    // Scales the colour so its largest channel is 1; near-black colours take white.
    const vec3 hueC = cm > 1e-3f ? c / cm : vec3(1.0f);
    // 3. lights
    const vec2 bv = bodyVel(in, uv) * 1.6f;
    const vec3 V(0, 0, 1);
    // The key light leans against the body velocity, so moving parts shift their highlight.
    const vec3 Lk = fxNormalize(vec3(-0.45f - 0.5f * bv.x, 0.62f - 0.5f * bv.y, 0.62f));
    const vec3 Lr = fxNormalize(vec3(0.75f, 0.25f, -0.35f));
    const vec3 Lf = fxNormalize(vec3(0.5f, -0.3f, 0.8f));
    const vec3 H = fxNormalize(Lk + V);
    // 4. terms
    const float dk = std::max(dot(N, Lk), 0.0f);
    const float df = std::max(dot(N, Lf), 0.0f);
    // Maps the dot from [-0.55, 1] onto [0, 1].
    const float wrapR = clampf((dot(N, Lr) + 0.55f) / 1.55f, 0, 1);
    const float fres = fxPow(1.0f - std::max(N.z, 0.0f), 2.5f);
    const float coat = fxPow(std::max(dot(N, H), 0.0f), 110.0f);
    const float broad = fxPow(std::max(dot(N, H), 0.0f), 14.0f);
    const float ao = mixf(0.55f, 1.0f, fxSmoothstep(0.45f, 0.92f, F.z));
    // 5. to 7.
    vec3 lit = c * (vec3(1.0f, 0.96f, 0.9f) * dk + vec3(0.75f, 0.85f, 1.0f) * 0.28f * df + 0.4f) * ao +
               vec3(1.0f, 0.97f, 0.92f) * (0.95f * coat + 0.18f * broad) +
               mixv(vec3(0.65f, 0.8f, 1.0f), hueC, 0.65f) * fres * wrapR * 0.9f;
    // Per channel 1 - exp(-1.7 v) maps non-negative values into [0, 1): v = 1 gives about 0.817;
    // the mix at 1.18 then pushes channels 18% further from their luma.
    lit = map1(lit, [](float v) { return 1.0f - std::exp(-1.7f * v); });
    lit = mixv(vec3(luma(lit)), lit, 1.18f);
    // Fully lit once relief reaches about 0.909; the result is premultiplied by the effect's
    // alpha, which passes through unchanged.
    const vec4 r(mixv(c, lit, clampf(1.1f * relief, 0, 1)) * fx.w, fx.w);
    // 8. tube rim
    const vec2 g = fieldGrad(in, uv, 2);
    // A 0.015 uv step along rising blue picks the picture colour that tints the rim wherever the
    // effect's own alpha is 0.25 or below; with no picture there, grey 0.6.
    const vec2 inward = length(g) > 1e-3f ? fxNormalize(g) * 0.015f : vec2(0.0f);
    const vec4 s4 = srcPM(in, uv + inward);
    const vec3 tint = fx.w > 0.25f ? c : (s4.w > 1e-3f ? s4.rgb() / s4.w : vec3(0.6f));
    const vec4 rim = rimTube3(in, uv, edge, 0.3f * tint, 1.15f * tint + 0.05f, vec3(1.0f), 0.9f, 0.35f, 0.55f);
    const vec4 res = over(rim, r);
    // 9. shadows: a black layer under res whose own alpha already leaves out what res
    // covers; over() then weighs it by the uncovered part a second time.
    const float sh = 0.55f * fxSmoothstep(0.05f, 0.55f, field(in, uv - vec2(0.02f, -0.032f)).z) +
                     0.35f * fxSmoothstep(0.3f, 0.6f, field(in, uv - vec2(0.004f, -0.006f)).z);
    // The shadow layer's alpha is capped at 0.9 before the extra uncovered weighting.
    return over(res, vec4(0, 0, 0, clampf(sh * shadow, 0.0f, 0.9f) * (1.0f - res.w)));
}

inline void hudOver(vec3& col, float& alpha, vec4 hud)
{
    // col is straight colour and hud premultiplied. With alpha 0.5 and hud alpha 0.4, na = 0.4 +
    // 0.3 = 0.7 and col becomes (hud.rgb + 0.3 col) / 0.7; below 1e-4 the colour is left as it
    // was.
    const float na = hud.w + alpha * (1.0f - hud.w);
    if (na > 1e-4f)
        col = (hud.rgb() + col * alpha * (1.0f - hud.w)) / na;
    alpha = na;
}

// The wrapper's averaged inertia displacement in uv (before the Inertia factor).
inline vec2 wrapperDisplacement(const Inputs& in, vec2 uv0)
{
    vec2 sum(0.0f);
    // Nine taps: the centre weighted 2, eight more weighted 1, a total of 10; radii grow as the
    // square root of k up to 0.04 at k = 8, and x is scaled by height over width so the taps lie
    // on a screen-space circle.
    for (int k = 0; k <= 8; ++k) {
        const float angle = 2.39996f * float(k);
        const float radius = k == 0 ? 0.0f : 0.04f * std::sqrt(float(k) / 8.0f);
        const vec2 offset(std::cos(angle) * radius * in.resolution.y / in.resolution.x, std::sin(angle) * radius);
        sum = sum + inertiaD(in, uv0 + offset) * (k == 0 ? 2.0f : 1.0f);
    }
    vec2 Dm = sum / 10.0f;
    const float dl = length(Dm);
    // Longer averages are cut to 0.02, keeping direction: dl = 0.04 halves Dm.
    if (dl > 0.02f)
        Dm = Dm * (0.02f / dl);
    // The fade uses the length before the cut, so averages below 0.0015 give zero displacement.
    return Dm * fxSmoothstep(0.0015f, 0.005f, dl);
}

} // namespace shref
