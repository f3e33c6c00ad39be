/*
 * Computes, in double precision, the premultiplied colour one output pixel of the debris pass
 * shows over the effect image. RenderPixel walks the pieces in order and projects each with
 * perspective. It culls pieces whose reach misses the pixel, shapes the rest by the material's
 * shape, lights them and composites them into a front or back layer by depth, with a separate glow
 * sum for emissive light. A final composite stacks back pieces, floor shadow, effect, front pieces
 * and glows. Every filtered read except the one under the pixel goes through a counting lambda, so
 * ReadNoise can perturb the n-th read.
 */
#include "DebrisLookReference.h"

#include "debris/DebrisTargets.h"

#include <algorithm>
#include <cmath>

namespace debrisref {
namespace {

struct V2 {
    double x = 0, y = 0;
};
struct V3 {
    double x = 0, y = 0, z = 0;
};
struct C4 {
    double r = 0, g = 0, b = 0, a = 0;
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
double Dot(V2 a, V2 b)
{
    return a.x * b.x + a.y * b.y;
}
double Length(V2 a)
{
    return std::sqrt(Dot(a, a));
}

V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator*(V3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
V3 operator*(V3 a, V3 b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Mix(V3 a, V3 b, double t)
{
    return a * (1 - t) + b * t;
}
V3 Grey(double g)
{
    return {g, g, g};
}

C4 operator+(C4 a, C4 b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
C4 operator*(C4 a, double s)
{
    return {a.r * s, a.g * s, a.b * s, a.a * s};
}
// Premultiplied "over": a top with alpha 0.75 lets a quarter of the under layer through.
C4 Over(C4 top, C4 under)
{
    return top + under * (1 - top.a);
}

double Smoothstep(double e0, double e1, double x)
{
    // Clamped cubic ease: Smoothstep(0, 0.5, 0.25) gives t = 0.5 and returns 0.5; inputs past
    // either edge return 0 or 1.
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double Fract(double x)
{
    // Keeps the result in [0, 1) for negative input too: Fract(-0.25) is 0.75.
    return x - std::floor(x);
}

// Camera distance in frame heights, and the key light of the 3D look.
constexpr double kCamera = 2.0;
constexpr V3 kKey{-0.4472, 0.6202, 0.6202};

C4 Texel(const Image& image, double u, double v)
{
    // Uncounted read: ReadNoise never touches it, which suits the sample of the effect directly
    // under the pixel.
    const auto s = image.Sample(u, v);
    return {s[0], s[1], s[2], s[3]};
}

V3 Unpremultiply(C4 c, V3 fallback)
{
    // Alpha at or below 1e-3 counts as empty and yields the fallback instead of dividing by near
    // zero.
    return c.a > 1e-3 ? V3{c.r / c.a, c.g / c.a, c.b / c.a} : fallback;
}

double SafeAtan(double y, double x)
{
    // Guards the shape centre, where both offsets vanish, so angle-based outlines get 0 there.
    return std::abs(x) + std::abs(y) < 1e-20 ? 0.0 : std::atan2(y, x);
}

// How much of the key light a surface with normal n mirrors towards the viewer.
double Highlight(V3 n, double exponent)
{
    const V3 incoming = kKey * -1.0;
    // Reflects the incoming key light about n and keeps only the part towards the viewer (z); for
    // example mirrored.z 0.9 with exponent 40 gives about 0.015.
    const V3 mirrored = incoming + n * (-2.0 * Dot(n, incoming));
    return std::pow(std::max(mirrored.z, 0.0), exponent);
}

bool Shiny(DebrisShape shape)
{
    // Shapes that get a specular term in the room-light step; Droplet adds its own highlight in
    // its case.
    return shape == DebrisShape::Polygon || shape == DebrisShape::Droplet || shape == DebrisShape::PixelBlock;
}

} // namespace

// Within each layer a later piece is composited over earlier ones, and piece i always samples
// atlas tile i.
std::array<double, 4> RenderPixel(const Piece* pieces, int count, double u, double v, const LookParams& p,
                                  const Image& fx, const Image& atlas, const ReadNoise& noise, int* readCount)
{
    const DebrisMaterial& m = p.material;
    const double aspect = p.aspect;
    int reads = 0;
    // Counts every filtered read from zero; the read whose index equals noise.read gets
    // noise.delta added to channel (channel & 3), and the default -1 matches none.
    auto read = [&](const Image& image, double s, double t) {
        C4 c = Texel(image, s, t);
        if (reads++ == noise.read) {
            double* channel[4] = {&c.r, &c.g, &c.b, &c.a};
            *channel[noise.channel & 3] += noise.delta;
        }
        return c;
    };
    const C4 f = Texel(fx, u, v);
    // Aspect-corrected position (x spans 0..aspect, y spans 0..1), so distances are the same in
    // both directions.
    const V2 P{u * aspect, v};
    const V2 centre{0.5 * aspect, 0.5};
    C4 front, back;
    double floorShadow = 0;
    V3 glowFront, glowBack;

    // The light around the pixel, four reads of the effect a twentieth of the height away;
    // read once, when the first piece reaches the pixel.
    bool haveEnv = false;
    V3 env;
    // Evaluated lazily, so a pixel no piece reaches makes no reads; the four-read average is
    // unpremultiplied and scaled by alpha + 0.15, capped at 1 (average alpha 0.5 keeps 0.65 of the
    // colour).
    auto environment = [&] {
        if (!haveEnv) {
            C4 around = read(fx, u + 0.05 / aspect, v) + read(fx, u - 0.05 / aspect, v) + read(fx, u, v + 0.05) +
                        read(fx, u, v - 0.05);
            around = around * 0.25;
            env = Unpremultiply(around, V3{}) * std::min(around.a + 0.15, 1.0);
            haveEnv = true;
        }
        return env;
    };

    for (int i = 0; i < count; ++i) {
        const Piece& piece = pieces[i];
        // s0 holds position and velocity, s1[0] life, s2 size and phase, s3[0] depth.
        const V2 pos{piece.s0[0], piece.s0[1]}, vel{piece.s0[2], piece.s0[3]};
        const double life = piece.s1[0], size = piece.s2[0], ph = piece.s2[1], z = piece.s3[0];

        // Scale 2 / (2 + z): z = 2 halves a piece, z = -1 doubles it, and the 0.35 floor caps
        // magnification at about 5.7.
        const double persp = kCamera / std::max(kCamera + z, 0.35);
        const V2 cp = centre + (V2{pos.x * aspect, pos.y} - centre) * persp;
        const V2 vP = V2{vel.x * aspect, vel.y} * persp;
        const double spd = Length(vP);
        const double sz0 = size * persp;
        // Conservative radius covering stretch, expansion, flutter sway and motion blur with a 1.7
        // margin; pieces beyond it are skipped.
        const double reach =
            sz0 * (1 + 8 * m.stretch * spd) * (1 + m.expand) * 1.7 + 0.2 * m.flutA + 1.5 * spd * p.lastDt;
        const V2 dp0 = P - cp;

        // Contact shadow on the floor line, before anything rejects the piece.
        const double height = pos.y - 0.03;
        // Evaluated before the cull, so low pieces can shadow bottom-band pixels outside their
        // reach; the y offset is scaled by 5 to flatten the spot, pieces below 0.001 life cast
        // nothing, and the darkest piece wins instead of summing.
        if (p.floorShadow && height < 0.2 && v < 0.08) {
            const V2 sp{P.x - cp.x, 5 * (P.y - 0.03)};
            const double shadow = std::exp(-Dot(sp, sp) / std::max(2 * sz0 * sz0, 1e-6)) *
                                  std::exp(-12 * std::max(height, 0.0)) * (life >= 0.001 ? 1.0 : 0.0) * 0.5;
            floorShadow = std::max(floorShadow, shadow);
        }
        if (Dot(dp0, dp0) > reach * reach || life <= 0)
            continue;

        // Life falls from 1 to 0, so with life 0.25 and material life 4 the age is 3.
        const double age = (1 - life) * m.life;
        // Zero while life is at least 0.5, rising to 1 at death.
        const double endBlur = 1 - Smoothstep(0, 0.5, life);
        const double sz = sz0 * (1 + m.expand * (1 - life)) * (1 + 0.35 * endBlur);

        // Sideways flutter of amplitude flutA / flutW, with flutW floored at 1e-3 to avoid
        // dividing by zero.
        V2 dp = dp0 - V2{m.flutA / std::max(double(m.flutW), 1e-3) * std::sin(m.flutW * age + ph), 0} * persp;
        const double blurLen = spd * p.lastDt * 0.5 / std::max(sz, 1e-4);
        // Motion blur: the offset component along the velocity shrinks by 1 / (1 + blurLen), so
        // blurLen 1 draws the shape twice as long; droplets and sparks stretch in their own cases.
        if (!(spd <= 1e-4 || m.shape == DebrisShape::Droplet || m.shape == DebrisShape::Spark)) {
            const V2 e = vP * (1 / spd);
            dp = dp - e * (Dot(dp, e) * (1 - 1 / (1 + blurLen)));
        }
        // Snaps the piece centre to a grid of its own size (at least 0.004) and recomputes the
        // offset, dropping flutter and blur.
        if (m.quant > 0.5f) {
            const double q = std::max(sz, 0.004);
            dp = P - V2{(std::floor(cp.x / q) + 0.5) * q, (std::floor(cp.y / q) + 0.5) * q};
        }

        double ang = piece.s1[2], tilt = piece.s3[2];
        if (m.flutW > 0) {
            ang += 0.7 * std::sin(m.flutW * age + 1.3 * ph);
            tilt += 0.9 * std::sin(0.7 * m.flutW * age + ph);
        }
        const double ct = std::cos(tilt);
        // Foreshortening from tilt, floored so edge-on pieces stay visible; dividing x by it
        // narrows the shape.
        const double fore = std::max(std::abs(ct), m.shape == DebrisShape::Leaf ? 0.38 : 0.2);
        const double ca = std::cos(ang), sa = std::sin(ang);
        // Rotates the offset by -ang and divides by size, so shapes below are defined around a
        // unit radius.
        const V2 l{(ca * dp.x + sa * dp.y) / sz, (-sa * dp.x + ca * dp.y) / sz};
        const V2 lf{l.x / fore, l.y};

        // The normal leans by the tilt in the direction of ang; diffuse uses |n·key| so both faces
        // light, and the far face (ct < 0) is dimmed to 0.62.
        const V3 tilted{ca * std::sin(tilt), sa * std::sin(tilt), ct};
        V3 n = tilted * (1 / std::sqrt(Dot(tilted, tilted)));
        double dif = std::abs(Dot(n, kKey));
        double backside = ct < 0 ? 0.62 : 1.0;

        // Called after the cull, so whenever some piece reaches the pixel the environment takes
        // reads 0 to 3.
        environment();
        const double tileX = i % kAtlasColumns, tileY = i / kAtlasColumns;
        auto tile = [&](V2 t) { return read(atlas, (tileX + t.x) / kAtlasColumns, (tileY + t.y) / kAtlasRows); };
        // Keeps samples 0.02 inside a tile so linear filtering does not pick up a neighbouring
        // tile.
        auto clampTile = [](V2 t) { return V2{std::clamp(t.x, 0.02, 0.98), std::clamp(t.y, 0.02, 0.98)}; };
        auto tileCentre = [&] { return tile({0.5, 0.5}); };
        const V2 tuv = clampTile(lf * 0.5 + V2{0.5, 0.5});

        double cover = 0, thick = 0, emissive = 0;
        C4 c;
        switch (m.shape) {
        case DebrisShape::Fragment: {
            const double th = SafeAtan(lf.y, lf.x);
            // Wobbly outline of radius 0.72 varied by two phase-seeded harmonics; the dark rim
            // widens as the piece turns edge-on.
            const double rr = 0.72 + 0.14 * std::sin(3 * th + ph) + 0.08 * std::sin(5 * th + 1.7 * ph);
            const double r = Length(lf);
            cover = 1 - Smoothstep(rr - 0.06, rr, r);
            thick = 0.35 * Smoothstep(rr - 0.12 - 0.25 * (1 - fore), rr - 0.04, r);
            c = tile(tuv);
            break;
        }
        case DebrisShape::Polygon: {
            // Three to five sides, chosen from the phase.
            const double sides = 3 + std::floor(3 * Fract(0.37 * ph));
            const double th = SafeAtan(lf.y, lf.x) + ph;
            const double wedge = 6.28318 / sides;
            // Polygon radius at this angle: 1 at a vertex and cos(pi / sides) mid-edge, so a
            // square scaled by 0.82 reaches about 0.58 mid-edge.
            const double rp =
                std::cos(3.14159 / sides) / std::cos(th - wedge * std::floor(th / wedge) - 3.14159 / sides);
            const double r = Length(lf);
            cover = 1 - Smoothstep(0.82 * rp - 0.03, 0.82 * rp, r);
            thick = Smoothstep(0.82 * rp - 0.1 - 0.35 * (1 - fore), 0.82 * rp - 0.02, r);
            c = tile(tuv);
            c.r += 0.3 * thick * c.a;
            c.g += 0.3 * thick * c.a;
            c.b += 0.3 * thick * c.a;
            break;
        }
        case DebrisShape::Leaf: {
            // Half-width 0.42 (1 - y^2)^0.7 closes to zero at the tips y = ±1, and nothing shows
            // beyond them.
            const double across = 1 - lf.y * lf.y;
            const double w = 0.42 * (across > 0 ? std::pow(across, 0.7) : 0.0);
            cover = (1 - Smoothstep(w - 0.05, w, std::abs(lf.x))) * (std::abs(lf.y) <= 1 ? 1.0 : 0.0);
            thick = 0.25 * Smoothstep(w - 0.1, w - 0.02, std::abs(lf.x));
            c = tile(tuv);
            const double shade = 0.85 + 0.3 * Smoothstep(-0.4, 0.4, lf.x);
            // A narrow midrib along x = 0, weighted by the tile's alpha so it stays premultiplied.
            const double rib = std::exp(-90 * lf.x * lf.x) * c.a;
            c.r = c.r * shade + 0.12 * rib;
            c.g = c.g * shade + 0.14 * rib;
            c.b = c.b * shade + 0.05 * rib;
            break;
        }
        case DebrisShape::Droplet: {
            // Offset split into along-velocity and across parts, the along part divided by the
            // stretch; a still droplet points straight down.
            const V2 e = spd > 1e-4 ? vP * (1 / spd) : V2{0, -1};
            V2 q = V2{Dot(dp, e), e.x * dp.y - e.y * dp.x} * (1 / sz);
            q.x /= 1 + 8 * m.stretch * spd + blurLen;
            cover = 1 - Smoothstep(0.85, 1, Length(q));
            const V3 body = Unpremultiply(tileCentre(), Grey(0.6));
            // Sphere normal; rim = (1 - nz)^3 blends the body towards the environment at the edge
            // and lifts alpha from 0.85 to 1.
            const V3 nd{0.9 * q.x, 0.9 * q.y, std::sqrt(std::max(1 - 0.81 * Dot(q, q), 0.0))};
            const double rim = std::pow(1 - nd.z, 3);
            const V3 col =
                Mix(body * 1.05 + Grey(0.08), env + body * 0.6 + Grey(0.25), rim) + Grey(1.6 * Highlight(nd, 50));
            c = {col.x, col.y, col.z, 0.85 + 0.15 * rim};
            n = nd;
            dif = 1;
            backside = 1;
            break;
        }
        case DebrisShape::Gas: {
            // Three Gaussian lobes, two orbiting the centre in opposite senses as the piece ages;
            // its colour comes from a small patch at the tile centre, and emissive follows the
            // material's additive value.
            const double turn = age * (0.6 + 0.4 * Fract(ph));
            const V2 o1 = V2{std::cos(ph + turn), std::sin(ph + turn)} * 0.45;
            const V2 o2 = V2{std::cos(1.7 * ph - turn), std::sin(1.7 * ph - turn)} * 0.4;
            const double r = Length(l);
            cover = 0.32 * (std::exp(-2.2 * r * r) + 0.7 * std::exp(-3 * Dot(l - o1, l - o1)) +
                            0.6 * std::exp(-3.5 * Dot(l - o2, l - o2)));
            const V3 smoke = Unpremultiply(tile(clampTile(l * 0.15 + V2{0.5, 0.5})), Grey(0.5));
            c = {smoke.x, smoke.y, smoke.z, 1};
            emissive = m.additive;
            break;
        }
        case DebrisShape::Light: {
            const double r = Length(l);
            // Twinkle runs from 0.1 to 1; m.twinkle 0 disables it and 1 applies it fully to the
            // core and cross-shaped streaks.
            const double twinkle = 0.55 + 0.45 * std::sin(p.ptime * (14 + 10 * Fract(ph)) + 5 * ph);
            cover = (std::exp(-14 * r * r) + 0.5 * (std::exp(-22 * std::abs(l.x)) * std::exp(-1.5 * l.y * l.y) +
                                                    std::exp(-22 * std::abs(l.y)) * std::exp(-1.5 * l.x * l.x))) *
                    (1 + (twinkle - 1) * m.twinkle);
            const V3 light = Mix(Unpremultiply(tileCentre(), Grey(1)), Grey(1), 0.35) * 1.6;
            c = {light.x, light.y, light.z, 1};
            emissive = 1;
            break;
        }
        case DebrisShape::Spark: {
            // A streak whose head sits at the piece and whose tail trails back along the velocity;
            // a still spark points up.
            const V2 e = spd > 1e-4 ? vP * (1 / spd) : V2{0, 1};
            const V2 q = V2{Dot(dp, e), e.x * dp.y - e.y * dp.x} * (1 / sz);
            const double len = 1 + 14 * m.stretch * spd + blurLen;
            const double along = std::clamp(q.x / len, -1.0, 0.3);
            cover = std::exp(-6 * q.y * q.y) * Smoothstep(-1, -0.2, along) * (1 - Smoothstep(0, 0.3, q.x / len)) *
                    (1 + (0.7 + 0.3 * std::sin(30 * p.ptime + 7 * ph) - 1) * m.twinkle);
            // Cooling runs from 0 to 1 over the material's life and shifts the colour at most 60%
            // towards orange.
            const double cool = Smoothstep(0, 1, age / std::max(double(m.life), 1e-3));
            const V3 hot = Mix(Unpremultiply(tileCentre(), V3{1, 0.7, 0.3}), V3{1, 0.95, 0.8}, 0.4) * 1.8;
            const V3 col = Mix(hot, V3{1, 0.35, 0.08}, 0.6 * cool);
            c = {col.x, col.y, col.z, 1};
            emissive = 1;
            break;
        }
        case DebrisShape::Grain: {
            cover = 1 - Smoothstep(0.7, 1, Length(l));
            // Brightness varies per piece by H21 of its index, so it stays the same for the
            // piece's whole life.
            const V3 grain = Unpremultiply(tileCentre(), Grey(0.7)) * (0.8 + 0.4 * H21(float(i), 3.0f));
            c = {grain.x, grain.y, grain.z, 1};
            break;
        }
        default: { // pixel blocks, and any value beyond the list
            // Flicker: the piece is skipped for a frame of ptime (15 per second) when the hash is
            // below 0.18; this comes after the environment reads but before any tile read.
            if (H21(float(i), std::floor(15.0f * p.ptime)) < 0.18f)
                continue;
            const V2 lq = dp * (1 / sz);
            const double edge = std::max(std::abs(lq.x), std::abs(lq.y));
            cover = edge <= 0.7 ? 1 : 0;
            thick = edge >= 0.55 ? 0.4 : 0;
            c = tile(clampTile(lq * 0.5 + V2{0.5, 0.5}));
            break;
        }
        }

        // The room's light on pieces that do not shine by themselves.
        if (emissive < 0.5 && m.shape != DebrisShape::Droplet) {
            // Ambient 0.34 plus diffuse, half-face dimming, environment fill and floor bounce from
            // the effect at v = 0.04 (one more counted read per piece); thick edges darken by up
            // to 45%.
            const V3 albedo = Unpremultiply(c, Grey(0.5));
            const double nearFloor = std::exp(-10 * std::max(pos.y - 0.03, 0.0));
            const V3 bounce = Unpremultiply(read(fx, u, 0.04), env) * (0.25 * nearFloor);
            // Each channel is capped at 1 and then premultiplied again by the tile's alpha.
            V3 col = albedo * ((0.34 + 0.8 * dif) * backside) + env * albedo * 0.45 + bounce * albedo;
            col = Mix(col, col * 0.55, thick);
            if (Shiny(m.shape))
                col = col + Grey(0.8 * Highlight(n, 40));
            c = {std::min(col.x, 1.0) * c.a, std::min(col.y, 1.0) * c.a, std::min(col.z, 1.0) * c.a, c.a};
        }

        // Brightness varies per piece between 0.72 and 1.28.
        const double variety = 0.72 + 0.56 * Fract(3.17 * ph);
        c.r *= variety;
        c.g *= variety;
        c.b *= variety;

        // Gas thins as it expands (expand 1 at death quarters its cover), and Light gains a soft
        // halo.
        if (m.shape == DebrisShape::Gas)
            cover /= std::pow(1 + m.expand * (1 - life), 2);
        else if (m.shape == DebrisShape::Light)
            cover += 0.18 / (1 + 10 * Dot(l, l));

        const double blob = 0.85 * std::exp(-1.6 * Dot(lf, lf));
        // At endBlur 0 the cover is unchanged; at 1 it becomes (min(cover, blob) + 0.35 blob)
        // times 0.15, fading into a soft disc.
        cover = (cover + (std::min(cover, blob) + 0.35 * blob - cover) * endBlur) * (1 - 0.85 * endBlur);

        // Depth of field lowers cover by up to 21%, and far pieces (z > 0) lose up to 45% of their
        // colour to haze.
        const double dof = std::clamp(0.35 * std::abs(z), 0.0, 0.6);
        cover *= 1 - 0.35 * dof;
        if (z > 0) {
            const double haze = 1 - std::clamp(0.18 * z, 0.0, 0.45);
            c.r *= haze;
            c.g *= haze;
            c.b *= haze;
        }
        // Fades over the last 0.3 of life and thins with motion blur.
        cover *= Smoothstep(0, 0.3, life) / (1 + 0.3 * blurLen);

        if (cover <= 0.001)
            continue;
        // Only pieces nearer than z = -0.05 cover the effect; the emissive share goes to the glow
        // sum, and the rest is composited as paint.
        const bool inFront = z < -0.05;
        if (emissive > 0) {
            V3& glow = inFront ? glowFront : glowBack;
            glow = glow + V3{c.r, c.g, c.b} * (cover * emissive);
            c = c * (1 - emissive);
        }
        c = c * cover;
        C4& layer = inFront ? front : back;
        layer = Over(c, layer);
    }

    // Glow becomes a premultiplied layer whose alpha is its brightest channel, clamped to 1.
    auto glowLayer = [](V3 g) { return C4{g.x, g.y, g.z, std::clamp(std::max({g.x, g.y, g.z}), 0.0, 1.0)}; };
    // Order from bottom to top: back glow, back pieces, floor shadow (black at shadow alpha) and
    // the effect; front glow and front pieces then go over all of it.
    C4 behind = Over(back, glowLayer(glowBack));
    behind = Over(behind, C4{0, 0, 0, floorShadow});
    const C4 result = Over(f, behind);
    const C4 o = Over(Over(front, glowLayer(glowFront)), result);
    const double a = std::clamp(o.a, 0.0, 1.0);
    if (readCount)
        *readCount = reads;
    // Clamping colour to alpha keeps the result valid premultiplied.
    return {std::clamp(o.r, 0.0, a), std::clamp(o.g, 0.0, a), std::clamp(o.b, 0.0, a), a};
}

} // namespace debrisref
