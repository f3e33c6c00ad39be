// Glimbo: hand-drawn marks around the performer. A white outline hugs the silhouette,
// stars and short dashes are scattered over a ring just outside the body and a zigzag
// scribble runs across the lower part of the frame. Every random choice is keyed to the
// boil tick, so the drawing is re-drawn Boil times a second like drawn animation and
// holds still in between.
//
// Written as a plain effect: the framework turns the entry point below into a function
// called by its wrapper, which sets fxPictureUV to the displaced coordinate it reads.

// ---- helpers shared by the effects of the family -----------------------------------

// First statement of the entry point: the pixel's uv, P-space position, one-pixel step
// and the input there, premultiplied (s4, a) and straight (s, L). One line: GLSL 4.10
// has no line continuation.
// clang-format off
#define SETUP vec2 uv = fxPictureUV; vec2 P = toP(uv); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM(uv); float a = s4.a; vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3(0.0); float L = luma(s);
// clang-format on

vec3 S(vec2 p)
{
    return srcRGB(p);
}
float LU(vec2 p)
{
    return luma(srcRGB(p));
}

// Whole steps of r per second: the clock of hand-drawn animation.
float tick(float r)
{
    return floor(time * r);
}

// Film grain around 0, different every frame.
float grain(float amt)
{
    return (hash21(gl_FragCoord.xy + fract(time * 13.7) * 97.0) - 0.5) * amt;
}

// Branch-free RGB <-> HSV; the 1e-10 terms keep black and grey finite.
vec3 rgb2hsv(vec3 c)
{
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.b, c.g, K.w, K.z), vec4(c.g, c.b, K.x, K.y), step(c.b, c.g));
    vec4 q = mix(vec4(p.x, p.y, p.w, c.r), vec4(c.r, p.y, p.z, p.x), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.x + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// A fully bright colour of hue h; hue wraps around.
vec3 hueRGB(float h, float sat)
{
    return hsv2rgb(vec3(fract(h), sat, 1.0));
}

float contrastF(float v, float c)
{
    return clamp((v - 0.5) * (1.0 + 2.0 * c) + 0.5, 0.0, 1.0);
}

// Sobel edge strength of the input's luma, taps r pixels apart.
float edgeMag(vec2 uv, float r)
{
    vec2 o = r / resolution;
    float tl = LU(uv + vec2(-o.x, o.y));
    float tc = LU(uv + vec2(0.0, o.y));
    float tr = LU(uv + vec2(o.x, o.y));
    float ml = LU(uv + vec2(-o.x, 0.0));
    float mr = LU(uv + vec2(o.x, 0.0));
    float bl = LU(uv + vec2(-o.x, -o.y));
    float bc = LU(uv + vec2(0.0, -o.y));
    float br = LU(uv + vec2(o.x, -o.y));
    float gx = (tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl);
    float gy = (tl + 2.0 * tc + tr) - (bl + 2.0 * bc + br);
    return length(vec2(gx, gy));
}

// Cheap soft blur of the straight input: the centre and two rings of eight taps, the
// rings turned off the axes so that they do not line up with pixel rows.
vec3 blurR(vec2 uv, float r)
{
    vec2 o = r / resolution;
    vec3 acc = 2.0 * S(uv);
    for (int i = 0; i < 8; ++i) {
        float an = float(i) * 0.785398 + 0.39;
        vec2 d = vec2(cos(an), sin(an)) * o;
        acc += S(uv + d) + 1.5 * S(uv + 0.5 * d);
    }
    return acc / 22.0;
}

// Cellular noise: distances to the nearest and second-nearest feature point.
vec2 vor(vec2 q)
{
    vec2 cell = floor(q);
    float d1 = 9.0;
    float d2 = 9.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            vec2 c = cell + vec2(float(x), float(y));
            float d = length(q - (c + hash22(c)));
            if (d < d1) {
                d2 = d1;
                d1 = d;
            } else if (d < d2)
                d2 = d;
        }
    return vec2(d1, d2);
}

// Last step of every effect: relight, blend back towards the input by Mix (colour and
// coverage alike) and hand out a valid premultiplied colour. o is the input at uv, as
// SETUP read it.
vec4 finish(vec3 col, float alpha, vec2 uv, vec4 o)
{
    vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3(0.0);
    vec3 c = mix(orig, clamp(vol3D(clamp(col, 0.0, 1.0), uv, Volume_3D), 0.0, 1.0), Mix);
    float aa = mix(o.a, clamp(alpha, 0.0, 1.0), Mix);
    return safePM(vec4(c * aa, aa));
}

// ---- Glimbo ------------------------------------------------------------------------

// Radial distance to a five-pointed star outline of tip radius r around the origin; the
// radius runs linearly from 0.45 r at the inner corners to r at the tips. The centre
// itself has no angle; the guarded atan calls it 0.
float starD(vec2 q, float r)
{
    float an = atan(q.y, q.x);
    float l = length(q);
    float k = abs(fract(an / TAU * 5.0 + 0.25) - 0.5) * 2.0;
    float rr = r * mix(0.45, 1.0, k);
    return abs(l - rr);
}

