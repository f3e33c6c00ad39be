// The culling pass on a real context. Its tile lists must hold every piece the rendering
// pass acts on at any pixel of the tile, whatever the output's size (checked pixel by pixel
// against the CPU model of the rendering pass and a model of its contact shadow), and
// little more (checked against the rule: the reach, the shape's reach around its fluttered
// centre and the shadow's reach to the side, grown to the tile's rectangle); edge cases sit
// right at that bound. Rendering with the lists must give the very picture that visiting
// every piece gives.
#include "DebrisLookReference.h"
#include "DebrisRig.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace fx;

namespace {

using debristest::DebrisGlTest;
using debristest::Image;
using debristest::Piece;
using debristest::Pool;

// 7 x 4 tiles of 16 texels, the last column and row cut short.
constexpr int kFxWidth = 100, kFxHeight = 60;
constexpr double kAspect = double(kFxWidth) / kFxHeight;
constexpr int kTilesX = 7, kTilesY = 4;
static_assert(DebrisTileCount(kFxWidth) == kTilesX && DebrisTileCount(kFxHeight) == kTilesY, "tile grid");

DebrisFrameValues ValuesFor(int row, float ptime = 1.0f)
{
    DebrisFrameValues v;
    v.aspect = float(kAspect);
    v.dt = 1.0f / 60;
    v.ptime = ptime;
    v.materialRow = row;
    v.material = DebrisMaterialAt(row);
    return v;
}

// ---- The rendering pass's tests, modelled ------------------------------------------------

// Positions in P space: (u x aspect, v).
struct Reach {
    double x = 0, y = 0; // the piece's centre on screen
    double ext = 0;      // it acts within |ext| of there
    double sz0 = 0;      // its size on screen
};

// The camera stands two frame heights in front of the body's plane and scales a piece at
// depth z by 2 / max(2 + z, 0.35) about the frame's centre. A piece reaches as far as its
// size on screen, lengthened by its stretch with speed and grown by its expansion (x 1.7),
// plus its flutter swing (0.2 x amplitude) and one and a half frames of travel.
Reach ReachOf(const Piece& p, const DebrisFrameValues& v)
{
    const DebrisMaterial& m = v.material;
    const double aspect = v.aspect;
    const double persp = 2.0 / std::max(2.0 + p.s3[0], 0.35);
    const double vx = p.s0[2] * aspect * persp, vy = p.s0[3] * persp;
    const double speed = std::hypot(vx, vy);
    Reach r;
    r.x = 0.5 * aspect + (p.s0[0] * aspect - 0.5 * aspect) * persp;
    r.y = 0.5 + (p.s0[1] - 0.5) * persp;
    r.sz0 = p.s2[0] * persp;
    r.ext = r.sz0 * (1 + 8 * m.stretch * speed) * (1 + m.expand) * 1.7 + 0.2 * m.flutA + 1.5 * speed * v.dt;
    return r;
}

// A piece casts its contact shadow on pixels below 0.08 of the height while it is less than
// 0.2 above the floor line at 0.03 and its life is at least 0.001: exp(-|sp|^2 / max(2 sz0^2,
// 1e-6)) x exp(-12 x height) / 2, with sp the pixel's offset from its foot on the floor line,
// the height scaled by 5. It acts where that is a float above zero. Any piece acts within
// its reach unless its life is over.
bool NearFloorLine(const Piece& p, double v)
{
    return v < 0.08 && p.s0[1] - 0.03 < 0.2;
}
bool Alive(const Piece& p)
{
    return !(p.s1[0] <= 0.0f);
} // a NaN life is not over
bool CastsShadow(const Piece& p)
{
    return p.s1[0] >= 0.001f;
} // nor does a NaN life cast any

double ShadowSpread(const Reach& r)
{
    return std::max(2 * r.sz0 * r.sz0, 1e-6);
}

bool ShadowAt(const Piece& p, const Reach& r, double u, double v)
{
    if (!NearFloorLine(p, v) || !CastsShadow(p))
        return false;
    const double sx = u * kAspect - r.x, sy = 5 * (v - 0.03);
    const double shadow =
        std::exp(-(sx * sx + sy * sy) / ShadowSpread(r)) * std::exp(-12 * std::max(p.s0[1] - 0.03, 0.0)) * 0.5;
    return shadow >= double(std::numeric_limits<float>::denorm_min());
}

// Where a piece shows by itself: the CPU model of the rendering pass, without the contact
// shadow, draws something for it alone over a transparent effect with an opaque atlas.
class Shows {
public:
    explicit Shows(const DebrisFrameValues& v)
        : fx(debristest::MakeImage(kFxWidth, kFxHeight, [](double, double) { return std::array<float, 4>{}; })),
          atlas(debristest::MakeImage(kAtlasWidth, kAtlasHeight, [](double u, double t) {
              return std::array<float, 4>{float(u), float(0.5 + 0.5 * std::cos(20 * t)), 0.4f, 1.0f};
          }))
    {
        params.aspect = v.aspect;
        params.ptime = v.ptime;
        params.lastDt = v.dt;
        params.material = v.material;
        params.floorShadow = false;
    }
    bool operator()(const Piece& p, double u, double v) const
    {
        const std::array<double, 4> pixel = debrisref::RenderPixel(&p, 1, u, v, params, fx, atlas);
        return pixel != std::array<double, 4>{};
    }

private:
    Image fx, atlas;
    debrisref::LookParams params;
};

bool ActsAt(const Piece& p, const Reach& r, const Shows& shows, double u, double v)
{
    const double dx = u * kAspect - r.x, dy = v - r.y;
    return ShadowAt(p, r, u, v) || (Alive(p) && dx * dx + dy * dy <= r.ext * r.ext && shows(p, u, v));
}

// ---- Lists -------------------------------------------------------------------------------

using TileList = std::array<bool, kDebrisPieces>;

// Every channel holds a whole number of 24 bits; bit b of channel w stands for piece 24 w + b.
std::vector<TileList> ReadLists(const DebrisTargets& targets)
{
    const Image texels = debristest::ReadTarget(targets.Tiles());
    std::vector<TileList> lists(size_t(texels.width) * size_t(texels.height));
    for (size_t t = 0; t < lists.size(); ++t)
        for (int w = 0; w < kDebrisTileListWords; ++w) {
            const float word = texels.rgba[t * 4 + size_t(w)];
            EXPECT_TRUE(word >= 0 && word < float(1 << kDebrisTileListBits) && word == std::floor(word))
                << "tile " << t << " word " << w << ": " << word;
            const uint32_t bits = uint32_t(word);
            for (int b = 0; b < kDebrisTileListBits; ++b)
                lists[t][size_t(kDebrisTileListBits * w + b)] = (bits >> b) & 1u;
        }
    return lists;
}

// Every tile lists every piece (or none).
void WriteSameLists(const DebrisTargets& targets, bool everyPiece)
{
    const ffglex::FFGLFBO& tiles = targets.Tiles();
    const std::vector<float> words(size_t(tiles.GetWidth()) * size_t(tiles.GetHeight()) * 4,
                                   everyPiece ? float((1 << kDebrisTileListBits) - 1) : 0.0f);
    ffglex::ScopedTextureBinding binding(tiles.GetTextureID());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tiles.GetWidth(), tiles.GetHeight(), GL_RGBA, GL_FLOAT, words.data());
}

