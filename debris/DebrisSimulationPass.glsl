// Debris simulation: advances every piece by one frame. Fragment x = piece index.
//
// The pass is drawn four times per frame, once per state texture, with identical inputs;
// each draw recomputes the whole update from the old state and writes only the four values
// of its `stage`. Nothing below may depend on `stage` except the final choice of output,
// or the four new textures would describe different pieces.
//
// State layout (one texel per piece):
//   s0 = (pos.xy uv, vel.xy uv/s)   s1 = (life, gravity, angle, spin)
//   s2 = (size, phase, spawned, life-span factor)   s3 = (z, vz, tilt, tilt speed)
//
// Follows the constants written from the C++ side and DebrisShared.glsl (the hash; the
// program text puts them first).

uniform sampler2D fxTex; // this frame's effect output, premultiplied
uniform sampler2D s0Tex; // old state
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;   // rg = body velocity, uv/s
uniform sampler2D fieldTex;  // r mask, g small blur, b large blur
uniform sampler2D motionTex; // r = motion history

uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float stage;
uniform float aspect;

uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;
uniform float mCollide;
uniform float mFloor;

in vec2 uv; // unused beyond the quad
out vec4 fragColor;

const int kCandidates = 24;
const float kGradientStep = 0.004;
const float kPi = 3.14159;

vec2 largeBlurGradient(vec2 p)
{
    return vec2(texture(fieldTex, p + vec2(kGradientStep, 0.0)).b - texture(fieldTex, p - vec2(kGradientStep, 0.0)).b,
                texture(fieldTex, p + vec2(0.0, kGradientStep)).b - texture(fieldTex, p - vec2(0.0, kGradientStep)).b);
}

