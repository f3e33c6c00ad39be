// Common prelude: what every effect of the family is written against. It stands
// behind the kit's header and the parameter uniforms, so it may use resolution,
// inputTexture, Scope, Mask_Source and Luma_Key without declaring them. It must not
// depend on the FX_ switches: the pre and state passes compile it without them.
//
// Coordinates are uv (0..1 over the picture) unless a function says P space (uv with
// x scaled by the aspect, frame height 1). Colours are premultiplied unless called
// straight; straight colour is rgb / a for a > 1e-4 and black otherwise. Every texture
// accessor clamps its coordinate to 0..1 first, so effects may sample off the image.

#define PI 3.14159265359
#define TAU 6.28318530718

// ---- framework inputs ------------------------------------------------------------

uniform vec2 maxUV; // picture size / input texture size
// i_pictureUV (the kit's header): i_uv over the picture, 0..1.
// Main pass: where the effect reads the picture, i_pictureUV displaced (set by the wrapper).
// Picture coordinates come from here and never from i_uv / maxUV, whose rounding depends on
// the texture's padding.
vec2 fxPictureUV;
uniform sampler2D maskField;    // r mask, g small blur, b large blur, a luma
uniform vec2 fieldTexel;        // one mask field texel in uv
uniform float beatClock;        // bars on the host's tempo clock
uniform sampler2D plateTexture; // "Background": the learned empty stage, at field size
uniform sampler2D gainTexture;  // "Background": the gain's sums, at level gainLevel
uniform int gainLevel;

uniform sampler2D motionField; // r motion history, g raw motion, b luma

vec4 motionAt(vec2 p)
{
    return texture(motionField, clamp(p, 0.0, 1.0));
}

uniform sampler2D physField; // rg body velocity (uv/s), ba spring displacement (uv)

vec2 bodyVel(vec2 p)
{
    return texture(physField, clamp(p, 0.0, 1.0)).rg;
}
vec2 inertiaD(vec2 p)
{
    return texture(physField, clamp(p, 0.0, 1.0)).ba;
}

uniform sampler2D stateTex; // effect memory from the previous frame's state pass
uniform vec2 stateTexel;
uniform float stateDt;
uniform int stateIter;

uniform sampler2D echoTex0, echoTex1, echoTex2, echoTex3; // past frames, newest first
uniform vec4 echoAge;
uniform int echoCount;

// Samplers cannot be indexed by a run-time value, hence the chain.
vec4 echoAt(int i, vec2 p)
{
    vec2 q = clamp(p, 0.0, 1.0);
    if (i == 0)
        return texture(echoTex0, q);
    if (i == 1)
        return texture(echoTex1, q);
    if (i == 2)
        return texture(echoTex2, q);
    return texture(echoTex3, q);
}

vec4 stateAt(vec2 p)
{
    return texture(stateTex, clamp(p, 0.0, 1.0));
}

// The texel under p, unfiltered. p is clamped before the float to int conversion,
// which is undefined for values out of the int range; the result is the same as
// truncating and clamping the index.
vec4 stateCell(vec2 p)
{
    ivec2 s = textureSize(stateTex, 0);
    ivec2 t = clamp(ivec2(clamp(p, 0.0, 1.0) * vec2(s)), ivec2(0), s - 1);
    return texelFetch(stateTex, t, 0);
}

uniform sampler2D preTex; // the pre pass result, drawn at reduced size
uniform vec2 preTexel;

vec4 preAt(vec2 p)
{
    return texture(preTex, clamp(p, 0.0, 1.0));
}

vec4 preCell(vec2 p)
{
    ivec2 s = textureSize(preTex, 0);
    ivec2 t = clamp(ivec2(clamp(p, 0.0, 1.0) * vec2(s)), ivec2(0), s - 1);
    return texelFetch(preTex, t, 0);
}

vec4 field(vec2 p)
{
    return texture(maskField, clamp(p, 0.0, 1.0));
}

// ---- coordinates -----------------------------------------------------------------

// A zero-height viewport (seen while hosts resize) counts as one pixel high.
float ASPECT()
{
    return resolution.x / max(resolution.y, 1.0);
}
float PX()
{
    return 1.0 / max(resolution.y, 1.0);
}

vec2 toP(vec2 uv)
{
    return vec2(uv.x * ASPECT(), uv.y);
}
vec2 toUV(vec2 P)
{
    return vec2(P.x / ASPECT(), P.y);
}

