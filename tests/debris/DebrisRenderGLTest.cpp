// The atlas capture and the rendering pass on a real context, where the answer is exact:
// an empty pool shows the effect unchanged, a newborn piece's tile is the square of the
// effect around its spawn point, pieces in front cover an opaque effect by exactly their
// coverage while pieces behind it stay hidden, glow keeps its brightest channel as alpha,
// pixel blocks flicker by the hash, and no state can make the output invalid. Also the
// debris targets (tile lists included), the whole frame sequence's hand-back of GL state,
// and the programs under glslangValidator.
#include "DebrisRig.h"

#include "ContractCheck.h"
#include "debris/DebrisShaders.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using namespace fx;

namespace {

using debristest::DebrisGlTest;
using debristest::Image;
using debristest::Piece;
using debristest::Pool;

constexpr int kWidth = 48, kHeight = 27; // small: every output pixel loops over 96 pieces
constexpr float kAspect = float(kWidth) / float(kHeight);

// A premultiplied picture with varied colour and alpha, including fully transparent and
// fully opaque areas.
Image VariedEffect(int width, int height)
{
    return debristest::QuantiseToBytes(debristest::MakeImage(width, height, [](double u, double v) {
        const double a = u < 0.2 ? 0.0 : u > 0.7 ? 1.0 : (u - 0.2) / 0.5;
        const double r = 0.5 + 0.5 * std::sin(9 * u + 2 * v), g = 0.5 + 0.5 * std::sin(5 * v - 3 * u),
                     b = 0.5 + 0.5 * std::cos(7 * u * v);
        return std::array<float, 4>{float(r * a), float(g * a), float(b * a), float(a)};
    }));
}

Image Uniform(int width, int height, std::array<float, 4> value)
{
    return debristest::MakeImage(width, height, [&](double, double) { return value; });
}

DebrisFrameValues ValuesFor(int row, float ptime = 1.0f)
{
    DebrisFrameValues v;
    v.aspect = kAspect;
    v.dt = 1.0f / 60;
    v.ptime = ptime;
    v.materialRow = row;
    v.material = DebrisMaterialAt(row);
    return v;
}

Piece Live(float x, float y, float size, float z, float life = 1.0f)
{
    Piece p;
    p.s0 = {x, y, 0.0f, 0.0f};
    p.s1 = {life, 1.0f, 0.0f, 0.0f};
    p.s2 = {size, 10.0f, 0.0f, 1.0f};
    p.s3 = {z, 0.0f, 0.0f, 0.0f};
    return p;
}

// Debris targets at the output size, and a host framebuffer to draw into.
class RenderRig {
public:
    explicit RenderRig(int fxWidth = kWidth, int fxHeight = kHeight, int outWidth = kWidth, int outHeight = kHeight)
        : host(ffglhost::Framebuffer::Create(uint32_t(outWidth), uint32_t(outHeight), ffglhost::PixelFormat::RGBA32F)
                   .Take())
    {
        ready = targets.Ensure({fxWidth, fxHeight});
        host.Clear(0.3f, 0.1f, 0.9f, 1.0f);
    }
    bool Ready() const { return ready; }

    // Renders `pool` over `fx` with `atlas` as the current atlas; returns the host framebuffer.
    Image Render(const debristest::Programs& programs, const DebrisFrameValues& values, const Image& fx,
                 const Pool& pool, const Image* atlas = nullptr)
    {
        debristest::WriteBytes(targets.Fx(), fx);
        debristest::WriteState(targets, pool);
        if (atlas)
            debristest::WriteBytes(targets.Atlas(), *atlas);
        const GLint viewport[4] = {0, 0, GLint(host.Width()), GLint(host.Height())};
        glBindFramebuffer(GL_FRAMEBUFFER, host.Id());
        CullDebris(values, programs.cull, programs.quad, targets);
        RenderDebris(values, programs.renderVariants, programs.quad, targets, viewport);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        Image out(int(host.Width()), int(host.Height()));
        out.rgba = ffglhost::ReadPixelsRGBAFloat(host.Id(), {0, 0, host.Width(), host.Height()});
        return out;
    }

