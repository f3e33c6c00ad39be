/*
 * Models one frame of the body physics pass on the CPU, in double precision. Step samples this
 * frame's mask field and the previous frame's physics and spring fields with linear filtering. It
 * estimates optical flow per texel by weighted least squares over a window and blends that flow
 * with the neighbours' and the texel's own previous velocity. It then integrates a damped spring,
 * driven by the velocity change, into a clamped displacement. WindowFootprints marks the texels
 * each block's flow windows may read, and QuietBlocks tests those texels against a frame's fields
 * for exact zeros.
 */
#include "PhysicsReference.h"

#include <algorithm>
#include <cmath>

namespace physref {
namespace {

// The rules' constants, as stated for the pass.
constexpr double kStiffness = 101.0;
// For unit mass, critical damping is 2 sqrt(k), so this is a damping ratio of 0.35: sqrt(101) ≈
// 10.05 gives about 7.04.
const double kDamping = 2.0 * 0.35 * std::sqrt(kStiffness);
constexpr double kAccelerationLimit = 6.0;
constexpr double kDriveGain = 3.0;
constexpr double kFlowLimit = 4.0;
constexpr double kDisplacementLimit = 0.08;

double Smoothstep(double edge0, double edge1, double x)
{
    // t is clamped to 0..1, so x=0.06 on edges 0.03..0.09 gives t=0.5 and a result of 0.5. Equal
    // edges would divide by zero.
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Mix(double a, double b, double t)
{
    // A t of 0 gives a, and a t of 1 gives b.
    return a + (b - a) * t;
}

// The tracking signal: 0.75 of the small blur plus 0.25 of the luma.
double Signal(const Rgba& t)
{
    return 0.75 * t.g + 0.25 * t.a;
}
// The previous frame's signal, as the spring field recorded it in b and a.
double RecordedSignal(const Rgba& t)
{
    return 0.75 * t.b + 0.25 * t.a;
}

} // namespace

Frame Step(const Field& maskField, const Field& physics, const Field& spring, const Params& p)
{
    // Output sizes come from maskField alone. The inputs are read by normalised coordinates, so
    // only the outputs depend on w and h.
    const int w = maskField.width, h = maskField.height;
    const double ex = p.texelX, ey = p.texelY;
    auto sig = [&](double u, double v) { return Signal(SampleLinear(maskField, u, v)); };

    Frame out;
    out.spring = Field(w, h);
    out.physics = Field(w, h);
    out.trace.assign(std::size_t(w) * h, 0.0);
    out.flowX.assign(out.trace.size(), 0.0);
    out.flowY.assign(out.trace.size(), 0.0);

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // These are texel centres in normalised coordinates; x=0 with w=480 gives u=1/960.
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            const Rgba F = SampleLinear(maskField, u, v);
            const Rgba Pp = SampleLinear(physics, u, v);
            const Rgba Vp = SampleLinear(spring, u, v);

            // Lucas-Kanade over a 5 x 5 window, 1.5 texels apart.
            double sxx = 0, sxy = 0, syy = 0, sxt = 0, syt = 0;
            for (int j = -2; j <= 2; ++j) {
                for (int i = -2; i <= 2; ++i) {
                    const double qu = u + i * ex * 1.5, qv = v + j * ey * 1.5;
                    // The gradient is a central difference one texel either side, divided by the
                    // distance in normalised units.
                    const double gx = (sig(qu + ex, qv) - sig(qu - ex, qv)) / (2 * ex);
                    const double gy = (sig(qu, qv + ey) - sig(qu, qv - ey)) / (2 * ey);
                    // The temporal derivative compares this frame's signal with the previous
                    // frame's, which the spring field carries in b and a.
                    const double t = (sig(qu, qv) - RecordedSignal(SampleLinear(spring, qu, qv))) / p.dt;
                    // The Gaussian weight is 1 at the centre and exp(-2) ≈ 0.135 at the corners,
                    // where i=j=±2.
                    const double wt = std::exp(-(i * i + j * j) * 0.25);
                    sxx += gx * gx * wt;
                    sxy += gx * gy * wt;
                    syy += gy * gy * wt;
                    sxt += gx * t * wt;
                    syt += gy * t * wt;
                }
            }
            const double tr = sxx + syy;
            // Lambda regularises the 2x2 normal equations in proportion to the trace. For example,
            // sxx=syy=100 and sxy=0 give lambda 4.001 and det ≈ 10816.
            const double lambda = 0.02 * tr + 0.001;
            const double det = (sxx + lambda) * (syy + lambda) - sxy * sxy;
            // Cramer's rule solves the system, and the det floor of 1e-6 keeps a flat window from
            // dividing by zero.
            double vnx = -((syy + lambda) * sxt - sxy * syt) / std::max(det, 1e-6);
            double vny = -((sxx + lambda) * syt - sxy * sxt) / std::max(det, 1e-6);
            vnx = std::clamp(vnx, -kFlowLimit, kFlowLimit);
            vny = std::clamp(vny, -kFlowLimit, kFlowLimit);
            // Flow under 0.03 in magnitude is zeroed, and flow over 0.09 is kept whole.
            const double noise = Smoothstep(0.03, 0.09, std::hypot(vnx, vny));
            vnx *= noise;
            vny *= noise;
            // Trust ramps from a trace of 20 to 200, and a warm of 0 removes the flow entirely.
            const double trust = Smoothstep(20, 200, tr) * p.warm;

            // Neighbours on a ring 2.5 texels out, weighted towards the body.
            double nx = 0, ny = 0, nw = 0;
            for (int k = 0; k < 8; ++k) {
                const double angle = 6.2831853 * k / 8;
                const double qu = u + std::cos(angle) * ex * 2.5;
                const double qv = v + std::sin(angle) * ey * 2.5;
                // The 0.3 base keeps ring samples outside the body in the average.
                const double m = 0.3 + SampleLinear(maskField, qu, qv).g;
                const Rgba n = SampleLinear(physics, qu, qv);
                nx += m * n.r;
                ny += m * n.g;
                nw += m;
            }
            nx /= nw;
            ny /= nw;

            const double inside = Smoothstep(0.3, 0.7, F.g);
            // Velocity decays at rate 4 outside the body and 1.5 inside; inside at dt=1/60, keep ≈
            // 0.975.
            const double keep = std::exp(-p.dt * Mix(4.0, 1.5, inside));
            // The ring average is pulled 35% towards the texel's previous velocity and decayed,
            // then pulled towards the flow by up to 0.6 of trust.
            const double velX = Mix(Mix(nx, Pp.r, 0.35) * keep, vnx, 0.6 * trust) * p.warm;
            const double velY = Mix(Mix(ny, Pp.g, 0.35) * keep, vny, 0.6 * trust) * p.warm;

            // Acceleration is the change against last frame's velocity, clamped to ±6 per second.
            const double accX = std::clamp((velX - Pp.r) / p.dt, -kAccelerationLimit, kAccelerationLimit);
            const double accY = std::clamp((velY - Pp.g) / p.dt, -kAccelerationLimit, kAccelerationLimit);
            const double drive = kDriveGain * p.inertia;
            // This is semi-implicit Euler: the spring velocity updates first from the previous
            // displacement, and the displacement below then uses the new velocity.
            const double svX = Vp.r + (-kStiffness * Pp.b - kDamping * Vp.r - drive * accX) * p.dt;
            const double svY = Vp.g + (-kStiffness * Pp.a - kDamping * Vp.g - drive * accY) * p.dt;
            const double dX = std::clamp(Pp.b + svX * p.dt, -kDisplacementLimit, kDisplacementLimit);
            const double dY = std::clamp(Pp.a + svY * p.dt, -kDisplacementLimit, kDisplacementLimit);

            // Storing this frame's g and a lets the next Step read them back as RecordedSignal.
            out.spring.at(x, y) = {svX * p.warm, svY * p.warm, F.g, F.a};
            out.physics.at(x, y) = {velX, velY, dX * p.warm, dY * p.warm};
            const std::size_t index = std::size_t(y) * w + x;
            out.trace[index] = tr;
            out.flowX[index] = vnx;
            out.flowY[index] = vny;
        }
    }
    return out;
}

