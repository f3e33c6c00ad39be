// Physics in P space and the framework's 3D looks. Follows the common prelude; like
// it, compiles without the FX_ switches.

// Body velocity in P units per second. The 1.6 matches the gain that make3DPM uses
// for its key light swing, so effects see the same motion strength.
vec2 bodyVelP(vec2 p)
{
    vec2 v = bodyVel(p) * 1.6;
    return vec2(v.x * ASPECT(), v.y);
}

// Spring displacement in P units, scaled by the user's Inertia.
vec2 inertiaP(vec2 p)
{
    vec2 d = inertiaD(p);
    return vec2(d.x * ASPECT(), d.y) * Inertia;
}

// A lit tube lying along the silhouette: its centre line follows one level (cb) of
// the mask field's large blur, so it runs parallel to the outline at a distance set
// by inset. Its cross-section comes from how far b is from that level; fbm lumps
// wobble both the width and the normal so that it reads as a hand-made material.
// Premultiplied result.
vec4 rimTube3(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy)
{
    if (width <= 0.001)
        return vec4(0.0);
    float hw = 0.05 + 0.14 * width;
    float cb = 0.5 + 0.2 * inset;

    // ASPECT() rather than a bare division: a zero-height viewport must not give NaN.
    vec2 pp = uv * vec2(ASPECT(), 1.0);
    float nz = (fbm2(7.0 * pp + vec2(0.0, 0.1 * time)) - 0.5) * 1.2 * lumpy;

    float b = field(uv).b;
    float w = 1.0 - abs(b - cb) / hw + nz;
    if (w <= 0.0)
        return vec4(0.0);

    vec2 e = 1.5 * fieldTexel;
    float wx = abs(field(uv + vec2(e.x, 0.0)).b - cb) - abs(field(uv - vec2(e.x, 0.0)).b - cb);
    float wy = abs(field(uv + vec2(0.0, e.y)).b - cb) - abs(field(uv - vec2(0.0, e.y)).b - cb);

    // Steeper towards the tube's flanks, where the profile goes to zero.
    float prof = sqrt(clamp(w, 0.0, 1.0));
    vec3 N = normalize(vec3(vec2(wx, wy) / hw * 5.0 / max(prof, 0.2) + 0.6 * vec2(nz, nz), 1.0));

    vec3 Ld = normalize(vec3(-0.4, 0.6, 0.7));
    float df = max(dot(N, Ld), 0.0);
    float sp = pow(max(dot(reflect(-Ld, N), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + 60.0 * gloss);
    float fr = (1.0 - N.z) * (1.0 - N.z);

    vec3 col = mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * sp * (0.4 + gloss) + c1 * fr * 0.35;
    float al = smoothstep(0.0, 0.15, w);
    return vec4(col * al, al);
}

// Relights a premultiplied colour as a 3D object: body normal from the blurred mask,
// a key light that swings with the body's motion, rim and fill lights, clear coat,
// a tube rim made of the effect's own colours, and a drop plus contact shadow to the
// lower right. Coverage of the body itself is unchanged.
vec4 make3DPM(vec4 fx, vec2 uv, float relief, float edge, float shadow)
{
    FieldCross X = fieldCross(uv);
    vec4 F = X.c;
    vec2 gB = bodySlope(X);
    vec2 gL = F.r < 0.2 ? vec2(0.0) : vec2(X.x1.a - X.x0.a, X.y1.a - X.y0.a);
    vec3 N = normalize(vec3(-(7.5 * gB + 2.2 * gL) * relief, 1.0));

    vec3 c = fx.a > 1e-4 ? fx.rgb / fx.a : vec3(0.0);
    float cm = max(c.r, max(c.g, c.b));
    vec3 hueC = cm > 1e-3 ? c / cm : vec3(1.0);

    vec2 bv = bodyVel(uv) * 1.6;
    vec3 V = vec3(0.0, 0.0, 1.0);
    vec3 Lk = normalize(vec3(-0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62));
    vec3 Lr = normalize(vec3(0.75, 0.25, -0.35));
    vec3 Lf = normalize(vec3(0.5, -0.3, 0.8));
    vec3 H = normalize(Lk + V);

    float dk = max(dot(N, Lk), 0.0);
    float df = max(dot(N, Lf), 0.0);
    float wrapR = clamp((dot(N, Lr) + 0.55) / 1.55, 0.0, 1.0);
    float fres = pow(1.0 - max(N.z, 0.0), 2.5);
    float nh = max(dot(N, H), 0.0);
    float coat = pow(nh, 110.0);
    float broad = pow(nh, 14.0);
    float ao = mix(0.55, 1.0, smoothstep(0.45, 0.92, F.b));

    vec3 lit = c * (vec3(1.0, 0.96, 0.9) * dk + vec3(0.75, 0.85, 1.0) * 0.28 * df + 0.4) * ao +
               vec3(1.0, 0.97, 0.92) * (0.95 * coat + 0.18 * broad) +
               mix(vec3(0.65, 0.8, 1.0), hueC, 0.65) * fres * wrapR * 0.9;
    lit = 1.0 - exp(-1.7 * lit);
    lit = mix(vec3(luma(lit)), lit, 1.18);
    vec4 r = vec4(mix(c, lit, clamp(1.1 * relief, 0.0, 1.0)) * fx.a, fx.a);

    // Tube rim in the effect's own material; where the effect is thin, borrow the
    // colour of the input a little way inside the body.
    vec2 g = fieldGrad(uv, 2);
    vec2 inward = length(g) > 1e-3 ? normalize(g) * 0.015 : vec2(0.0);
    vec4 s4 = srcPM(uv + inward);
    vec3 tint = fx.a > 0.25 ? c : (s4.a > 1e-3 ? s4.rgb / s4.a : vec3(0.6));
    vec4 rim = rimTube3(uv, edge, 0.3 * tint, 1.15 * tint + 0.05, vec3(1.0), 0.9, 0.35, 0.55);
    vec4 res = over(rim, r);

    // Soft drop shadow and tight contact shadow, both falling to the lower right. The
    // black layer's own alpha already leaves out what res covers, and the over weighs
    // it by the uncovered part again, so soft edges of the effect darken only a little.
    float sh = 0.55 * smoothstep(0.05, 0.55, field(uv - vec2(0.02, -0.032)).b) +
               0.35 * smoothstep(0.3, 0.6, field(uv - vec2(0.004, -0.006)).b);
    return over(res, vec4(0.0, 0.0, 0.0, clamp(sh * shadow, 0.0, 0.9) * (1.0 - res.a)));
}

// Puts a premultiplied overlay over a straight colour with coverage, in place. Soft
// overlay edges over transparent parts of the result stay right because the colour
// is renormalised by the new coverage.
void hudOver(inout vec3 col, inout float alpha, vec4 hud)
{
    float na = hud.a + alpha * (1.0 - hud.a);
    if (na > 1e-4)
        col = (hud.rgb + col * alpha * (1.0 - hud.a)) / na;
    alpha = na;
}