std::vector<TileList> Cull(const debristest::Programs& programs, DebrisTargets& targets, const Pool& pool,
                           const DebrisFrameValues& values)
{
    debristest::WriteState(targets, pool);
    CullDebris(values, programs.cull, programs.quad, targets);
    return ReadLists(targets);
}

// How far, in sizes, a torn fragment, polygon, leaf or grain with end blur `endBlur` can
// draw: its outline (a grain's ends at 1, a leaf's within |l.x| < 0.42, |l.y| <= 1), or
// as far as its end-of-life blob, 0.35 x 0.85 x e (1 - 0.85 e) x exp(-1.6 r^2), stays above
// 0.0009, a tenth under the level the rendering pass skips.
double ShapeReachInSizes(double endBlur)
{
    const double peak = 0.35 * 0.85 * endBlur * (1 - 0.85 * endBlur);
    const double blob = peak > 0.0009 ? std::sqrt(std::log(peak / 0.0009) / 1.6) : 0.0;
    return std::max(1.09, blob);
}

// The farthest a listed piece may lie from the tile: the rule's bound plus more than its
// slack. Tile (tx, ty) covers uv [tx / 7, (tx + 1) / 7] x [ty / 4, (ty + 1) / 4].
bool WithinBound(const Piece& p, const Reach& r, const DebrisFrameValues& values, int tx, int ty)
{
    const double lo[2] = {double(tx) / kTilesX, double(ty) / kTilesY};
    const double hi[2] = {double(tx + 1) / kTilesX, double(ty + 1) / kTilesY};
    const double dx = r.x - std::clamp(r.x, lo[0] * kAspect, hi[0] * kAspect);
    const double dy = r.y - std::clamp(r.y, lo[1], hi[1]);
    // The shadow's reach to the side: where exp(-x) is 0 in float, x = 110.
    if (lo[1] < 0.08 + 1e-3 && p.s0[1] - 0.03 < 0.2 + 1e-3 && CastsShadow(p) &&
        dx * dx <= 110 * ShadowSpread(r) * 1.01 + 1e-3)
        return true;
    if (!(Alive(p) && std::hypot(dx, dy) <= std::abs(r.ext) * 1.01 + 1e-3))
        return false;
    // Torn fragments, polygons, leaves and grains: within ShapeReachInSizes x their size,
    // lengthened by the motion blur, of their centre moved by the flutter.
    const DebrisMaterial& m = values.material;
    const bool outlined = m.shape == DebrisShape::Fragment || m.shape == DebrisShape::Polygon ||
                          m.shape == DebrisShape::Leaf || m.shape == DebrisShape::Grain;
    if (!outlined || m.quant > 0.5f)
        return true;
    const double life = p.s1[0], persp = 2.0 / std::max(2.0 + p.s3[0], 0.35);
    const double t = std::clamp(life / 0.5, 0.0, 1.0);
    const double endBlur = 1 - t * t * (3 - 2 * t);
    const double sz = std::max(r.sz0 * (1 + m.expand * (1 - life)) * (1 + 0.35 * endBlur), 1e-6);
    const double speed = std::hypot(p.s0[2] * values.aspect * persp, p.s0[3] * persp);
    const double blurLen = speed * values.dt * 0.5 / std::max(sz, 1e-4);
    const double flutter =
        m.flutA / std::max(double(m.flutW), 1e-3) * std::sin(m.flutW * (1 - life) * m.life + p.s2[1]) * persp;
    const double cx = r.x + flutter;
    const double sx = cx - std::clamp(cx, lo[0] * kAspect, hi[0] * kAspect);
    const double sy = r.y - std::clamp(r.y, lo[1], hi[1]);
    return std::hypot(sx, sy) <= ShapeReachInSizes(endBlur) * sz * (1 + blurLen) * 1.01 + 1e-3;
}