std::vector<std::vector<bool>> WindowFootprints(int w, int h, int block, int grow)
{
    // The texels the linear filter may read along one axis for a tap at s (texel units,
    // centres at i + 0.5), clamped to the field.
    constexpr double kRounding = 0.01;
    // A centre tap at s=3.5 gives texels 2..4, and s=4.0 gives 3..4. The 0.01 margin covers a tap
    // that rounding moves across a texel boundary.
    auto span = [grow](double s, int size) {
        const int lo = int(std::floor(s - 0.5 - kRounding)) - grow,
                  hi = int(std::floor(s - 0.5 + kRounding)) + 1 + grow;
        return std::make_pair(std::clamp(lo, 0, size - 1), std::clamp(hi, 0, size - 1));
    };
    // This is ceiling division: w=480 with block 64 gives 8 columns, the last one 32 wide.
    const int gw = (w + block - 1) / block, gh = (h + block - 1) / block;
    std::vector<std::vector<bool>> footprints;
    for (int by = 0; by < gh; ++by) {
        for (int bx = 0; bx < gw; ++bx) {
            std::vector<bool> touched(std::size_t(w) * h, false);
            auto touch = [&](double sx, double sy) {
                const auto [x0, x1] = span(sx, w);
                const auto [y0, y1] = span(sy, h);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        touched[std::size_t(y) * w + x] = true;
            };
            for (int y = by * block; y < std::min((by + 1) * block, h); ++y)
                for (int x = bx * block; x < std::min((bx + 1) * block, w); ++x)
                    for (int j = -2; j <= 2; ++j)
                        for (int i = -2; i <= 2; ++i) {
                            // Window position, its central differences one texel either side.
                            const double qx = x + 0.5 + 1.5 * i, qy = y + 0.5 + 1.5 * j;
                            touch(qx, qy);
                            touch(qx + 1, qy);
                            touch(qx - 1, qy);
                            touch(qx, qy + 1);
                            touch(qx, qy - 1);
                        }
            footprints.push_back(std::move(touched));
        }
    }
    return footprints;
}

std::vector<bool> QuietBlocks(const Field& maskField, const Field& spring,
                              const std::vector<std::vector<bool>>& footprints)
{
    auto zero = [](double a, double b) { return a == 0.0 && b == 0.0; };
    std::vector<bool> quiet;
    for (const std::vector<bool>& touched : footprints) {
        bool allZero = true;
        // The loop stops at the first touched texel holding a nonzero value. Each footprint must
        // have maskField's size.
        for (int y = 0; y < maskField.height && allZero; ++y)
            for (int x = 0; x < maskField.width && allZero; ++x)
                allZero =
                    !touched[std::size_t(y) * maskField.width + x] ||
                    (zero(maskField.at(x, y).g, maskField.at(x, y).a) && zero(spring.at(x, y).b, spring.at(x, y).a));
        // The flags are in the same order as the footprints.
        quiet.push_back(allZero);
    }
    return quiet;
}

} // namespace physref