// The outline band, in levels of the large blur: white from kOutlineWhiteFrom in to the
// silhouette (0.5 on a straight edge), its outer level kOutlineReach per unit of Outline
// outside the silhouette. At Outline kOutlineMeet the outer level reaches 0.47.
const float kOutlineWhiteFrom = 0.47;
const float kOutlineSilhouette = 0.5;
const float kOutlineReach = 0.25;
const float kOutlineMeet = 0.12;

void main()
{
    SETUP
    float px = PX();
    float m = maskOf(s4);

    // All randomness hangs off the boil tick. Boil 0 keeps tick 0 for ever.
    float bt = floor(time * Boil);
    vec2 jit = (hash22(vec2(bt, 1.0)) - 0.5) * 0.002;
    vec4 F2 = field(uv + jit);

    // Outline: a band of the large blur just outside the silhouette, white from blur 0.47
    // in and fading out to its outer level, which moves out as Outline grows. From 0.12
    // down the outer level has passed 0.47 and a ramp between them would run backwards
    // and whiten the whole background; the band ends at the outer level instead and fades
    // with Outline, so that it narrows on towards the silhouette and 0 draws none.
    float outer = kOutlineSilhouette - Outline * kOutlineReach;
    float ol = Outline > kOutlineMeet ? smoothstep(outer, kOutlineWhiteFrom, F2.b)
                                      : Outline / kOutlineMeet * step(outer, F2.b);
    ol *= 1.0 - m;
    vec3 col = s;
    float aa = a;
    col = mix(col, vec3(1.0), ol);
    aa = max(aa, ol);

    vec3 dc = hueRGB(Hue, 0.8);

    // One mark at most per cell, placed in the middle half of the cell; only the cell the
    // pixel lies in is evaluated, so marks near a border are cut off there.
    float cs = 0.09;
    vec2 cid = floor(P / cs);
    vec3 h = hash32(cid + bt * 0.13);
    vec2 c = (cid + 0.25 + 0.5 * h.xy) * cs;
    float near = field(toUV(c)).b;
    float zone = smoothstep(0.03, 0.2, near) * (1.0 - smoothstep(0.45, 0.6, near));

    if (h.z < Stars * zone) {
        float sd = starD(rot2(h.x * 6.0) * (P - c), cs * (0.18 + 0.15 * h.y));
        float dd = 1.0 - smoothstep(px * 1.5, px * 3.0, sd);
        if (h.y < 0.4)
            dd = max(dd, step(sd, cs * 0.12) * step(length(P - c), cs * 0.3));
        vec3 sc = h.x < 0.5 ? vec3(1.0) : dc;
        col = mix(col, sc, dd);
        aa = max(aa, dd);
    } else if (h.z < (Stars + Lines) * zone) {
        // The gradient, in uv units, serves as the P-space direction as it is.
        vec2 g = fieldGrad(toUV(c), 2);
        vec2 dr = length(g) > 1e-3 ? -normalize(g) : vec2(0.0, 1.0);
        vec2 lp = P - c;
        float along = dot(lp, dr);
        float across = dot(lp, vec2(-dr.y, dr.x));
        float ln = (1.0 - smoothstep(px * 1.2, px * 2.5, abs(across))) * step(abs(along), cs * 0.3);
        col = mix(col, vec3(1.0), ln);
        aa = max(aa, ln);
    }

    // Scribble: a wobbly zigzag with three plain strokes under it, low in the frame and
    // at a new place along it every tick.
    if (Scribble > 0.0) {
        vec2 sc = vec2((0.2 + 0.6 * hash11(bt * 0.1 + 2.0)) * ASPECT(), 0.15);
        vec2 lp = rot2(0.3) * (P - sc);
        float halfLen = 0.12 * Scribble;
        float zz = abs(fract(lp.x * 40.0 + sin(lp.y * 30.0 + bt) * 0.3) - 0.5) * 2.0;
        float zig = 1.0 - smoothstep(0.0, 0.12, abs(lp.y * 8.0 - (zz - 0.5) * 0.9));
        float scr = zig * step(abs(lp.x), halfLen) * step(abs(lp.y), 0.2) * (1.0 - m);
        for (int k = 1; k <= 3; ++k) {
            vec2 l2 = lp + vec2(0.0, float(k) * 0.035);
            float z2 = abs(fract(l2.x * 40.0 + float(k)) - 0.5) * 2.0;
            float stroke = 1.0 - smoothstep(0.0, 0.12, abs(l2.y * 8.0 - (z2 - 0.5) * 0.9));
            scr = max(scr, stroke * step(abs(l2.x), halfLen) * (1.0 - m));
        }
        col = mix(col, dc, scr);
        aa = max(aa, scr);
    }

    fragColor = finish(col, aa, uv, s4);
}
