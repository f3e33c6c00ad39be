// CPU model of the Glimbo drawing, written from the rules of the effect (not from its
// GLSL), in float32 on top of the shader library's CPU references. Besides the colour of a
// pixel it reports whether the pixel sits next to one of the drawing's hard decisions (a
// cell border, a star or dash cut-off, the choice of mark in its cell): there a rounding
// difference between CPU and GPU may legitimately flip the result, so comparisons skip it.
#pragma once

#include "ShaderReference.h"

#include <cmath>
#include <functional>

namespace glref {

using shref::vec2;
using shref::vec3;
using shref::vec4;

struct Params {
    float Outline = 0.6f;
    float Stars = 0.5f;
    float Lines = 0.5f;
    float Scribble = 0.4f;
    float Boil = 8.0f;
    float Hue = 0.66f;
    float Volume_3D = 0.0f;
    float Mix = 1.0f;
};

constexpr float kCell = 0.09f; // cell size in P units

// The outline band: outside the silhouette it is white from large blur 0.47 inwards and
// fades out down to the outer level 0.5 - 0.25 Outline, which moves out as Outline grows.
constexpr float kOutlineWhiteFrom = 0.47f;
constexpr float kOutlineSilhouette = 0.5f;
constexpr float kOutlineReach = 0.25f;
// Where the outer level reaches 0.47 and the fade has no room left.
constexpr float kOutlineMeet = 0.12f;

inline float OutlineOuterLevel(float outline)
{
    return kOutlineSilhouette - kOutlineReach * outline;
}

// The band's strength at large blur `blur`, before the person mask takes the body out.
// From 0.12 down there is no room for the fade: the band ends at its outer level, which
// keeps moving in towards the silhouette, and its strength falls with Outline so that 0
// draws no band at all.
inline float OutlineBand(float outline, float blur)
{
    const float outer = OutlineOuterLevel(outline);
    if (outline > kOutlineMeet)
        return shref::fxSmoothstep(outer, kOutlineWhiteFrom, blur);
    return outline / kOutlineMeet * shref::stepf(outer, blur);
}

// The random numbers the drawing takes per boil tick. By default they come from the CPU
// hashes; a test may hand in the values the GPU's own hashes produced for the same
// arguments, because the hashes amplify float rounding (they are checked on their own).
struct Randoms {
    std::function<vec3(vec2 cid)> cell; // hash32(cid + bt * 0.13)
    vec2 jitter{0.0f, 0.0f};            // hash22((bt, 1))
    float scribble = 0.0f;              // hash11(bt * 0.1 + 2)