    DebrisTargets targets;
    ffglhost::Framebuffer host;

private:
    bool ready = false;
};

// Pixel (x, y) of the output in P space (uv.x x aspect, uv.y).
double PX(int x)
{
    return (x + 0.5) / kWidth * kAspect;
}
double PY(int y)
{
    return (y + 0.5) / kHeight;
}

// Screen centre of a piece at depth z, as the camera projects it.
std::array<double, 2> ScreenCentre(const Piece& p)
{
    const double persp = 2.0 / std::max(2.0 + p.s3[0], 0.35);
    return {0.5 * kAspect + (p.s0[0] * kAspect - 0.5 * kAspect) * persp, 0.5 + (p.s0[1] - 0.5) * persp};
}

// ---- Empty pool ------------------------------------------------------------------------

class DebrisRenderTest : public DebrisGlTest {};

TEST_F(DebrisRenderTest, WithoutLivePiecesTheEffectShowsUnchangedFloorLineIncluded)
{
    // Dead pieces everywhere, many on the floor line where live ones would cast shadows,
    // with sizes and speeds that would reach every pixel.
    Pool pool{};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < kDebrisPieces; ++i) {
        Piece& p = pool[size_t(i)];
        p = Live(unit(rng), i % 2 ? 0.03f + 0.05f * unit(rng) : unit(rng), 0.2f * unit(rng), 2 * unit(rng) - 1,
                 i % 3 ? 0.0f : -unit(rng));
        p.s0[2] = 4 * unit(rng) - 2;
        p.s2[2] = 1.0f; // even a spawned flag does not make a dead piece drawn
    }
    struct Case {
        const char* what;
        int fxWidth, fxHeight;
        double tolerance;
    };
    // Same size: texel centres, exact. Upscaled: the driver may filter RGBA8 with 8-bit
    // weights, and the validity guard may then pull a channel down to alpha: 1.5 byte steps.
    for (const Case c : {Case{"same size", kWidth, kHeight, 2e-6}, Case{"upscaled", 20, 11, 1.5 / 255}}) {
        const Image fx = VariedEffect(c.fxWidth, c.fxHeight);
        RenderRig rig(c.fxWidth, c.fxHeight);
        ASSERT_TRUE(rig.Ready());
        for (int row = 0; row < kDebrisMaterialCount; ++row) {
            SCOPED_TRACE(std::string(c.what) + ", " + DebrisMaterials()[size_t(row)].name);
            const Image out = rig.Render(programs(), ValuesFor(row), fx, pool);
            int failures = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const auto expected = fx.Sample((x + 0.5) / kWidth, (y + 0.5) / kHeight);
                    for (int ch = 0; ch < 4; ++ch)
                        if (!(std::abs(out.at(x, y)[ch] - expected[size_t(ch)]) <= c.tolerance) && ++failures <= 4)
                            ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << ch << ": "
                                          << out.at(x, y)[ch] << " instead of " << expected[size_t(ch)];
                }
            EXPECT_EQ(failures, 0);
        }
    }
}

// ---- Atlas -------------------------------------------------------------------------------