Piece Live(double x, double y, double size, double z = 0.0, double life = 0.8)
{
    Piece p;
    p.s0 = {float(x), float(y), 0.0f, 0.0f};
    p.s1 = {float(life), 1.0f, 0.3f, 0.0f};
    p.s2 = {float(size), 10.0f, 0.0f, 1.0f};
    p.s3 = {float(z), 0.0f, 0.0f, 0.0f};
    return p;
}

// Every slot free, high above the floor line: a free slot of a new pool lies at (0, 0), on
// the floor line, where the rendering pass visits it for its (nil) shadow.
Pool ParkedPool()
{
    Pool pool;
    pool.fill(Live(0.5, 0.9, 0.01, 0.0, 0.0));
    return pool;
}

// A busy pool: pieces all over the frame and beyond, in front and behind, moving and still,
// small and large, some dead, some near the floor line, a few on tile edges.
Pool BusyPool(std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto range = [&](float lo, float hi) { return lo + (hi - lo) * unit(rng); };
    Pool pool{};
    for (int i = 0; i < kDebrisPieces; ++i) {
        Piece& p = pool[size_t(i)];
        p.s0 = {range(-0.1f, 1.1f), i % 5 == 0 ? range(0.0f, 0.3f) : range(-0.1f, 1.2f), range(-1.5f, 1.5f),
                range(-1.5f, 1.5f)};
        p.s1 = {i % 7 == 0 ? 0.0f : range(0.01f, 1.0f), range(0.0f, 5.0f), range(-6, 6), range(-20, 20)};
        p.s2 = {i % 11 == 0 ? range(0.05f, 0.12f) : range(0.002f, 0.03f), range(0, 97), 0.0f, range(0.6f, 1.4f)};
        p.s3 = {range(-1.0f, 2.5f), range(-1, 1), range(-6, 6), range(-6, 6)};
        if (i % 13 == 0) {
            // Centred on a tile corner.
            p.s0[0] = float(std::round(p.s0[0] * kTilesX) / kTilesX);
            p.s0[1] = float(std::round(p.s0[1] * kTilesY) / kTilesY);
            p.s3[0] = 0.0f;
        }
    }
    return pool;
}