    static Randoms Cpu(float bt)
    {
        Randoms r;
        r.cell = [bt](vec2 cid) { return shref::hash32(cid + bt * 0.13f); };
        r.jitter = shref::hash22(vec2(bt, 1.0f));
        r.scribble = shref::hash11(bt * 0.1f + 2.0f);
        return r;
    }
};

inline float BoilTick(float time, float boil)
{
    return std::floor(time * boil);
}

// Tracks whether any hard decision of a pixel was taken within `eps` of its threshold.
struct Certainty {
    bool sure = true;
    void Near(float x, float edge, float eps)
    {
        if (std::fabs(x - edge) < eps)
            sure = false;
    }
};

// Radial distance to a five-pointed star outline: the radius runs linearly from 0.45 r at
// the inner corners to r at the tips, tips where an / TAU * 5 + 0.25 is a whole number.
inline float StarD(vec2 q, float r)
{
    constexpr float kTau = 6.28318530718f;
    const float an = shref::fxAtan(q.y, q.x);
    const float l = shref::length(q);
    const float k = std::fabs(shref::fract(an / kTau * 5.0f + 0.25f) - 0.5f) * 2.0f;
    return std::fabs(l - r * shref::mixf(0.45f, 1.0f, k));
}

inline vec3 HueRGB(float h, float sat)
{
    // HSV with value 1: channel ramps abs(fract(h + (0, 2/3, 1/3)) * 6 - 3) - 1, blended
    // towards white by 1 - sat.
    const float hh = shref::fract(h);
    const float offsets[3] = {0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    float c[3];
    for (int i = 0; i < 3; ++i) {
        const float p = std::fabs(shref::fract(hh + offsets[i]) * 6.0f - 3.0f);
        c[i] = shref::mixf(1.0f, shref::clampf(p - 1.0f, 0.0f, 1.0f), sat);
    }
    return {c[0], c[1], c[2]};
}

enum class MarkKind { None, Star, Dash };

// What a cell of the mark grid holds for one boil tick.
struct CellMark {
    MarkKind kind = MarkKind::None;
    vec3 h;              // the cell's three random numbers
    vec2 centre;         // P space, inside the middle half of the cell
    float zone = 0.0f;   // 1 in the ring just outside the body, 0 far away and deep inside
    float radius = 0.0f; // star tip radius
    bool filled = false; // star drawn with a thick body
    bool white = false;  // star colour white, else the mark colour
    vec2 direction;      // dash axis, P space, pointing away from the body
    bool sure = true;    // no choice within rounding of its threshold
};

inline CellMark DecideCell(const shref::Inputs& in, const Params& p, vec2 cid, const Randoms& rnd)
{
    CellMark m;
    m.h = rnd.cell(cid);
    m.centre = (cid + 0.25f + 0.5f * vec2(m.h.x, m.h.y)) * kCell;
    const float aspect = shref::ASPECT(in);
    const vec2 centreUV(m.centre.x / aspect, m.centre.y);
    const float near = shref::field(in, centreUV).z;
    m.zone = shref::fxSmoothstep(0.03f, 0.2f, near) * (1.0f - shref::fxSmoothstep(0.45f, 0.6f, near));

    Certainty c;
    const float starLimit = p.Stars * m.zone;
    const float markLimit = (p.Stars + p.Lines) * m.zone;
    c.Near(m.h.z, starLimit, 1e-3f);
    if (m.h.z < starLimit) {
        m.kind = MarkKind::Star;
        m.radius = kCell * (0.18f + 0.15f * m.h.y);
        m.filled = m.h.y < 0.4f;
        m.white = m.h.x < 0.5f;
        c.Near(m.h.y, 0.4f, 1e-5f);
        c.Near(m.h.x, 0.5f, 1e-5f);
    } else {
        c.Near(m.h.z, markLimit, 1e-3f);
        if (m.h.z < markLimit) {
            m.kind = MarkKind::Dash;
            // The gradient of the large blur points into the body, in uv units, and is taken
            // as a P-space direction unchanged.
            const vec2 g = shref::fieldGrad(in, centreUV, 2);
            const float gl = shref::length(g);
            c.Near(gl, 1e-3f, 1e-4f);
            m.direction = gl > 1e-3f ? -shref::fxNormalize(g) : vec2(0.0f, 1.0f);
        }
    }
    m.sure = c.sure;
    return m;
}

struct Pixel {
    vec4 colour; // premultiplied, as the effect writes it
    bool sure = true;
};

// The effect's output at uv (the sampling position over the picture), for a frame of
// in.resolution pixels at in.time.
inline Pixel EffectPixel(const shref::Inputs& in, const Params& p, const Randoms& rnd, vec2 uv)
{
    using namespace shref;
    Certainty c;
    const float aspect = ASPECT(in);
    const float px = 1.0f / std::max(in.resolution.y, 1.0f);
    const vec2 P(uv.x * aspect, uv.y);
    const vec4 s4 = srcPM(in, uv);
    const vec3 s = straight(s4);
    const float m = maskAt(in, uv);
    const float bt = BoilTick(in.time, p.Boil);

    // Outline band of the large blur, read at a position that jitters by up to 0.001 uv.
    const vec2 jit = (rnd.jitter - 0.5f) * 0.002f;
    const vec4 F2 = field(in, uv + jit);
    // From 0.12 down the band has a hard edge at its outer level.
    if (p.Outline <= kOutlineMeet)
        c.Near(F2.z, OutlineOuterLevel(p.Outline), 2e-3f);
    const float ol = OutlineBand(p.Outline, F2.z) * (1.0f - m);
    vec3 col = mixv(s, vec3(1.0f), ol);
    float aa = std::max(s4.w, ol);

    const vec3 dc = HueRGB(p.Hue, 0.8f);

    // The pixel's cell; its mark is the only one that can touch the pixel.
    const vec2 cid = floorv(P / kCell);
    for (int axis = 0; axis < 2; ++axis) {
        const float f = P[axis] - cid[axis] * kCell;
        c.Near(f, 0.0f, 1e-5f);
        c.Near(f, kCell, 1e-5f);
    }
    const CellMark mark = DecideCell(in, p, cid, rnd);
    if (!mark.sure)
        c.sure = false;
    const vec2 d = P - mark.centre;
    if (mark.kind == MarkKind::Star) {
        const float sd = StarD(rot2mul(mark.h.x * 6.0f, d), mark.radius);
        float dd = 1.0f - fxSmoothstep(px * 1.5f, px * 3.0f, sd);
        if (mark.filled) {
            c.Near(sd, kCell * 0.12f, 1e-5f);
            c.Near(length(d), kCell * 0.3f, 1e-5f);
            dd = std::max(dd, stepf(sd, kCell * 0.12f) * stepf(length(d), kCell * 0.3f));
        }
        col = mixv(col, mark.white ? vec3(1.0f) : dc, dd);
        aa = std::max(aa, dd);
    } else if (mark.kind == MarkKind::Dash) {
        const vec2 dr = mark.direction;
        const float along = dot(d, dr);
        const float across = dot(d, vec2(-dr.y, dr.x));
        c.Near(std::fabs(along), kCell * 0.3f, 1e-5f);
        const float ln =
            (1.0f - fxSmoothstep(px * 1.2f, px * 2.5f, std::fabs(across))) * stepf(std::fabs(along), kCell * 0.3f);
        col = mixv(col, vec3(1.0f), ln);
        aa = std::max(aa, ln);
    }

    if (p.Scribble > 0.0f) {
        const vec2 sc((0.2f + 0.6f * rnd.scribble) * aspect, 0.15f);
        const vec2 lp = rot2mul(0.3f, P - sc);
        const float halfLen = 0.12f * p.Scribble;
        const float zz = std::fabs(fract(lp.x * 40.0f + std::sin(lp.y * 30.0f + bt) * 0.3f) - 0.5f) * 2.0f;
        const float zig = 1.0f - fxSmoothstep(0.0f, 0.12f, std::fabs(lp.y * 8.0f - (zz - 0.5f) * 0.9f));
        c.Near(std::fabs(lp.x), halfLen, 1e-5f);
        c.Near(std::fabs(lp.y), 0.2f, 1e-5f);
        float scr = zig * stepf(std::fabs(lp.x), halfLen) * stepf(std::fabs(lp.y), 0.2f) * (1.0f - m);
        for (int k = 1; k <= 3; ++k) {
            const vec2 l2 = lp + vec2(0.0f, float(k) * 0.035f);
            const float z2 = std::fabs(fract(l2.x * 40.0f + float(k)) - 0.5f) * 2.0f;
            const float stroke = 1.0f - fxSmoothstep(0.0f, 0.12f, std::fabs(l2.y * 8.0f - (z2 - 0.5f) * 0.9f));
            c.Near(std::fabs(l2.x), halfLen, 1e-5f);
            scr = std::max(scr, stroke * stepf(std::fabs(l2.x), halfLen) * (1.0f - m));
        }
        col = mixv(col, dc, scr);
        aa = std::max(aa, scr);
    }

    // Relight, blend with the input by Mix (colour and coverage) and guard the output.
    const vec3 orig = straight(s4);
    const vec3 lit = clampv(vol3D(in, clampv(col, 0.0f, 1.0f), uv, p.Volume_3D), 0.0f, 1.0f);
    const vec3 outCol = mixv(orig, lit, p.Mix);
    const float outA = mixf(s4.w, clampf(aa, 0.0f, 1.0f), p.Mix);
    return {safePM(vec4(outCol * outA, outA)), c.sure};
}

} // namespace glref