TEST_F(DebrisRenderTest, ANewbornPieceCarriesTheEffectAroundItsSpawnPointAndKeepsIt)
{
    // Fields where every candidate qualifies, so most free slots spawn.
    const Image mask = Uniform(40, 24, {0, 0, 0.5f, 0.5f});
    const Image phys = Uniform(40, 24, {0.4f, 0.3f, 0, 0});
    const ffglhost::Texture2D maskTexture = debristest::UploadFloat(mask);
    const ffglhost::Texture2D physTexture = debristest::UploadFloat(phys);
    DebrisFieldInputs fields;
    fields.maskField = maskTexture.Id();
    fields.physicsField = physTexture.Id();

    RenderRig rig(64, 36);
    ASSERT_TRUE(rig.Ready());
    // Detailed, fully opaque, so the square's content shows where it was taken.
    const Image fx = debristest::QuantiseToBytes(debristest::MakeImage(64, 36, [](double u, double v) {
        return std::array<float, 4>{float(0.5 + 0.5 * std::sin(40 * u)), float(0.5 + 0.5 * std::cos(30 * v)),
                                    float(u * v), 1.0f};
    }));
    debristest::WriteBytes(rig.targets.Fx(), fx);
    // The atlas copy the frame starts from: a marker per tile.
    const Image marker =
        debristest::QuantiseToBytes(debristest::MakeImage(kAtlasWidth, kAtlasHeight, [](double u, double v) {
            return std::array<float, 4>{float(u), float(v), 0.25f, 0.5f};
        }));
    debristest::WriteBytes(rig.targets.Atlas(), marker);

    DebrisParams params;
    params.material = 10.0f; // Sand Dust: the spawn gate is open for 95 % of slots
    params.debris = 1.0f;
    DebrisClock clock;
    const DebrisFrameValues values = StartDebrisFrame(params, 2, 1.0f / 60, 64, 36, clock);
    RunDebrisSimulation(values, fields, programs().simulation, programs().quad, rig.targets);
    RunAtlasCapture(values, programs().atlasCapture, programs().quad, rig.targets);
    rig.targets.Flip();
    const Pool born = debristest::ReadState(rig.targets);
    const Image atlas = debristest::ReadTarget(rig.targets.Atlas());

    int newborn = 0;
    for (int i = 0; i < kDebrisPieces; ++i) {
        const Piece& p = born[size_t(i)];
        const int tx = i % kAtlasColumns, ty = i / kAtlasColumns;
        int failures = 0;
        double worst = 0;
        for (int y = 0; y < kAtlasTile; ++y)
            for (int x = 0; x < kAtlasTile; ++x) {
                const int ax = tx * kAtlasTile + x, ay = ty * kAtlasTile + y;
                std::array<double, 4> expected{};
                if (p.s2[2] == 1.0f) {
                    // -1..1 across the tile, a square of side 2 x size frame heights.
                    const double lx = (x + 0.5) / kAtlasTile * 2 - 1, ly = (y + 0.5) / kAtlasTile * 2 - 1;
                    expected = fx.Sample(p.s0[0] + lx * p.s2[0] / values.aspect, p.s0[1] + ly * p.s2[0]);
                } else {
                    for (int ch = 0; ch < 4; ++ch)
                        expected[size_t(ch)] = marker.at(ax, ay)[ch];
                }
                for (int ch = 0; ch < 4; ++ch) {
                    const double error = std::abs(atlas.at(ax, ay)[ch] - expected[size_t(ch)]);
                    worst = std::max(worst, error);
                    // One byte step for the RGBA8 atlas plus the filter; carried tiles byte for byte.
                    failures += error > (p.s2[2] == 1.0f ? 1.2 / 255 : 0.25 / 255) ? 1 : 0;
                }
            }
        newborn += p.s2[2] == 1.0f ? 1 : 0;
        EXPECT_EQ(failures, 0) << "tile of piece " << i << (p.s2[2] == 1.0f ? " (newborn)" : " (carried)")
                               << ", worst difference " << worst;
    }
    ASSERT_GT(newborn, 60);
    ASSERT_LT(newborn, kDebrisPieces) << "the fixture needs carried tiles too";

    // Next frame: the effect changes and nothing is born; every tile keeps its look.
    debristest::WriteBytes(rig.targets.Fx(), Uniform(64, 36, {1, 0, 0, 1}));
    params.debris = 0.0f;
    const DebrisFrameValues later = StartDebrisFrame(params, 2, 1.0f / 60, 64, 36, clock);
    RunDebrisSimulation(later, fields, programs().simulation, programs().quad, rig.targets);
    RunAtlasCapture(later, programs().atlasCapture, programs().quad, rig.targets);
    rig.targets.Flip();
    EXPECT_EQ(debristest::ReadTarget(rig.targets.Atlas()).rgba, atlas.rgba);
}

// ---- Depth order -------------------------------------------------------------------------

// A custom block material with nothing but its shape: no snapping, stretch or flutter.
DebrisFrameValues BlockValues(float ptime)
{
    DebrisFrameValues v = ValuesFor(9, ptime); // Digital: pixel blocks
    v.material.quant = 0.0f;
    return v;
}

// A piece index and a clock whose pixel-block flicker leaves the piece visible.
float VisibleClock(int index)
{
    for (int step = 0; step < 100; ++step)
        if (debrisref::H21(float(index), float(step)) > 0.25f)
            return (step + 0.5f) / 15.0f;
    return -1.0f;
}