class DebrisCullTest : public DebrisGlTest {};

TEST_F(DebrisCullTest, ListsHoldEveryPieceAPixelOfTheTileNeedsAndNoneFarBeyond)
{
    DebrisTargets targets;
    ASSERT_TRUE(targets.Ensure({kFxWidth, kFxHeight}));
    ASSERT_EQ(targets.Tiles().GetWidth(), kTilesX);
    ASSERT_EQ(targets.Tiles().GetHeight(), kTilesY);

    std::mt19937 rng(16);
    // Outputs larger and smaller than the fx target, and one of its size: tiles stay in uv.
    const int outputs[][2] = {{kFxWidth, kFxHeight}, {163, 97}, {41, 23}};
    // Rows with stretch, flutter and expansion, and every shape with a reach of its own;
    // Sparks and Leaf Paper a second time three times as fast.
    struct Case {
        int row;
        float speed;
    };
    for (const Case c :
         {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{2, 3}, Case{3, 1}, Case{5, 1}, Case{7, 1}, Case{7, 3}, Case{8, 1}}) {
        SCOPED_TRACE(std::string(DebrisMaterials()[size_t(c.row)].name) + " x" + std::to_string(c.speed));
        const DebrisFrameValues values = ValuesFor(c.row);
        const Shows shows(values);
        Pool pool = BusyPool(rng);
        for (Piece& p : pool) {
            p.s0[2] *= c.speed, p.s0[3] *= c.speed;
            p.s2[0] *= 2; // large enough for many pixels to lie near their outlines
        }
        const std::vector<TileList> lists = Cull(programs(), targets, pool, values);

        // Every piece acting at a pixel is on the list of the pixel's tile.
        for (const auto& size : outputs) {
            const int width = size[0], height = size[1];
            int missing = 0, acting = 0;
            for (int i = 0; i < kDebrisPieces; ++i) {
                const Piece& p = pool[size_t(i)];
                const Reach r = ReachOf(p, values);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const double u = (x + 0.5) / width, v = (y + 0.5) / height;
                        if (!ActsAt(p, r, shows, u, v))
                            continue;
                        ++acting;
                        const int tile = int(v * kTilesY) * kTilesX + int(u * kTilesX);
                        if (!lists[size_t(tile)][size_t(i)] && ++missing <= 5)
                            ADD_FAILURE() << width << "x" << height << " pixel (" << x << ", " << y << "): piece " << i
                                          << " acts there but tile " << tile << " does not list it";
                    }
            }
            EXPECT_EQ(missing, 0) << width << "x" << height;
            EXPECT_GT(acting, width * height / 4) << "the pool must act on many pixels";
        }

        // Nothing is listed beyond the bound, and the lists do differ: most tiles skip most pieces.
        int listed = 0;
        for (int ty = 0; ty < kTilesY; ++ty)
            for (int tx = 0; tx < kTilesX; ++tx)
                for (int i = 0; i < kDebrisPieces; ++i) {
                    if (!lists[size_t(ty * kTilesX + tx)][size_t(i)])
                        continue;
                    ++listed;
                    const Piece& p = pool[size_t(i)];
                    EXPECT_TRUE(WithinBound(p, ReachOf(p, values), values, tx, ty))
                        << "tile (" << tx << ", " << ty << ") lists piece " << i << ", beyond its reach";
                }
        EXPECT_LT(listed, kTilesX * kTilesY * kDebrisPieces / 2);
        EXPECT_GT(listed, kTilesX * kTilesY);
    }
}

