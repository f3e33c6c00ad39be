/*
 * Advances one debris piece by one step on the CPU, for comparison with the GPU result. A live
 * piece is unpacked into doubles, then moved by exact drag and gravity plus turbulence, bounced
 * off the body mask, the floor and the side walls, spun, aged, and killed when it leaves the
 * frame. A dead slot instead tries up to 24 hashed spawn candidates. Every threshold test goes
 * through CloseCalls::Less, so the StepResult carries the events that happened and any comparisons
 * that were near enough to flip. Image::Sample serves every field read, and H21 drives all the
 * randomness.
 */
#include "DebrisReference.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace debrisref {

// Indexed like Piece::Value: 0–3 are s0, 4–7 s1, 8–11 s2 and 12–15 s3.
const char* const kValueNames[16] = {"pos.x", "pos.y", "vel.x",   "vel.y", "life", "grav", "ang",  "spin",
                                     "size",  "phase", "spawned", "lifeS", "z",    "vz",   "tilt", "tspd"};

namespace {

float Fract(float x)
{
    // Floor-based, so negative inputs wrap upward: Fract(-0.25) is 0.75.
    return x - std::floor(x);
}

struct V2 {
    double x = 0, y = 0;
};
V2 operator+(V2 a, V2 b)
{
    return {a.x + b.x, a.y + b.y};
}
V2 operator-(V2 a, V2 b)
{
    return {a.x - b.x, a.y - b.y};
}
V2 operator*(V2 a, double s)
{
    return {a.x * s, a.y * s};
}
V2 operator*(V2 a, V2 b)
{
    return {a.x * b.x, a.y * b.y};
}
double Dot(V2 a, V2 b)
{
    return a.x * b.x + a.y * b.y;
}
double Length(V2 a)
{
    return std::sqrt(Dot(a, a));
}

double Smoothstep(double e0, double e1, double x)
{
    // Example with the spawn call (0.15, 1.2): spd 0.675 gives t 0.5, which gives 0.5.
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// fract(x), noting when x is so close to a whole number that float rounding on the GPU
// could land on the other side of it.
double FractNoted(double x, CloseCalls& cc, const char* what)
{
    // Distance to the nearest whole number. For x = 2.999996 it is 4e-6, under 1e-5, so a close
    // call is recorded. The result of Less is ignored; only the note matters.
    const double whole = std::floor(x + 0.5);
    cc.Less(std::abs(x - whole), 0.0, 1e-5, what);
    return x - std::floor(x);
}

// The differences below are not divided by 2s, so the length thresholds tested later apply to raw
// differences.
constexpr double kGradientStep = 0.004;

// Central differences of the large blur (b) at p, in uv.
V2 LargeBlurGradient(const Image& mask, V2 p)
{
    const double s = kGradientStep;
    return {mask.Sample(p.x + s, p.y)[2] - mask.Sample(p.x - s, p.y)[2],
            mask.Sample(p.x, p.y + s)[2] - mask.Sample(p.x, p.y - s)[2]};
}

} // namespace

float H21(float px, float py)
{
    // Every operation stays in float, in this order, so the rounding matches the GPU hash.
    float qx = Fract(px * 123.34f);
    float qy = Fract(py * 456.21f);
    const float d = qx * (qx + 45.32f) + qy * (qy + 45.32f); // dot(q, q + 45.32)
    qx += d;
    qy += d;
    return Fract(qx * qy);
}

std::array<double, 4> Image::Sample(double u, double v) const
{
    // Texel centres sit at half-integers. With u 0.5 and width 40, x is 19.5, x0 is 19 and fx is
    // 0.5, which averages texels 19 and 20.
    const double x = u * width - 0.5, y = v * height - 0.5;
    const double x0 = std::floor(x), y0 = std::floor(y);
    const double fx = x - x0, fy = y - y0;
    auto texel = [&](double tx, double ty) {
        // A floor of -1 or of width clamps to the edge texel.
        const int cx = std::clamp(int(tx), 0, width - 1), cy = std::clamp(int(ty), 0, height - 1);
        return at(cx, cy);
    };
    std::array<double, 4> out{};
    for (int c = 0; c < 4; ++c) {
        const double bottom = texel(x0, y0)[c] * (1 - fx) + texel(x0 + 1, y0)[c] * fx;
        const double top = texel(x0, y0 + 1)[c] * (1 - fx) + texel(x0 + 1, y0 + 1)[c] * fx;
        out[size_t(c)] = bottom * (1 - fy) + top * fy;
    }
    return out;
}

bool CloseCalls::Less(double a, double b, double tolerance, const char* what)
{
    // Only records the call; the result is the plain comparison whatever the tolerance.
    if (std::abs(a - b) < tolerance) {
        std::ostringstream call;
        call << what << " (" << a << " vs " << b << ")";
        calls.push_back(call.str());
    }
    return a < b;
}

std::string CloseCalls::Describe() const
{
    std::string text;
    for (const std::string& call : calls)
        text += (text.empty() ? "" : "; ") + call;
    return text;
}

StepResult Step(int i, const Piece& old, const SimParams& p, const SimFields& f, const Tolerances& tol)
{
    StepResult result;
    Events& ev = result.events;
    CloseCalls& cc = result.closeCalls;
    const DebrisMaterial& m = p.material;
    const float fi = float(i);
    const double aspect = p.aspect, dt = p.dt;

    V2 pos{old.s0[0], old.s0[1]};
    V2 vel{old.s0[2], old.s0[3]};
    double life = old.s1[0], grav = old.s1[1], ang = old.s1[2], spin = old.s1[3];
    // spawned is reset every step, so it reads 1 only in the step that spawns the piece.
    double size = old.s2[0], sd = old.s2[1], spawned = 0.0;
    // A stored scale of 0.1 or less counts as 1, so the life division never uses a tiny divisor.
    double lifeS = old.s2[3] <= 0.1f ? 1.0 : old.s2[3];
    double z = old.s3[0], vz = old.s3[1], tilt = old.s3[2], tspd = old.s3[3];
    const double sizeMid = 0.5 * (double(m.sizeMin) + m.sizeMax);

    if (life > 0.0) {
        // Drag and gravity, solved exactly over the step.
        const double tau = m.tau * std::clamp(size / std::max(sizeMid, 1e-4), 0.35, 2.8);
        const double k = std::exp(-dt / tau);
        // gv is the terminal velocity. Velocity relaxes toward it by k, and position uses the
        // integral of that curve over dt.
        const V2 gv{0.0, -grav * tau};
        const V2 vOld = vel;
        vel = gv + (vOld - gv) * k;
        const V2 turbulence{H21(fi, p.seed) - 0.5, H21(p.seed, fi + 5.0f) - 0.5};
        // Turbulence scales with sqrt(dt), and its x is divided by aspect so it is equal in both
        // screen directions.
        vel = vel + turbulence * double(m.turb) * V2{1.0 / aspect, 1.0} * std::sqrt(dt) * 4.0;
        pos = pos + gv * dt + (vOld - gv) * tau * (1.0 - k);

        const double age = (1.0 - life) * m.life;

        // The && short-circuits, so later comparisons are neither evaluated nor recorded once an
        // earlier one fails.
        if (p.mCollide > 0.0f && cc.Less(0.08, age, tol.value, "age > 0.08") &&
            cc.Less(std::abs(z), 0.28, tol.value, "|z| < 0.28")) {
            const auto fc = f.mask->Sample(pos.x, pos.y);
            if (cc.Less(0.5, fc[0], tol.field, "mask > 0.5")) {
                ev.bodyContact = true;
                const V2 gn = LargeBlurGradient(*f.mask, pos);
                // Takes the gradient into P space (x over aspect). n points down the gradient, out
                // of the mask.
                const V2 gP{gn.x / aspect, gn.y};
                const double gl = Length(gP);
                if (cc.Less(1e-6, gl, 1e-7, "|gradient| > 1e-6")) {
                    const V2 n = gP * (-1.0 / gl);
                    // Velocities go to P space too: the piece's x times aspect, the body's field
                    // velocity times 1.6.
                    V2 vP{vel.x * aspect, vel.y};
                    const auto phys = f.phys->Sample(pos.x, pos.y);
                    const V2 bP{phys[0] * 1.6 * aspect, phys[1] * 1.6};
                    V2 vr = vP - bP;
                    const double vn = Dot(vr, n);
                    // Only an approaching piece (vn < 0) is reflected: restitution r on the normal
                    // part, 1 - fr kept on the tangential part, both weighted by mCollide.
                    if (cc.Less(vn, 0.0, tol.value, "vn < 0")) {
                        ev.bodyHit = true;
                        const V2 vt = vr - n * vn;
                        const double r = double(m.rest) * p.mCollide, fr = double(m.fric) * p.mCollide;
                        vr = n * (-r * vn) + vt * (1.0 - fr);
                        spin += (vt.x * n.y - vt.y * n.x) * 40.0 * fr;
                        tspd += std::abs(vn) * 6.0 * fr;
                        vP = bP + vr;
                        vel = {vP.x / aspect, vP.y};
                    }
                    // Push-out happens even without a hit. With a small blur of 0.7, pen is 0.006
                    // + 0.004 = 0.01 along n, converted back to uv.
                    const double pen = std::max((fc[1] - 0.5) * 0.03, 0.0) + 0.004;
                    pos = pos + V2{n.x / aspect, n.y} * pen * double(p.mCollide);
                }
            }
        }

        if (p.mFloor > 0.5f && p.mCollide > 0.0f && grav > 0.05) {
            // The floor sits half a size above 0.03, so the piece rests on its edge.
            const double fy = 0.03 + 0.5 * size;
            if (cc.Less(pos.y, fy, tol.value, "pos.y < floor")) {
                ev.floorContact = true;
                pos.y = fy;
                if (cc.Less(vel.y, 0.0, tol.value, "vel.y < 0 on the floor")) {
                    vel.y = -vel.y * m.rest;
                    // Bounces slower than 0.06 stop outright, so resting pieces do not jitter.
                    if (cc.Less(vel.y, 0.06, tol.value, "bounce < 0.06"))
                        vel.y = 0.0;
                    vel.x *= 1.0 - 0.7 * m.fric;
                    spin *= 0.4;
                    tspd *= 0.3;
                }
                vel.x *= std::exp(-dt * 6.0 * m.fric);
                // Tilt moves a quarter of the way to the nearest multiple of 3.14159, so 1.0
                // becomes 0.75, lying flat.
                tilt = tilt + (std::floor(tilt / 3.14159 + 0.5) * 3.14159 - tilt) * 0.25;
            }
        }

        if (p.mCollide > 0.0f) {
            if (cc.Less(pos.x, 0.0, tol.value, "pos.x < 0") && cc.Less(vel.x, 0.0, tol.value, "vel.x < 0")) {
                ev.wallHit = true;
                pos.x = 0.0;
                vel.x = -vel.x * m.rest;
            }
            if (cc.Less(1.0, pos.x, tol.value, "pos.x > 1") && cc.Less(0.0, vel.x, tol.value, "vel.x > 0")) {
                ev.wallHit = true;
                pos.x = 1.0;
                vel.x = -vel.x * m.rest;
            }
        }

        // Depth speed decays with the same drag factor as planar motion.
        const double kDepth = k;
        vz *= kDepth;
        z = std::clamp(z + vz * dt, -1.1, 3.0);
        ang += spin * dt;
        spin *= std::exp(-dt / 1.5);
        tilt += tspd * dt;
        tspd *= std::exp(-dt / 2.0);

        // Life runs from 1 to 0 over m.life × lifeS seconds.
        life -= dt / (double(m.life) * lifeS);
        if (life <= 0.0)
            ev.aged = true;
        // Margins beyond the frame: 0.2 at the sides and bottom, 0.35 at the top.
        const bool outside =
            cc.Less(pos.x, -0.2, tol.value, "pos.x < -0.2") || cc.Less(1.2, pos.x, tol.value, "pos.x > 1.2") ||
            cc.Less(pos.y, -0.2, tol.value, "pos.y < -0.2") || cc.Less(1.35, pos.y, tol.value, "pos.y > 1.35");
        if (outside) {
            ev.leftFrame = true;
            life = 0.0;
        }
    } else {
        // The spawn rate is capped at 0.95, so some free slots stay empty each step.
        const double rate = std::min(double(p.amount) * 0.6 * m.spawn, 0.95);
        if (cc.Less(H21(fi, p.seed), rate, tol.hash, "spawn gate")) {
            ev.spawnTried = true;
            // The first candidate that passes every filter spawns and breaks the loop. If none
            // passes, the slot stays dead.
            for (int k = 0; k < 24; ++k) {
                const float fk = float(k);
                const V2 c{H21(1.37f * fi + fk, 1.1f * p.seed), H21(2.11f * fk + fi, 1.7f * p.seed + 3.0f)};
                const auto physAt = f.phys->Sample(c.x, c.y);
                const V2 bv{physAt[0] * 1.6, physAt[1] * 1.6};
                const double spd = Length(bv * V2{aspect, 1.0});
                // Edge is 1 where the large blur is 0.5 and 0 where it is 0 or 1; a blur of 0.6
                // gives 0.8.
                const double edge = 1.0 - std::abs(f.mask->Sample(c.x, c.y)[2] - 0.5) * 2.0;
                // Without the motion field, motion counts as 1 and always passes.
                const double mot = p.useMotion ? f.motion->Sample(c.x, c.y)[0] : 1.0;
                if (cc.Less(edge, 0.35, tol.field, "edge < 0.35") || cc.Less(mot, 0.3, tol.field, "motion < 0.3") ||
                    cc.Less(f.fx->Sample(c.x, c.y)[3], 0.6, tol.byteField, "fx alpha < 0.6"))
                    continue;

                const V2 gn = LargeBlurGradient(*f.mask, c);
                const double gnl = Length(gn);
                // The normal is zero where the mask is too flat to give a direction.
                const V2 nout = cc.Less(1e-5, gnl, 1e-7, "|gn| > 1e-5") ? gn * (-1.0 / gnl) : V2{};

                const bool slow = cc.Less(spd, 0.15, tol.field, "spd < 0.15");
                // A drip needs a drip material, a downward outward normal and a slow body. Slow
                // non-drips are skipped, and drips go on only for hash values up to 0.25.
                const bool drip = m.drip > 0.0f && cc.Less(nout.y, -0.55, 1e-4, "nout.y < -0.55") && slow;
                if (slow && !drip)
                    continue;
                if (drip && cc.Less(0.25, H21(fi + 3.0f, 2.3f * p.seed), tol.hash, "drip gate"))
                    continue;

                // These hashes depend only on the slot and the seed, not on the candidate k.
                const double hx = H21(fi, p.seed + 7.0f), hy = H21(fi + 9.0f, p.seed), hz = H21(p.seed, 3.0f * fi),
                             hw = H21(0.7f * p.seed, fi + 11.0f);
                const double strong = Smoothstep(0.15, 1.2, spd);

                pos = c;
                const V2 base = bv * (double(m.inherit) * p.inertia);
                if (drip) {
                    vel = {0.0, -0.05};
                } else {
                    vel =
                        base +
                        nout * (m.pop * (0.6 + 0.8 * hz) * (0.5 + strong)) * V2{1.0 / aspect, 1.0} * double(p.inertia) +
                        V2{hx - 0.5, hy - 0.5} * V2{0.14 / aspect, 0.14} * (0.5 + strong);
                }
                z = 0.0;
                // Drips get no depth speed.
                vz = drip ? 0.0 : (hw - 0.5) * 2.0 * (1.8 * m.pop + 0.15) * (0.4 + strong) * p.inertia;
                life = 1.0;
                // g in [0, 0.5) gives a gravity of 0.02–0.14; otherwise it is g scaled by 0.8–1.2.
                grav = (m.g >= 0.0f && m.g < 0.5f) ? 0.02 + 0.12 * hx : m.g * (0.8 + 0.4 * hx);
                ang = 0.0;
                spin = (hy - 0.5) * 2.0 * m.spin * (0.5 + strong);
                tilt = 0.0;
                tspd = (hz - 0.5) * 2.0 * (1.2 * m.spin + 0.4) * (0.4 + strong);

                // The sign of sizeBy picks the target and its magnitude, times strong, the share.
                // Sizes 0.01–0.03 with sizeBy 1 and strong 0.5 give 0.025 before the hash factors.
                const double target = m.sizeBy >= 0.0f ? m.sizeMax : m.sizeMin;
                const double t = strong * std::abs(m.sizeBy);
                size = (sizeMid + (target - sizeMid) * t) * (0.65 + 0.7 * hz);
                size *= std::exp((hw - 0.5) * 1.9);
                size = std::clamp(size, 0.4 * m.sizeMin, 2.0 * m.sizeMax);
                if (!drip) {
                    // Heavier pieces lose their own velocity by 1/sqrt(massK), while the inherited
                    // part is scaled by 0.7–1.3.
                    const double massK = std::clamp(size / std::max(sizeMid, 1e-4), 0.4, 2.5);
                    const double f53 = FractNoted(5.3 * hy, cc, "fract(5.3 hh.y)");
                    vel = (vel - base) * (1.0 / std::sqrt(massK)) + base * (0.7 + 0.6 * f53);
                }
                // lifeS falls in 0.6–1.4.
                lifeS = 0.6 + 0.8 * FractNoted(7.31 * hx + hw, cc, "fract(7.31 hh.x + hh.w)");
                sd = 97.0 * hx;
                spawned = 1.0;
                ev.spawned = true;
                ev.drip = drip;
                break;
            }
        }
    }

    Piece& n = result.next;
    n.s0 = {float(pos.x), float(pos.y), float(vel.x), float(vel.y)};
    // Life is stored as at least 0, so dead slots always read 0 next step.
    n.s1 = {float(std::max(life, 0.0)), float(grav), float(ang), float(spin)};
    n.s2 = {float(size), float(sd), float(spawned), float(lifeS)};
    n.s3 = {float(z), float(vz), float(tilt), float(tspd)};
    return result;
}

} // namespace debrisref