TEST_F(DebrisRenderTest, PiecesInFrontCoverAnOpaqueEffectAndPiecesBehindStayHidden)
{
    // The effect is opaque on the left half and transparent on the right.
    const Image fx = debristest::QuantiseToBytes(debristest::MakeImage(kWidth, kHeight, [](double u, double v) {
        return u < 0.5 ? std::array<float, 4>{float(0.3 + 0.5 * v), 0.6f, float(0.2 + 0.6 * u), 1.0f}
                       : std::array<float, 4>{0, 0, 0, 0};
    }));
    const Image blackAtlas = Uniform(kAtlasWidth, kAtlasHeight, {0, 0, 0, 1});
    const int index = 40;
    const float ptime = VisibleClock(index);
    ASSERT_GT(ptime, 0.0f);

    RenderRig rig;
    ASSERT_TRUE(rig.Ready());
    struct Case {
        float z;
        bool inFront;
    };
    for (const Case c :
         {Case{-0.5f, true}, Case{-0.06f, true}, Case{-0.04f, false}, Case{0.0f, false}, Case{0.5f, false}}) {
        SCOPED_TRACE("z " + std::to_string(c.z));
        // A black block across the edge of the effect, at rest and in full life: its coverage
        // is 1 inside the block times the depth-of-field loss 1 - 0.35 x clamp(0.35 |z|).
        Pool pool{};
        pool[size_t(index)] = Live(0.5f, 0.5f, 0.18f, c.z);
        const double coverage = 1.0 - 0.35 * std::min(0.35 * std::abs(c.z), 0.6);
        const Image out = rig.Render(programs(), BlockValues(ptime), fx, pool, &blackAtlas);

        const auto centre = ScreenCentre(pool[size_t(index)]);
        const double half = 0.18 * 2.0 / (2.0 + c.z) * 0.7; // pixel blocks fill |lq| <= 0.7
        int inside = 0, opaque = 0, clear = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double dx = std::abs(PX(x) - centre[0]), dy = std::abs(PY(y) - centre[1]);
                const bool within = std::max(dx, dy) < half * 0.9;
                const bool outside = std::max(dx, dy) > half * 1.1;
                const float* f = fx.at(x, y);
                const float* o = out.at(x, y);
                SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
                if (outside) {
                    for (int ch = 0; ch < 4; ++ch)
                        ASSERT_NEAR(o[ch], f[ch], 2e-6);
                    continue;
                }
                if (!within)
                    continue;
                ++inside;
                if (f[3] == 1.0f) {
                    ++opaque;
                    const double keep = c.inFront ? 1.0 - coverage : 1.0;
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_NEAR(o[ch], f[ch] * keep, 1e-5);
                    ASSERT_NEAR(o[3], 1.0, 1e-6);
                } else {
                    ++clear;
                    // Over transparency the block shows in either case, black at its coverage.
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_NEAR(o[ch], 0.0, 1e-5);
                    ASSERT_NEAR(o[3], coverage, 1e-5);
                }
            }
        EXPECT_GT(opaque, 4);
        EXPECT_GT(clear, 4);
        EXPECT_EQ(inside, opaque + clear);
    }
}

TEST_F(DebrisRenderTest, HigherPiecesLieOverLowerOnes)
{
    // Two blocks at the same place and depth; one tile white, the other black. Whichever
    // tile piece 7 has shows, since it lies over piece 3.
    auto atlasWithWhiteTile = [](int piece) {
        Image atlas = Uniform(kAtlasWidth, kAtlasHeight, {0, 0, 0, 1});
        const int tx = piece % kAtlasColumns, ty = piece / kAtlasColumns;
        for (int y = 0; y < kAtlasTile; ++y)
            for (int x = 0; x < kAtlasTile; ++x) {
                float* texel = atlas.at(tx * kAtlasTile + x, ty * kAtlasTile + y);
                std::fill(texel, texel + 4, 1.0f);
            }
        return atlas;
    };
    float ptime = -1;
    for (int step = 0; step < 200 && ptime < 0; ++step)
        if (debrisref::H21(7.0f, float(step)) > 0.25f && debrisref::H21(3.0f, float(step)) > 0.25f)
            ptime = (step + 0.5f) / 15.0f;
    ASSERT_GT(ptime, 0.0f) << "a clock at which neither block flickers out";
    const Image fx = Uniform(kWidth, kHeight, {0, 0, 0, 0});
    RenderRig rig;
    ASSERT_TRUE(rig.Ready());
    Pool pool{};
    pool[3] = Live(0.5f, 0.5f, 0.08f, -0.1f);
    pool[7] = Live(0.5f, 0.5f, 0.08f, -0.1f);
    const Image whiteTile7 = atlasWithWhiteTile(7), whiteTile3 = atlasWithWhiteTile(3);
    const Image whiteOnTop = rig.Render(programs(), BlockValues(ptime), fx, pool, &whiteTile7);
    EXPECT_GT(whiteOnTop.at(kWidth / 2, kHeight / 2)[0], 0.5f);
    const Image blackOnTop = rig.Render(programs(), BlockValues(ptime), fx, pool, &whiteTile3);
    EXPECT_LT(blackOnTop.at(kWidth / 2, kHeight / 2)[0], 0.05f);
}