// Pieces whose outlines end just across a tile border, turned every way: the lists hold
// them wherever the CPU model draws them, to the last pixels of the outline. They lie 0.6
// to 1.05 sizes left of the border between tile columns 3 and 4, early in their lives (no
// end blur) and with the flutter at rest, and the pixels looked at, 4 per fx texel, are
// those of column 4 near each piece.
TEST_F(DebrisCullTest, OutlinesEndingJustAcrossATileBorderAreListedThere)
{
    DebrisTargets targets;
    ASSERT_TRUE(targets.Ensure({kFxWidth, kFxHeight}));
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr int kWidth = 4 * kFxWidth, kHeight = 4 * kFxHeight;
    const double border = 4.0 * kAspect / kTilesX; // P space
    const double size = 0.08;
    for (int row : {0, 1, 2, 8}) { // Fragment, Solid, Leaf Paper, Sand Dust
        const DebrisFrameValues values = ValuesFor(row);
        SCOPED_TRACE(values.material.name);
        const Shows shows(values);
        Pool pool;
        for (int i = 0; i < kDebrisPieces; ++i) {
            const double gap = size * (0.6 + 0.45 * i / (kDebrisPieces - 1.0));
            Piece p = Live((border - gap) / kAspect, 0.25 + 0.5 * unit(rng), size);
            p.s1[2] = float(6.2832 * unit(rng));                                  // any angle
            p.s2[1] = float(-values.material.flutW * 0.2 * values.material.life); // flutter 0
            pool[size_t(i)] = p;
        }
        const std::vector<TileList> lists = Cull(programs(), targets, pool, values);
        int acting = 0, missing = 0;
        for (int i = 0; i < kDebrisPieces; ++i) {
            const Piece& p = pool[size_t(i)];
            const Reach r = ReachOf(p, values);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 4 * kWidth / kTilesX; x < kWidth; ++x) {
                    const double u = (x + 0.5) / kWidth, v = (y + 0.5) / kHeight;
                    if (u * kAspect - border > 0.3 * size || std::abs(v - r.y) > 1.2 * size || !shows(p, u, v))
                        continue;
                    ++acting;
                    const int tile = int(v * kTilesY) * kTilesX + int(u * kTilesX);
                    if (!lists[size_t(tile)][size_t(i)] && ++missing <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << "): piece " << i << ", " << (p.s0[0] * kAspect)
                                      << " in P, draws there but tile " << tile << " does not list it";
                }
        }
        EXPECT_EQ(missing, 0);
        EXPECT_GT(acting, 50) << "the outlines must reach across the border";
    }
}