// Counter-clockwise by a: rot2(a) * v.
mat2 rot2(float a)
{
    float c = cos(a);
    float s = sin(a);
    return mat2(c, s, -s, c);
}

// ---- hashes and noise: arithmetic only, no lookup textures -----------------------

float hash11(float p)
{
    p = fract(p * 0.1031);
    p = p * (p + 33.33);
    p = p * (p + p);
    return fract(p);
}

float hash21(vec2 p)
{
    vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
    q = q + dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

vec2 hash22(vec2 p)
{
    vec3 q = fract(vec3(p.x, p.y, p.x) * vec3(0.1031, 0.1030, 0.0973));
    q = q + dot(q, q.yzx + 33.33);
    return fract(vec2(q.x + q.y, q.x + q.z) * vec2(q.z, q.y));
}

// Note yxz in the mixing step (hash22 uses yzx).
vec3 hash32(vec2 p)
{
    vec3 q = fract(vec3(p.x, p.y, p.x) * vec3(0.1031, 0.1030, 0.0973));
    q = q + dot(q, q.yxz + 33.33);
    return fract(vec3(q.x + q.y, q.x + q.z, q.y + q.z) * vec3(q.z, q.y, q.x));
}

// Value noise in 0..1.
float vnoise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash21(i);
    float b = hash21(i + vec2(1.0, 0.0));
    float c = hash21(i + vec2(0.0, 1.0));
    float d = hash21(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

vec3 _m289(vec3 x)
{
    return x - floor(x / 289.0) * 289.0;
}
vec4 _m289(vec4 x)
{
    return x - floor(x / 289.0) * 289.0;
}
vec4 _perm(vec4 x)
{
    return _m289((34.0 * x + 1.0) * x);
}
vec4 _tis(vec4 r)
{
    return 1.79284291400159 - 0.85373472095314 * r;
}

// 3D simplex noise on the skewed tetrahedral lattice, roughly -1..1.
float snoise(vec3 v)
{
    // Skew into the lattice and find the corner order of the simplex.
    vec3 i = floor(v + (v.x + v.y + v.z) / 3.0);
    vec3 x0 = v - i + (i.x + i.y + i.z) / 6.0;
    vec3 g = step(x0.yzx, x0.xyz);
    vec3 l = 1.0 - g;
    vec3 i1 = min(g, l.zxy);
    vec3 i2 = max(g, l.zxy);
    vec3 x1 = x0 - i1 + 1.0 / 6.0;
    vec3 x2 = x0 - i2 + 1.0 / 3.0;
    vec3 x3 = x0 - 0.5;

    i = _m289(i);
    vec4 p = _perm(_perm(_perm(i.z + vec4(0.0, i1.z, i2.z, 1.0)) + i.y + vec4(0.0, i1.y, i2.y, 1.0)) + i.x +
                   vec4(0.0, i1.x, i2.x, 1.0));

    // Gradients on a 7 x 7 ring folded onto the octahedron.
    float n = 0.142857142857;
    vec3 ns = vec3(2.0 * n, 0.5 * n - 1.0, n);
    vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
    vec4 xg = floor(j * ns.z);
    vec4 yg = floor(j - 7.0 * xg);
    vec4 x = xg * ns.x + ns.y;
    vec4 y = yg * ns.x + ns.y;
    vec4 h = 1.0 - abs(x) - abs(y);
    vec4 b0 = vec4(x.x, x.y, y.x, y.y);
    vec4 b1 = vec4(x.z, x.w, y.z, y.w);
    vec4 s0 = floor(b0) * 2.0 + 1.0;
    vec4 s1 = floor(b1) * 2.0 + 1.0;
    vec4 sh = -step(h, vec4(0.0));
    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
    vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;
    vec3 g0 = vec3(a0.x, a0.y, h.x);
    vec3 g1 = vec3(a0.z, a0.w, h.y);
    vec3 g2 = vec3(a1.x, a1.y, h.z);
    vec3 g3 = vec3(a1.z, a1.w, h.w);

    vec4 nr = _tis(vec4(dot(g0, g0), dot(g1, g1), dot(g2, g2), dot(g3, g3)));
    g0 *= nr.x;
    g1 *= nr.y;
    g2 *= nr.z;
    g3 *= nr.w;

    vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
    m = m * m;
    m = m * m;
    return 42.0 * dot(m, vec4(dot(g0, x0), dot(g1, x1), dot(g2, x2), dot(g3, x3)));
}

// Five octaves of value noise, 0..1. The rotation and the odd gain keep the octave
// lattices from lining up.
float fbm2(vec2 p)
{
    float s = 0.0;
    float a = 0.5;
    mat2 r = rot2(0.5);
    for (int k = 0; k < 5; ++k) {
        s += a * vnoise(p);
        p = (r * p) * 2.03 + 11.7;
        a *= 0.5;
    }
    return s / 0.96875;
}

// Four octaves of simplex noise, around 0..1.
float fbm3(vec3 p)
{
    float s = 0.0;
    float a = 0.5;
    for (int k = 0; k < 4; ++k) {
        s += a * snoise(p);
        p = p * 2.02 + vec3(5.1, 1.7, 9.3);
        a *= 0.5;
    }
    return 0.5 + 0.5 * s / 0.9375;
}

// ---- colour, input and mask ------------------------------------------------------

float luma(vec3 c)
{
    return dot(c, kLumaWeights);
}

// The input at the picture's point p: the texels a tight texture would give there
// (pictureAt: the shared piece picture_read, which the prelude follows).
vec4 srcPM(vec2 p)
{
    return pictureAt(inputTexture, maxUV, p);
}

vec3 srcRGB(vec2 p)
{
    vec4 c = srcPM(p);
    return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
}

// Where the colour handed to maskOf was read, in uv: the wrapper sets it before the effect
// runs (the sample point after inertia); elsewhere the fragment's own point.
vec2 fxMaskUV = vec2(-1.0);

// "Background": the input colour c at p against the plate sampled there, read as the
// background passes read a field texel. Alone it would speckle with camera noise, so it
// counts only within a field texel of this frame's matte (the plate's alpha), whose
// inside counts whatever the pixel reads.
float backgroundMaskOf(vec4 c, vec2 p)
{
    vec4 plate = texture(plateTexture, clamp(p, 0.0, 1.0));
    float matte = plate.a;
    // Away from the matte's edge the pixel's own reading cannot change the result; most of
    // the frame is there, and skipping the reading keeps its cost to the edge.
    if (matte < 1e-3)
        return 0.0;
    if (matte >= 0.75)
        return 1.0;
    float pixel = bgRead(bgStraight(c), plate.rgb, bgGain(gainTexture, gainLevel)).x;
    return max(pixel * step(1e-3, matte), smoothstep(0.5, 0.75, matte));
}

// The person mask, 0..1, of the input colour c (premultiplied) read at a point.
float maskOf(vec4 c)
{
    if (Scope < 0.5)
        return 1.0; // full frame: everyone is "person"
    if (int(Mask_Source + 0.5) == 2)
        return backgroundMaskOf(c, fxMaskUV.x < 0.0 ? i_uv / maxUV : fxMaskUV);
    if (int(Mask_Source + 0.5) == 1) {
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
        // Fully transparent input is never keyed in, whatever its colour.
        return smoothstep(Luma_Key - 0.04, Luma_Key + 0.04, luma(s)) * step(1e-4, c.a);
    }
    return c.a;
}

// Full-resolution person mask at p, 0..1.
float maskAt(vec2 p)
{
    if (Scope < 0.5)
        return 1.0;
    return int(Mask_Source + 0.5) == 2 ? backgroundMaskOf(srcPM(p), p) : maskOf(srcPM(p));
}

// ---- lighting, gradients, colour helpers -----------------------------------------

// The mask field at uv and two texels either side along each axis: the cross both
// relightings take their slopes from.
struct FieldCross {
    vec4 c, x1, x0, y1, y0;
};

FieldCross fieldCross(vec2 uv)
{
    vec2 e = 2.0 * fieldTexel;
    FieldCross X;
    X.c = field(uv);
    X.x1 = field(uv + vec2(e.x, 0.0));
    X.x0 = field(uv - vec2(e.x, 0.0));
    X.y1 = field(uv + vec2(0.0, e.y));
    X.y0 = field(uv - vec2(0.0, e.y));
    return X;
}

// Slope of the inflated body: mostly the large blur, some of the small one for detail.
vec2 bodySlope(FieldCross X)
{
    return vec2((0.65 * X.x1.b + 0.35 * X.x1.g) - (0.65 * X.x0.b + 0.35 * X.x0.g),
                (0.65 * X.y1.b + 0.35 * X.y1.g) - (0.65 * X.y0.b + 0.35 * X.y0.g));
}

// Studio relighting of a straight colour. The blurred mask channels act as an
// inflated, body-like height field, luma adds fine relief inside the person, and the
// light is normalised so that a flat region (N = +z) keeps its colour exactly.
vec3 vol3D(vec3 col, vec2 uv, float amt)
{
    if (amt <= 0.001)
        return col;
    FieldCross X = fieldCross(uv);
    vec4 F = X.c;
    vec2 gB = bodySlope(X);
    vec2 gL = vec2(X.x1.a - X.x0.a, X.y1.a - X.y0.a) * step(0.2, F.r);
    vec2 gM = vec2(X.x1.r - X.x0.r, X.y1.r - X.y0.r);
    vec3 N = normalize(vec3(-(7.0 * gB + 1.2 * gM + 1.8 * gL), 1.0));

    vec3 Ld = normalize(vec3(-0.45, 0.55, 0.7));
    vec3 H = normalize(Ld + vec3(0.0, 0.0, 1.0));
    float flatD = 0.3 + Ld.z;
    float flatS = pow(H.z, 40.0);

    float dif = (0.3 + clamp(dot(N, Ld), 0.0, 1.0)) / flatD;
    float rim = pow(1.0 - clamp(N.z, 0.0, 1.0), 1.6);
    float spc = max(pow(clamp(dot(N, H), 0.0, 1.0), 40.0) - flatS, 0.0);
    float ao = F.b > 0.98 ? 1.0 : 0.55 + 0.45 * smoothstep(0.0, 0.6, F.b);

    vec3 lit = col * dif * ao + (0.6 * col + 0.4) * rim * 0.7 + spc * 0.55;
    return mix(col, lit, amt * smoothstep(0.02, 0.25, F.r + 0.5 * F.g));
}

vec4 vol3DPM(vec4 pm, vec2 uv, float amt)
{
    vec3 s = pm.a > 1e-4 ? pm.rgb / pm.a : vec3(0.0);
    return vec4(vol3D(s, uv, amt) * pm.a, pm.a);
}

// Gradient of mask field channel ch (0 r, 1 g, 2 b, 3 a) in uv units, pointing into
// the person. ch is clamped so that a wrong channel cannot index out of the vector.
vec2 fieldGrad(vec2 p, int ch)
{
    int c = clamp(ch, 0, 3);
    vec2 e = 1.5 * fieldTexel;
    float gx = field(p + vec2(e.x, 0.0))[c] - field(p - vec2(e.x, 0.0))[c];
    float gy = field(p + vec2(0.0, e.y))[c] - field(p - vec2(0.0, e.y))[c];
    return vec2(gx / (2.0 * e.x), gy / (2.0 * e.y));
}

// Four-stop gradient map over t in 0..1.
vec3 grad4(float t, vec3 a, vec3 b, vec3 c, vec3 d)
{
    t = clamp(t, 0.0, 1.0) * 3.0;
    if (t < 1.0)
        return mix(a, b, t);
    if (t < 2.0)
        return mix(b, c, t - 1.0);
    return mix(c, d, t - 2.0);
}

// 0xRRGGBB to colour.
vec3 hex(int h)
{
    return vec3(float((h >> 16) & 255), float((h >> 8) & 255), float(h & 255)) / 255.0;
}

// ---- output ----------------------------------------------------------------------

vec4 outPM(vec3 c, float a)
{
    float aa = clamp(a, 0.0, 1.0);
    return vec4(clamp(c, 0.0, 1.0) * aa, aa);
}

// Final guard: NaN or infinity anywhere gives transparent black, anything else is
// forced into a valid premultiplied colour (0..1, rgb <= a). The range test repeats
// the isnan/isinf test in a form that compilers which fold isnan away still keep.
vec4 safePM(vec4 c)
{
    if (any(isnan(c)) || any(isinf(c)) || !all(lessThanEqual(abs(c), vec4(3.4028235e38))))
        return vec4(0.0);
    c = clamp(c, 0.0, 1.0);
    return vec4(min(c.rgb, vec3(c.a)), c.a);
}

vec4 over(vec4 top, vec4 under)
{
    return top + under * (1.0 - top.a);
}