// ---- Glow --------------------------------------------------------------------------------

TEST_F(DebrisRenderTest, GlowShowsOverTransparencyWithItsBrightestChannelAsAlpha)
{
    const Image fx = Uniform(kWidth, kHeight, {0, 0, 0, 0});
    const Image atlas =
        debristest::QuantiseToBytes(debristest::MakeImage(kAtlasWidth, kAtlasHeight, [](double u, double v) {
            return std::array<float, 4>{float(0.9 * u), float(0.8 * v), 0.3f, 1.0f};
        }));
    RenderRig rig;
    ASSERT_TRUE(rig.Ready());
    for (int row : {6, 7}) { // Light and Sparks glow only
        SCOPED_TRACE(DebrisMaterials()[size_t(row)].name);
        // One piece in front on the left, one behind on the right, apart.
        Pool pool{};
        pool[20] = Live(0.25f, 0.5f, 0.15f, -0.3f, 0.8f);
        pool[50] = Live(0.75f, 0.55f, 0.15f, 0.2f, 0.8f);
        pool[50].s0[2] = 0.3f; // sparks streak along their travel
        pool[20].s0[3] = -0.4f;
        const Image out = rig.Render(programs(), ValuesFor(row, 0.37f), fx, pool, &atlas);
        float brightest = 0.0f;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const float* o = out.at(x, y);
                const float top = std::max({o[0], o[1], o[2]});
                ASSERT_NEAR(o[3], top, 1e-6) << "pixel " << x << ", " << y;
                brightest = std::max(brightest, o[3]);
            }
        EXPECT_GT(brightest, 0.25f) << "the glow must be visible";
        // Both pieces glow: something left and something right.
        float left = 0, right = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                (x < kWidth / 2 ? left : right) = std::max(x < kWidth / 2 ? left : right, out.at(x, y)[3]);
        EXPECT_GT(left, 0.2f);
        EXPECT_GT(right, 0.2f);

        if (row != 6)
            continue;
        // Light glows in its tile's colour lifted towards white, 1.6 x mix(colour, white,
        // 0.35); below saturation the glow keeps that hue, so alpha is not simply one
        // channel cut down to fit.
        int checked = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const float* o = out.at(x, y);
                if (o[3] < 0.05f || o[3] > 0.95f)
                    continue;
                const int piece = x < kWidth / 2 ? 20 : 50;
                const auto tile = atlas.Sample((piece % kAtlasColumns + 0.5) / kAtlasColumns,
                                               (piece / kAtlasColumns + 0.5) / kAtlasRows);
                const double red = 0.65 * tile[0] / tile[3] + 0.35, green = 0.65 * tile[1] / tile[3] + 0.35;
                ASSERT_NEAR(o[1] / o[0], green / red, 0.02) << "pixel " << x << ", " << y;
                ++checked;
            }
        EXPECT_GT(checked, 10);
    }
}

// ---- Pixel flicker -------------------------------------------------------------------------

TEST_F(DebrisRenderTest, PixelBlocksVanishForWholeFifteenthsOfASecondByTheHash)
{
    const Image fx = Uniform(kWidth, kHeight, {0, 0, 0, 0});
    const Image atlas = Uniform(kAtlasWidth, kAtlasHeight, {1, 1, 1, 1});
    RenderRig rig;
    ASSERT_TRUE(rig.Ready());
    const int index = 33;
    Pool pool{};
    pool[size_t(index)] = Live(0.5f, 0.5f, 0.08f, 0.0f);
    int hidden = 0, shown = 0;
    for (int step = 100; step < 130; ++step) {
        const bool visible = debrisref::H21(float(index), float(step)) >= 0.18f;
        // Early and late in the same step: the same answer.
        for (float within : {0.1f, 0.9f}) {
            const Image out = rig.Render(programs(), ValuesFor(9, (step + within) / 15.0f), fx, pool, &atlas);
            EXPECT_EQ(out.at(kWidth / 2, kHeight / 2)[3] > 0.5f, visible) << "step " << step << " + " << within;
        }
        (visible ? shown : hidden) += 1;
    }
    EXPECT_GT(hidden, 0);
    EXPECT_GT(shown, 0);
}