TEST_F(DebrisCullTest, PiecesAtTheBoundOfATileAreListedExactlyWhereTheRuleSays)
{
    DebrisTargets targets;
    ASSERT_TRUE(targets.Ensure({kFxWidth, kFxHeight}));
    // Light: no flutter or expansion and no reach of its shape's own, so a still piece at
    // depth 0 reaches exactly 1.7 x size. Leaf Paper: its shape reaches 1.09 x size around
    // its centre moved by the flutter, 0.056 x sin(5 x age + phase) to the side, while it
    // has no end blur, and its blob farther late in its life.
    const DebrisFrameValues light = ValuesFor(6), leaves = ValuesFor(2);
    const double tileW = kAspect / kTilesX, tileH = 1.0 / kTilesY; // P space
    // Tile (2, 2) spans P x in [2 tileW, 3 tileW], y in [2 tileH, 3 tileH]. The bound
    // lists a piece whose reach, grown by a thousandth and the slack for rounding, touches
    // the tile's rectangle; 1 % short of it is out.
    const double right = 3 * tileW, top = 3 * tileH;
    auto sizeFor = [](double reach) { return reach / 1.7; };
    const double gap = 0.06; // from the piece's centre to the tile, P space

    struct Case {
        const char* what;
        Piece piece;
        std::vector<std::array<int, 2>> listedIn;
        const DebrisFrameValues& values;
    };
    // A leaf of size 0.02, `gapRight` right of the tile, with `life` left of its 3 s (0.8:
    // age 0.6), blown by flutter x 0.056 towards (negative) or away from the tile
    // (positive): its reach, 1.7 x 0.02 + 0.056, takes in the tile, its shape may not.
    auto leaf = [&](double gapRight, double flutter, double life = 0.8) {
        Piece p = Live((right + gapRight) / kAspect, 0.6, 0.02, 0.0, life);
        p.s2[1] = float(std::asin(flutter) - 5.0 * 3.0 * (1.0 - life));
        return p;
    };
    // "Just short" is 2 % short for leaves: the slacks, a tenth of a thousandth of uv on the
    // tile (0.00018 in P) and as much on the reach, are 1.3 % of a leaf's 0.0218.
    const double leafReach = 1.09 * 0.02;
    // With 0.3 of its life left it has an end blur of 1 - smoothstep(0, 0.5, 0.3) = 0.352,
    // which grows it by 1 + 0.35 x 0.352 and spreads its blob to about 1.66 x its size.
    const double lateEndBlur = 1.0 - 0.6 * 0.6 * (3.0 - 2.0 * 0.6);
    const double lateReach = ShapeReachInSizes(lateEndBlur) * 0.02 * (1.0 + 0.35 * lateEndBlur);
    const Piece deadLow = Live(0.9, 0.22, 0.01, 0.0, 0.0); // 0.19 above the floor line
    // On the floor line, its shadow reaching sqrt(110 x 2) x size to either side: from the
    // right of tile (2, 0) it reaches into tile 2 or just not, and into tile 4 either way.
    const double shadowReach = std::sqrt(220.0) * 0.01;
    auto onTheFloor = [&](double gapFactor) { return Live((right + shadowReach * gapFactor) / kAspect, 0.05, 0.01); };
    Piece nanLife = Live((right + gap) / kAspect, 0.6, sizeFor(gap * 1.02));
    nanLife.s1[0] = std::numeric_limits<float>::quiet_NaN();
    Piece negativeSize = Live((right + gap) / kAspect, 0.6, -sizeFor(gap * 1.02));
    const std::vector<Case> cases = {
        // Centred to the right of the tile, level with it: the reach ends just past the
        // tile's right edge (listed) or just short of it (not listed).
        {"reach just past the edge",
         Live((right + gap) / kAspect, 0.6, sizeFor(gap * 1.00002)),
         {{2, 2}, {3, 2}},
         light},
        {"reach just short of the edge", Live((right + gap) / kAspect, 0.6, sizeFor(gap * 0.99)), {{3, 2}}, light},
        // Diagonally off the tile's top right corner: only the corner is within reach.
        {"reach just past the corner",
         Live((right + gap / std::sqrt(2.0)) / kAspect, top + gap / std::sqrt(2.0), sizeFor(gap * 1.00002)),
         {{2, 2}, {3, 2}, {2, 3}, {3, 3}},
         light},
        {"reach just short of the corner",
         Live((right + gap / std::sqrt(2.0)) / kAspect, top + gap / std::sqrt(2.0), sizeFor(gap * 0.99)),
         {{3, 2}, {2, 3}, {3, 3}},
         light},
        // Dead: its shadow is nil, so it is listed nowhere.
        {"dead near the floor line", deadLow, {}, light},
        {"shadow just past the edge", onTheFloor(0.9995), {{2, 0}, {3, 0}, {4, 0}}, light},
        {"shadow just short of the edge", onTheFloor(1.01), {{3, 0}, {4, 0}}, light},
        {"a NaN life is not over", nanLife, {{2, 2}, {3, 2}}, light},
        {"a negative size reaches as far as a positive one", negativeSize, {{2, 2}, {3, 2}}, light},
        // A leaf's reach takes in the tile; its shape, moved by the flutter, decides.
        {"leaf blown away from the tile", leaf(0.05, 1.0), {{3, 2}}, leaves},
        {"leaf blown towards the tile, just past the edge",
         leaf(0.028 + leafReach * 0.9995, -0.5),
         {{2, 2}, {3, 2}},
         leaves},
        {"leaf blown towards the tile, just short of the edge", leaf(0.028 + leafReach * 1.02, -0.5), {{3, 2}}, leaves},
        {"late leaf blown towards the tile, its blob just past the edge",
         leaf(0.028 + lateReach * 0.9995, -0.5, 0.3),
         {{2, 2}, {3, 2}},
         leaves},
        {"late leaf blown towards the tile, its blob just short of the edge",
         leaf(0.028 + lateReach * 1.02, -0.5, 0.3),
         {{3, 2}},
         leaves},
        // Not a number: its shape may be anything.
        {"leaf with a NaN phase",
         [&] {
             Piece p = leaf(0.05, 1.0);
             p.s2[1] = std::numeric_limits<float>::quiet_NaN();
             return p;
         }(),
         {{2, 2}, {3, 2}},
         leaves},
        // Dwindled to nothing: listed only where its centre lies.
        {"leaf of negative size",
         [&] {
             Piece p = leaf(0.05, 1.0);
             p.s2[0] = -0.02f;
             return p;
         }(),
         {{3, 2}},
         leaves},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pool pool = ParkedPool();
        const int index = 53; // word 2, bit 5
        pool[size_t(index)] = c.piece;
        const std::vector<TileList> lists = Cull(programs(), targets, pool, c.values);
        for (int ty = 0; ty < kTilesY; ++ty)
            for (int tx = 0; tx < kTilesX; ++tx) {
                const TileList& list = lists[size_t(ty * kTilesX + tx)];
                const bool expected = std::count(c.listedIn.begin(), c.listedIn.end(), std::array<int, 2>{tx, ty}) > 0;
                EXPECT_EQ(list[size_t(index)], expected) << "tile (" << tx << ", " << ty << ")";
                for (int other = 0; other < kDebrisPieces; ++other)
                    ASSERT_TRUE(other == index || !list[size_t(other)]) << "free slot " << other;
            }
    }
    // The floor line's tiles: the bottom row lists a large live piece low over the floor,
    // whose shadow spreads over the whole row, and dead pieces with a life, size or position
    // that is not a number (their shadow may be anything), every tile of it, and no other
    // row does; a dead piece, a free slot of a new pool and a dead piece higher up are
    // listed nowhere.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    Pool pool = ParkedPool();
    pool[0] = Live(0.5, 0.12, 0.06); // its reach stays in the bottom row, its shadow spans it
    pool[1] = Live(0.5, 0.1, 0.01, 0.0, 0.0);
    pool[1].s2[0] = kNaN;
    pool[2] = Live(0.5, 0.1, 0.01, 0.0, 0.0);
    pool[2].s0[0] = std::numeric_limits<float>::infinity();
    pool[3] = Live(0.5, 0.1, 0.01, 0.0, 0.0);
    pool[3].s1[0] = kNaN;
    pool[4] = Live(0.5, 0.1, 0.01, 0.0, 0.0);
    pool[4].s0[0] = kNaN;
    pool[5] = deadLow;
    pool[6] = Piece{};
    pool[95] = Live(0.1, 0.25, 0.01, 0.0, 0.0); // 0.22 above the floor line
    const std::vector<TileList> lists = Cull(programs(), targets, pool, light);
    for (int ty = 0; ty < kTilesY; ++ty)
        for (int tx = 0; tx < kTilesX; ++tx) {
            SCOPED_TRACE("tile (" + std::to_string(tx) + ", " + std::to_string(ty) + ")");
            const TileList& list = lists[size_t(ty * kTilesX + tx)];
            for (int i : {0, 1, 2, 3, 4})
                EXPECT_EQ(list[size_t(i)], ty == 0) << "piece " << i;
            for (int i : {5, 6, 95})
                EXPECT_FALSE(list[size_t(i)]) << "piece " << i;
        }
}