void main()
{
    int i = int(gl_FragCoord.x);
    precise float fi = float(i);
    vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 s1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);

    vec2 pos = s0.xy;
    vec2 vel = s0.zw;
    float life = s1.x;
    float grav = s1.y;
    float ang = s1.z;
    float spin = s1.w;
    float size = s2.x;
    float sd = s2.y;
    float spawned = 0.0; // set only in the frame a piece is born
    float lifeS = s2.w <= 0.1 ? 1.0 : s2.w;
    float z = s3.x;
    float vz = s3.y;
    float tilt = s3.z;
    float tspd = s3.w;

    float sizeMid = 0.5 * (mSizeMin + mSizeMax);

    if (life > 0.0) {
        // Drag and gravity solved exactly over the step, so the path does not depend on
        // the frame rate. Bigger pieces keep their speed longer and fall faster.
        float tau = max(mTau * clamp(size / max(sizeMid, 1e-4), 0.35, 2.8), 1e-4);
        float k = exp(-dt / tau);
        vec2 gv = vec2(0.0, -grav * tau);
        vec2 vOld = vel;
        vel = gv + (vOld - gv) * k;
        vel += vec2(h21(vec2(fi, seed)) - 0.5, h21(vec2(seed, fi + 5.0)) - 0.5) * mTurb * vec2(1.0 / aspect, 1.0) *
               sqrt(dt) * 4.0;
        pos += gv * dt + (vOld - gv) * tau * (1.0 - k);

        float age = (1.0 - life) * mLife;

        // The body: only pieces at its depth, and not in their first moments (they are
        // born on its edge and would be pushed straight back out).
        if (mCollide > 0.0 && age > 0.08 && abs(z) < 0.28) {
            vec4 fc = texture(fieldTex, pos);
            if (fc.r > 0.5) {
                vec2 gn = largeBlurGradient(pos);
                vec2 gP = vec2(gn.x / aspect, gn.y);
                float gl = length(gP);
                if (gl > 1e-6) {
                    vec2 n = -gP / gl;
                    vec2 vP = vec2(vel.x * aspect, vel.y);
                    vec2 bP = texture(physTex, pos).rg * 1.6;
                    bP.x *= aspect;
                    vec2 vr = vP - bP;
                    float vn = dot(vr, n);
                    if (vn < 0.0) {
                        vec2 vt = vr - vn * n;
                        float r = mRest * mCollide;
                        float fr = mFric * mCollide;
                        vr = -r * vn * n + vt * (1.0 - fr);
                        spin += (vt.x * n.y - vt.y * n.x) * 40.0 * fr; // grazing hits tumble
                        tspd += abs(vn) * 6.0 * fr;
                        vP = bP + vr;
                        vel = vec2(vP.x / aspect, vP.y);
                    }
                    float pen = max((fc.g - 0.5) * 0.03, 0.0) + 0.004;
                    pos += vec2(n.x / aspect, n.y) * pen * mCollide;
                }
            }
        }

        // The floor: rising and nearly weightless pieces never land.
        if (mFloor > 0.5 && mCollide > 0.0 && grav > 0.05) {
            float fy = 0.03 + 0.5 * size;
            if (pos.y < fy) {
                pos.y = fy;
                if (vel.y < 0.0) {
                    vel.y = -vel.y * mRest;
                    if (vel.y < 0.06)
                        vel.y = 0.0; // settled
                    vel.x *= 1.0 - 0.7 * mFric;
                    spin *= 0.4;
                    tspd *= 0.3;
                }
                vel.x *= exp(-dt * 6.0 * mFric);
                tilt = mix(tilt, floor(tilt / kPi + 0.5) * kPi, 0.25); // lies down flat
            }
        }

        if (mCollide > 0.0) {
            if (pos.x < 0.0 && vel.x < 0.0) {
                pos.x = 0.0;
                vel.x = -vel.x * mRest;
            }
            if (pos.x > 1.0 && vel.x > 0.0) {
                pos.x = 1.0;
                vel.x = -vel.x * mRest;
            }
        }

        vz *= k;
        z = clamp(z + vz * dt, -1.1, 3.0);
        ang += spin * dt;
        spin *= exp(-dt / 1.5);
        tilt += tspd * dt;
        tspd *= exp(-dt / 2.0);

        life -= dt / max(mLife * lifeS, 1e-4);
        if (pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35)
            life = 0.0;
    } else if (h21(vec2(fi, seed)) < min(amount * 0.6 * mSpawn, 0.95)) {
        // A free slot looks for a drawn point near the silhouette that moved recently.
        // Slots freed during this frame do not get here: they were live at its start.
        for (int k = 0; k < kCandidates; ++k) {
            precise float fk = float(k);
            precise float cx = 1.37 * fi + fk;
            precise float cy = 1.1 * seed;
            precise float dx = 2.11 * fk + fi;
            precise float dy = 1.7 * seed + 3.0;
            vec2 c = vec2(h21(vec2(cx, cy)), h21(vec2(dx, dy)));

            vec2 bv = texture(physTex, c).rg * 1.6;
            float spd = length(bv * vec2(aspect, 1.0));
            float edge = 1.0 - abs(texture(fieldTex, c).b - 0.5) * 2.0;
            float mot = useMotion > 0.5 ? texture(motionTex, c).r : 1.0;
            if (edge < 0.35 || mot < 0.3 || texture(fxTex, c).a < 0.6)
                continue;

            vec2 gn = largeBlurGradient(c);
            float gnl = length(gn);
            vec2 nout = gnl > 1e-5 ? -gn / gnl : vec2(0.0);

            // A still body throws nothing; dripping materials still fall from undersides.
            bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
            if (spd < 0.15 && !drip)
                continue;
            precise float dripX = fi + 3.0;
            precise float dripY = 2.3 * seed;
            if (drip && h21(vec2(dripX, dripY)) > 0.25)
                continue;

            precise float s7 = seed + 7.0;
            precise float i9 = fi + 9.0;
            precise float i3 = 3.0 * fi;
            precise float s07 = 0.7 * seed;
            precise float i11 = fi + 11.0;
            vec4 hh = vec4(h21(vec2(fi, s7)), h21(vec2(i9, seed)), h21(vec2(seed, i3)), h21(vec2(s07, i11)));
            float strong = smoothstep(0.15, 1.2, spd);

            pos = c;
            vec2 base = bv * mInherit * inertia;
            if (drip) {
                vel = vec2(0.0, -0.05);
            } else {
                vel = base + nout * (mPop * (0.6 + 0.8 * hh.z) * (0.5 + strong)) * vec2(1.0 / aspect, 1.0) * inertia +
                      (hh.xy - 0.5) * vec2(0.14 / aspect, 0.14) * (0.5 + strong);
            }
            z = 0.0;
            vz = drip ? 0.0 : (hh.w - 0.5) * 2.0 * (1.8 * mPop + 0.15) * (0.4 + strong) * inertia;
            life = 1.0;
            grav = (mG >= 0.0 && mG < 0.5) ? 0.02 + 0.12 * hh.x : mG * (0.8 + 0.4 * hh.x);
            ang = 0.0;
            spin = (hh.y - 0.5) * 2.0 * mSpin * (0.5 + strong);
            tilt = 0.0;
            tspd = (hh.z - 0.5) * 2.0 * (1.2 * mSpin + 0.4) * (0.4 + strong);

            // Many tiny bits and a few big chunks; violent throws favour one end.
            float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
            size = mix(sizeMid, target, strong * abs(mSizeBy)) * (0.65 + 0.7 * hh.z);
            size *= exp((hh.w - 0.5) * 1.9);
            size = clamp(size, 0.4 * mSizeMin, 2.0 * mSizeMax);
            if (!drip) {
                // Light pieces are flung harder, heavy ones lag behind the body.
                float massK = clamp(size / max(sizeMid, 1e-4), 0.4, 2.5);
                vel = (vel - base) / sqrt(massK) + base * (0.7 + 0.6 * fract(5.3 * hh.y));
            }
            lifeS = 0.6 + 0.8 * fract(7.31 * hh.x + hh.w);
            sd = 97.0 * hh.x;
            spawned = 1.0;
            break;
        }
    }

    if (stage < 0.5)
        fragColor = vec4(pos, vel);
    else if (stage < 1.5)
        fragColor = vec4(max(life, 0.0), grav, ang, spin);
    else if (stage < 2.5)
        fragColor = vec4(size, sd, spawned, lifeS);
    else
        fragColor = vec4(z, vz, tilt, tspd);
}