// ---- Valid output whatever the state --------------------------------------------------------

TEST_F(DebrisRenderTest, RandomStatesNeverGiveAlphaAboveOneOrColourAboveAlpha)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto range = [&](float lo, float hi) { return lo + (hi - lo) * unit(rng); };
    // Effect and atlas bytes at random, premultiplied or not.
    Image fx(kWidth, kHeight), atlas(kAtlasWidth, kAtlasHeight);
    for (float& v : fx.rgba)
        v = unit(rng);
    for (float& v : atlas.rgba)
        v = unit(rng);
    fx = debristest::QuantiseToBytes(fx);
    atlas = debristest::QuantiseToBytes(atlas);

    RenderRig rig;
    ASSERT_TRUE(rig.Ready());
    for (int row = 0; row < kDebrisMaterialCount; ++row) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(DebrisMaterials()[size_t(row)].name) + " round " + std::to_string(round));
            Pool pool{};
            for (Piece& p : pool) {
                p.s0 = {range(-0.3f, 1.3f), range(-0.3f, 1.4f), range(-6, 6), range(-6, 6)};
                p.s1 = {range(-0.2f, 1.2f), range(-1, 6), range(-40, 40), range(-30, 30)};
                p.s2 = {round ? range(-0.05f, 0.3f) : range(0, 0.06f), range(0, 97), float(unit(rng) < 0.5f),
                        range(0, 1.5f)};
                p.s3 = {range(-1.5f, 3.5f), range(-3, 3), range(-20, 20), range(-20, 20)};
            }
            DebrisFrameValues values = ValuesFor(row, range(0, 4096));
            values.dt = range(1.0f / 240, 1.0f / 15);
            const Image out = rig.Render(programs(), values, fx, pool, &atlas);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const float* o = out.at(x, y);
                    ASSERT_TRUE(std::isfinite(o[0]) && std::isfinite(o[1]) && std::isfinite(o[2]) &&
                                std::isfinite(o[3]))
                        << "pixel " << x << ", " << y;
                    ASSERT_GE(o[3], 0.0f);
                    ASSERT_LE(o[3], 1.0f);
                    for (int ch = 0; ch < 3; ++ch) {
                        ASSERT_GE(o[ch], 0.0f) << "pixel " << x << ", " << y;
                        ASSERT_LE(o[ch], o[3]) << "pixel " << x << ", " << y;
                    }
                }
        }
    }
}

// ---- The whole sequence against the host's framebuffer and state ----------------------------

TEST_F(DebrisRenderTest, ADebrisFrameDrawsIntoTheHostViewportAndHandsBackTheGlState)
{
    const Image mask = Uniform(40, 24, {0, 0, 0.5f, 0.5f});
    const Image phys = Uniform(40, 24, {0.4f, 0.3f, 0, 0});
    const ffglhost::Texture2D maskTexture = debristest::UploadFloat(mask);
    const ffglhost::Texture2D physTexture = debristest::UploadFloat(phys);
    DebrisFieldInputs fields;
    fields.maskField = maskTexture.Id();
    fields.physicsField = physTexture.Id();
    fields.motionField = maskTexture.Id();

    DebrisTargets targets;
    ASSERT_TRUE(targets.Ensure({32, 18}));
    const Image fx = VariedEffect(32, 18);
    debristest::WriteBytes(targets.Fx(), fx);

    // The host draws into part of a larger framebuffer.
    ffglhost::Framebuffer host = ffglhost::Framebuffer::Create(44, 30, ffglhost::PixelFormat::RGBA32F).Take();
    host.Clear(0.25f, 0.5f, 0.75f, 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, host.Id());
    const GLint hostViewport[4] = {6, 4, 32, 18};
    glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    const ffglhost::ContractState before = ffglhost::ContractState::Capture();

    DebrisParams params;
    params.material = 2.0f;
    params.debris = 0.0f; // nothing spawns: the picture must be the effect exactly
    DebrisClock clock;
    const DebrisFrameValues values = StartDebrisFrame(params, 2, 1.0f / 60, 32, 18, clock);
    const int index = targets.CurrentIndex();
    RunDebrisFrame(values, fields, programs().View(), programs().quad, targets, hostViewport);
    EXPECT_TRUE(testsupport::ContractKept(before, "RunDebrisFrame"));
    EXPECT_NE(targets.CurrentIndex(), index) << "the frame flips the state copies";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 1, 1);

    const std::vector<float> out = ffglhost::ReadPixelsRGBAFloat(host.Id(), {0, 0, 44, 30});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 44; ++x) {
            const float* o = &out[(size_t(y) * 44 + size_t(x)) * 4];
            const bool inViewport = x >= 6 && x < 38 && y >= 4 && y < 22;
            const std::array<float, 4> expected =
                inViewport ? std::array<float, 4>{fx.at(x - 6, y - 4)[0], fx.at(x - 6, y - 4)[1],
                                                  fx.at(x - 6, y - 4)[2], fx.at(x - 6, y - 4)[3]}
                           : std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f};
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_NEAR(o[ch], expected[size_t(ch)], 2e-6) << "pixel " << x << ", " << y;
        }
}