TEST_F(DebrisCullTest, RenderingWithTheListsGivesThePictureOfVisitingEveryPiece)
{
    const Image fx = debristest::QuantiseToBytes(debristest::MakeImage(kFxWidth, kFxHeight, [](double u, double v) {
        const double a = u < 0.3 ? 0.0 : u > 0.6 ? 1.0 : (u - 0.3) / 0.3;
        return std::array<float, 4>{float(a * (0.5 + 0.5 * std::sin(7 * u))), float(a * v), float(a * 0.4), float(a)};
    }));
    const Image atlas =
        debristest::QuantiseToBytes(debristest::MakeImage(kAtlasWidth, kAtlasHeight, [](double u, double v) {
            return std::array<float, 4>{float(u), float(0.5 + 0.5 * std::cos(20 * v)), float(u * v),
                                        float(0.5 + 0.5 * v)};
        }));
    DebrisTargets targets;
    ASSERT_TRUE(targets.Ensure({kFxWidth, kFxHeight}));
    debristest::WriteBytes(targets.Fx(), fx);
    debristest::WriteBytes(targets.Atlas(), atlas);

    std::mt19937 rng(61);
    for (const auto& size : {std::array<int, 2>{kFxWidth, kFxHeight}, std::array<int, 2>{163, 97}}) {
        ffglhost::Framebuffer host =
            ffglhost::Framebuffer::Create(uint32_t(size[0]), uint32_t(size[1]), ffglhost::PixelFormat::RGBA32F).Take();
        const GLint viewport[4] = {0, 0, size[0], size[1]};
        auto render = [&](const DebrisFrameValues& values) {
            host.Clear(0.3f, 0.1f, 0.9f, 1.0f);
            glBindFramebuffer(GL_FRAMEBUFFER, host.Id());
            RenderDebris(values, programs().renderVariants, programs().quad, targets, viewport);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return ffglhost::ReadPixelsRGBAFloat(host.Id(), {0, 0, uint32_t(size[0]), uint32_t(size[1])});
        };
        for (int row = 0; row < kDebrisMaterialCount; ++row) {
            SCOPED_TRACE(std::string(DebrisMaterials()[size_t(row)].name) + " at " + std::to_string(size[0]) + "x" +
                         std::to_string(size[1]));
            const DebrisFrameValues values = ValuesFor(row, 0.5f + float(row) / 7);
            Pool pool = BusyPool(rng);
            for (Piece& p : pool)
                p.s2[0] *= 2; // so that every material shows on a good part of the frame
            debristest::WriteState(targets, pool);
            CullDebris(values, programs().cull, programs().quad, targets);
            const std::vector<float> culled = render(values);
            WriteSameLists(targets, true);
            const std::vector<float> everyPiece = render(values);
            WriteSameLists(targets, false);
            const std::vector<float> noPiece = render(values);

            int different = 0, drawn = 0;
            for (size_t k = 0; k < culled.size(); k += 4) {
                drawn += std::abs(everyPiece[k + 3] - noPiece[k + 3]) > 0.02f ||
                         std::abs(everyPiece[k] - noPiece[k]) > 0.02f;
                for (size_t ch = 0; ch < 4; ++ch)
                    if (culled[k + ch] != everyPiece[k + ch] && ++different <= 4)
                        ADD_FAILURE() << "pixel (" << k / 4 % size_t(size[0]) << ", " << k / 4 / size_t(size[0])
                                      << ") channel " << ch << ": " << culled[k + ch] << " with the lists, "
                                      << everyPiece[k + ch] << " visiting every piece";
            }
            EXPECT_EQ(different, 0);
            EXPECT_GT(drawn, size[0] * size[1] / 40) << "the pieces must show";
        }
    }
}

} // namespace
