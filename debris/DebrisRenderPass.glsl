// Debris rendering: the effect's output with every live piece composited behind it (at or
// behind the body) and in front of it (flying at the camera). Each piece is shaped, lit,
// motion-blurred and faded by its material's shape; emissive pieces add glow instead of
// covering. This is the last pass of a debris frame and writes the host's framebuffer.
//
// Every output pixel visits only the pieces its screen tile lists (DebrisCullPass.glsl), in
// ascending order: the tile's list holds every piece that passes the reach test below at
// any pixel of the tile or casts a shadow above 0 on one, so the others, which would change
// nothing here anyway, are not even read. A cheap reach test on three state fetches still
// rejects the listed pieces that miss this pixel before anything else is read.
// Follows the constants written from the C++ side (DebrisGlslConstants.h: the shapes, the
// atlas and the tile lists), DebrisShared.glsl (the hash and the atlas layout),
// DebrisReach.glsl (the reach rule) and the line that sets mShape; the program texts put
// them first.

uniform sampler2D fxTex;    // this frame's effect output, premultiplied
uniform sampler2D atlasTex; // a cell per piece (DebrisShared.glsl), premultiplied
uniform sampler2D s0Tex;    // current state
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D tileTex; // per screen tile, the pieces that can reach it (DebrisCullPass)
uniform float aspect;
uniform float ptime; // particle clock, seconds
uniform float mLife;
uniform float lastDt; // this frame's step
uniform float mStretch;
uniform float mExpand;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutA;
uniform float mFlutW;
// mShape, a constant of each program built from this text: one of the kShape constants
// (DebrisShape.h); any value beyond them draws as kShapePixelBlock does.

in vec2 uv;
out vec4 fragColor;

const vec3 kKeyLight = vec3(-0.4472, 0.6202, 0.6202); // the 3D look's key light
const vec3 kView = vec3(0.0, 0.0, 1.0);

vec3 unpm(vec4 c, vec3 d)
{
    return c.a > 1e-3 ? c.rgb / c.a : d;
}

// atan with a fixed answer at the origin, where drivers disagree.
float satan(float y, float x)
{
    return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x);
}

vec4 atlasAt(vec2 cell, vec2 t)
{
    return texture(atlasTex, (cell + t) / kAtlasCells);
}

float powSafe(float x, float e)
{
    return x > 0.0 ? pow(x, e) : 0.0;
}

float specular(vec3 n, float shininess)
{
    return powSafe(max(dot(reflect(-kKeyLight, n), kView), 0.0), shininess);
}