// ---- Targets ---------------------------------------------------------------------------------

TEST_F(DebrisRenderTest, TargetsAreMadeClearedResizedAndReleasedAsThePoolNeeds)
{
    DebrisTargets targets;
    EXPECT_FALSE(targets.Ensure({0, 10}));
    EXPECT_FALSE(targets.Ensure({10, -1}));
    EXPECT_FALSE(targets.Fx().IsReady());

    ASSERT_TRUE(targets.Ensure({30, 20}));
    EXPECT_EQ(targets.Fx().GetWidth(), 30);
    EXPECT_EQ(targets.Fx().GetHeight(), 20);
    // One tile list per 16 x 16 texels, the last row and column cut short.
    EXPECT_EQ(targets.Tiles().GetWidth(), 2);
    EXPECT_EQ(targets.Tiles().GetHeight(), 2);
    for (int copy = 0; copy < 2; ++copy) {
        for (int k = 0; k < kDebrisStateTextures; ++k) {
            EXPECT_EQ(targets.State(k).GetWidth(), kDebrisPieces);
            EXPECT_EQ(targets.State(k).GetHeight(), 1);
            const Image state = debristest::ReadTarget(targets.State(k));
            EXPECT_TRUE(std::all_of(state.rgba.begin(), state.rgba.end(), [](float v) { return v == 0.0f; }))
                << "every slot starts free";
        }
        EXPECT_EQ(targets.Atlas().GetWidth(), kAtlasWidth);
        EXPECT_EQ(targets.Atlas().GetHeight(), kAtlasHeight);
        const Image atlas = debristest::ReadTarget(targets.Atlas());
        EXPECT_TRUE(std::all_of(atlas.rgba.begin(), atlas.rgba.end(), [](float v) { return v == 0.0f; }));
        targets.Flip();
    }

    // A new output size re-creates only the fx target: the pool keeps flying.
    Pool pool{};
    pool[4] = Live(0.3f, 0.6f, 0.02f, 0.1f, 0.7f);
    debristest::WriteState(targets, pool);
    const GLuint stateTexture = targets.State(0).GetTextureID();
    ASSERT_TRUE(targets.Ensure({24, 40}));
    EXPECT_EQ(targets.Fx().GetWidth(), 24);
    EXPECT_EQ(targets.Fx().GetHeight(), 40);
    EXPECT_EQ(targets.Tiles().GetWidth(), 2);
    EXPECT_EQ(targets.Tiles().GetHeight(), 3);
    EXPECT_EQ(targets.State(0).GetTextureID(), stateTexture);
    EXPECT_EQ(debristest::ReadState(targets)[4].s0, pool[4].s0);
    ASSERT_TRUE(targets.Ensure({24, 40})); // the same size again changes nothing
    EXPECT_EQ(debristest::ReadState(targets)[4].s1, pool[4].s1);

    // Released for Clean: the next Ensure starts from an empty pool.
    targets.Release();
    EXPECT_FALSE(targets.Fx().IsReady());
    EXPECT_FALSE(targets.Tiles().IsReady());
    EXPECT_FALSE(targets.PoolExists());
    ASSERT_TRUE(targets.Ensure({24, 40}));
    EXPECT_EQ(debristest::ReadState(targets)[4].s1[0], 0.0f);
}

} // namespace