void main()
{
    vec4 f = texture(fxTex, uv);
    vec2 P = vec2(uv.x * aspect, uv.y);
    vec4 front = vec4(0.0);
    vec4 back = vec4(0.0);
    float floorShadow = 0.0;
    vec3 glowF = vec3(0.0);
    vec3 glowB = vec3(0.0);

    // The tile's list: bit b of word w stands for piece kScreenTileListBits x w + b. Pixel
    // centres lie inside [0, 1], so the clamp only guards the last row and column.
    ivec2 tiles = textureSize(tileTex, 0);
    vec4 list = texelFetch(tileTex, clamp(ivec2(uv * vec2(tiles)), ivec2(0), tiles - 1), 0);

    // The environment around this pixel is the same for every piece: read once, before the
    // pieces, wherever the tile lists any. Read inside the loop it would be read again for
    // every piece where pixels are shaded in lock step and one of them already has it.
    vec3 env = vec3(0.0);
    vec4 floorTexel = vec4(0.0);
    if (any(notEqual(list, vec4(0.0)))) {
        vec2 ox = vec2(0.05 / aspect, 0.0);
        vec2 oy = vec2(0.0, 0.05);
        vec4 envS =
            texture(fxTex, uv + ox) + texture(fxTex, uv - ox) + texture(fxTex, uv + oy) + texture(fxTex, uv - oy);
        env = unpm(envS / 4.0, vec3(0.0)) * min(envS.a / 4.0 + 0.15, 1.0);
        floorTexel = texture(fxTex, vec2(uv.x, 0.04));
    }
    // One loop over the whole list, word after word, rather than a loop per word inside a
    // loop over the words: the same pieces in the same order, but the nested form (its outer
    // loop unrolled into four copies of all the shading) drew a third slower on a software
    // renderer.
    uvec4 pending = uvec4(list);
    while (any(notEqual(pending, uvec4(0u)))) {
        int w = pending.x != 0u ? 0 : pending.y != 0u ? 1 : pending.z != 0u ? 2 : 3;
        uint word = pending[w];
        int i = kScreenTileListBits * w + findLSB(word);
        pending[w] = word & (word - 1u);
        vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
        vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
        vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);
        float dz = s3.r;

        PieceReach reach = pieceReach(s0, s2.r, dz, aspect, mStretch, mExpand, mFlutA, lastDt);
        vec2 cp = reach.cp;
        vec2 vP = reach.vP;
        float spd = reach.spd;
        float sz0 = reach.sz0;
        float ext = reach.ext;
        vec2 dp0 = P - cp;

        // Contact shadow on the floor line, from live pieces close to it.
        float hgt = s0.y - kFloorY;
        bool nearFloorLine = hgt < kShadowHeight && uv.y < kShadowBand;
        bool inReach = dot(dp0, dp0) <= ext * ext;
        if (!nearFloorLine && !inReach)
            continue;
        vec4 s1 = texelFetch(s1Tex, ivec2(i, 0), 0);
        float life = s1.r;
        if (nearFloorLine) {
            vec2 sp = vec2(P.x - cp.x, 5.0 * (P.y - kFloorY));
            float shadow = exp(-dot(sp, sp) / shadowSpread(sz0)) * exp(-12.0 * max(hgt, 0.0)) *
                           (life >= kShadowLife ? 1.0 : 0.0) * 0.5;
            floorShadow = max(floorShadow, shadow);
        }

        if (!inReach || life <= 0.0)
            continue;

        float ph = s2.g;
        PieceShape shape = pieceShape(reach, life, ph, mLife, mExpand, mFlutA, mFlutW, lastDt);
        float age = shape.age;
        float endB = shape.endB;
        float sz = shape.sz;
        vec2 dp = dp0 - shape.fl;

        // Motion blur: squeeze along the travel direction by one frame of shutter.
        float blurLen = shape.blurLen;
        if (!(spd <= 1e-4 || mShape == kShapeDroplet || mShape == kShapeSpark)) {
            vec2 e = vP / spd;
            dp -= e * dot(dp, e) * (1.0 - 1.0 / (1.0 + blurLen));
        }

        if (mQuant > 0.5) {
            float q = max(sz, 0.004);
            dp = P - (floor(cp / q) + 0.5) * q;
        }

        float ang = s1.b;
        float tilt = s3.b;
        if (mFlutW > 0.0) {
            ang += 0.7 * sin(mFlutW * age + 1.3 * ph);
            tilt += 0.9 * sin(0.7 * mFlutW * age + ph);
        }
        float ct = cos(tilt);
        float fore = max(abs(ct), mShape == kShapeLeaf ? 0.38 : 0.2);
        float ca = cos(ang);
        float sa = sin(ang);
        vec2 l = vec2(ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y) / sz;
        vec2 lf = vec2(l.x / fore, l.y);

        vec3 n = normalize(vec3(ca * sin(tilt), sa * sin(tilt), ct));
        float dif = abs(dot(n, kKeyLight));
        float backside = ct < 0.0 ? 0.62 : 1.0;

        vec2 cell = vec2(float(i % kAtlasCellsX), float(i / kAtlasCellsX));
        vec2 tuv = clamp(0.5 * lf + 0.5, 0.02, 0.98);

        float m = 0.0;
        vec4 c = vec4(0.0);
        float thick = 0.0;
        float emissive = 0.0;

        if (mShape == kShapeFragment) {
            // Torn fragment: a wobbly round outline with a visible side face.
            float th = satan(lf.y, lf.x);
            float rr = 0.72 + 0.14 * sin(3.0 * th + ph) + 0.08 * sin(5.0 * th + 1.7 * ph);
            float r = length(lf);
            m = 1.0 - smoothstep(rr - 0.06, rr, r);
            thick = 0.35 * smoothstep(rr - 0.12 - 0.25 * (1.0 - fore), rr - 0.04, r);
            c = atlasAt(cell, tuv);
        } else if (mShape == kShapePolygon) {
            // Polished polygon of 3 to 5 sides whose cut edge catches the light.
            float nn = 3.0 + floor(3.0 * fract(0.37 * ph));
            float th = satan(lf.y, lf.x) + ph;
            float rp = cos(3.14159 / nn) / cos(mod(th, 6.28318 / nn) - 3.14159 / nn);
            float r = length(lf);
            m = 1.0 - smoothstep(0.82 * rp - 0.03, 0.82 * rp, r);
            thick = smoothstep(0.82 * rp - 0.1 - 0.35 * (1.0 - fore), 0.82 * rp - 0.02, r);
            c = atlasAt(cell, tuv);
            c.rgb += 0.3 * thick * c.a;
        } else if (mShape == kShapeLeaf) {
            // Leaf: pointed outline, shading across the blade and a midrib.
            float w = 0.42 * powSafe(max(1.0 - lf.y * lf.y, 0.0), 0.7);
            m = (1.0 - smoothstep(w - 0.05, w, abs(lf.x))) * (abs(lf.y) <= 1.0 ? 1.0 : 0.0);
            thick = 0.25 * smoothstep(w - 0.1, w - 0.02, abs(lf.x));
            c = atlasAt(cell, tuv);
            c.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
            c.rgb += vec3(0.12, 0.14, 0.05) * exp(-90.0 * lf.x * lf.x) * c.a;
        } else if (mShape == kShapeDroplet) {
            // Droplet: a small sphere stretched along its travel, refracting its body
            // colour, reflecting the surroundings at the rim, with a sharp highlight.
            vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, -1.0);
            vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
            q.x /= 1.0 + 8.0 * mStretch * spd + blurLen;
            float r = length(q);
            m = 1.0 - smoothstep(0.85, 1.0, r);
            vec3 body = unpm(atlasAt(cell, vec2(0.5)), vec3(0.6));
            vec3 nd = vec3(0.9 * q, sqrt(max(1.0 - 0.81 * dot(q, q), 0.0)));
            float fr = (1.0 - nd.z) * (1.0 - nd.z) * (1.0 - nd.z);
            vec3 col = mix(1.05 * body + 0.08, env + 0.6 * body + 0.25, fr) + vec3(1.6) * specular(nd, 50.0);
            c = vec4(col, 0.85 + 0.15 * fr);
            n = nd;
            dif = 1.0;
            backside = 1.0;
        } else if (mShape == kShapeGas) {
            // Gas puff: three soft lobes turning over its life.
            float rot = age * (0.6 + 0.4 * fract(ph));
            vec2 o1 = 0.45 * vec2(cos(ph + rot), sin(ph + rot));
            vec2 o2 = 0.4 * vec2(cos(1.7 * ph - rot), sin(1.7 * ph - rot));
            float r = length(l);
            vec2 d1 = l - o1;
            vec2 d2 = l - o2;
            m = 0.32 * (exp(-2.2 * r * r) + 0.7 * exp(-3.0 * dot(d1, d1)) + 0.6 * exp(-3.5 * dot(d2, d2)));
            c = vec4(unpm(atlasAt(cell, clamp(0.15 * l + 0.5, 0.02, 0.98)), vec3(0.5)), 1.0);
            emissive = mAdditive;
        } else if (mShape == kShapeLight) {
            // Light point: a core with a four-pointed star, twinkling.
            float r = length(l);
            float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(ph)) + 5.0 * ph);
            m = (exp(-14.0 * r * r) + 0.5 * (exp(-22.0 * abs(l.x)) * exp(-1.5 * l.y * l.y) +
                                             exp(-22.0 * abs(l.y)) * exp(-1.5 * l.x * l.x))) *
                mix(1.0, tw, mTwinkle);
            c = vec4(1.6 * mix(unpm(atlasAt(cell, vec2(0.5)), vec3(1.0)), vec3(1.0), 0.35), 1.0);
            emissive = 1.0;
        } else if (mShape == kShapeSpark) {
            // Spark streak: a hot head with a tail behind it, cooling from white to red.
            vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, 1.0);
            vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
            float len = 1.0 + 14.0 * mStretch * spd + blurLen;
            float along = clamp(q.x / len, -1.0, 0.3);
            m = exp(-6.0 * q.y * q.y) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len)) *
                mix(1.0, 0.7 + 0.3 * sin(30.0 * ptime + 7.0 * ph), mTwinkle);
            float cool = smoothstep(0.0, 1.0, age / max(mLife, 1e-3));
            vec3 hot = 1.8 * mix(unpm(atlasAt(cell, vec2(0.5)), vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4);
            c = vec4(mix(hot, vec3(1.0, 0.35, 0.08), 0.6 * cool), 1.0);
            emissive = 1.0;
        } else if (mShape == kShapeGrain) {
            // Grain: a small round dot.
            m = 1.0 - smoothstep(0.7, 1.0, length(l));
            c = vec4(unpm(atlasAt(cell, vec2(0.5)), vec3(0.7)) * (0.8 + 0.4 * h21(vec2(float(i), 3.0))), 1.0);
        } else {
            // Pixel block (kShapePixelBlock and any value beyond), flickering out for whole 1/15 s steps.
            if (h21(vec2(float(i), floor(15.0 * ptime))) < 0.18)
                continue;
            vec2 lq = dp / sz;
            float edge = max(abs(lq.x), abs(lq.y));
            m = edge <= 0.7 ? 1.0 : 0.0;
            thick = edge >= 0.55 ? 0.4 : 0.0;
            c = atlasAt(cell, clamp(0.5 * lq + 0.5, 0.02, 0.98));
        }

        // Room lighting for pieces that do not shine by themselves.
        if (emissive < 0.5 && mShape != kShapeDroplet) {
            vec3 alb = unpm(c, vec3(0.5));
            float nearFloor = exp(-10.0 * max(s0.y - kFloorY, 0.0));
            vec3 floorBounce = unpm(floorTexel, env) * 0.25 * nearFloor;
            vec3 col = alb * (0.34 + 0.8 * dif) * backside + 0.45 * env * alb + floorBounce * alb;
            col = mix(col, 0.55 * col, thick);
            if (mShape == kShapePolygon || mShape == kShapeDroplet || mShape == kShapePixelBlock)
                col += vec3(0.8) * specular(n, 40.0);
            c = vec4(min(col, vec3(1.0)) * c.a, c.a);
        }

        c.rgb *= 0.72 + 0.56 * fract(3.17 * ph); // no two pieces quite alike

        if (mShape == kShapeGas) {
            float grow = 1.0 + mExpand * (1.0 - life);
            m /= grow * grow; // the same mass over a bigger area
        } else if (mShape == kShapeLight) {
            m += 0.18 / (1.0 + 10.0 * dot(l, l)); // halo
        }

        // Near the end of its life a piece blurs into a fading blob (DebrisReach.glsl).
        float blob = kBlobHeight * exp(-kBlobFalloff * dot(lf, lf));
        m = mix(m, min(m, blob) + kBlobShare * blob, endB) * (1.0 - kBlobFade * endB);

        // Depth of field, distance haze, fade in at birth and out at death.
        float dof = clamp(0.35 * abs(dz), 0.0, 0.6);
        m *= 1.0 - 0.35 * dof;
        if (dz > 0.0)
            c.rgb *= 1.0 - clamp(0.18 * dz, 0.0, 0.45);
        m *= smoothstep(0.0, 0.3, life) / (1.0 + 0.3 * blurLen);

        if (m <= 0.001)
            continue;
        bool inFront = dz < -0.05;

        if (emissive > 0.0) {
            if (inFront)
                glowF += c.rgb * m * emissive;
            else
                glowB += c.rgb * m * emissive;
            c *= 1.0 - emissive;
        }

        // Later pieces lie over earlier ones.
        c *= m;
        if (inFront)
            front = c + front * (1.0 - c.a);
        else
            back = c + back * (1.0 - c.a);
    }

    // Glow keeps its brightest channel as alpha so it shows over transparency.
    vec4 gB = vec4(glowB, clamp(max(glowB.r, max(glowB.g, glowB.b)), 0.0, 1.0));
    vec4 gF = vec4(glowF, clamp(max(glowF.r, max(glowF.g, glowF.b)), 0.0, 1.0));
    vec4 behind = back + gB * (1.0 - back.a);
    behind += vec4(0.0, 0.0, 0.0, floorShadow) * (1.0 - behind.a);
    vec4 res = f + behind * (1.0 - f.a); // the effect covers what is behind the body
    vec4 infront = front + gF * (1.0 - front.a);
    vec4 o = infront + res * (1.0 - infront.a);

    // Always valid premultiplied output, even from a corrupt state texel.
    if (any(isnan(o)) || any(isinf(o)))
        o = f;
    float a = clamp(o.a, 0.0, 1.0);
    fragColor = vec4(clamp(o.rgb, vec3(0.0), vec3(a)), a);
}
