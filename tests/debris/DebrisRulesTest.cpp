// The debris rules that need no GL: the material table, the row chosen by `Material`, the
// values one debris frame sends to its passes and the constants the GLSL reads from here.
#include "debris/DebrisFrameValues.h"
#include "debris/DebrisGlslConstants.h"
#include "debris/DebrisMaterial.h"
#include "debris/DebrisRenderPass.h"
#include "debris/DebrisShape.h"
#include "debris/DebrisTargets.h"
#include "DebrisReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace fx;

namespace {

// ---- Material table ------------------------------------------------------------------------

// The table as the material sheet lays it out: one line per value, one column per material
// (Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks, Sand Dust, Digital).
struct SheetLine {
    const char* value;
    float columns[10];
    float (*read)(const DebrisMaterial&);
};

#define VALUE(field) [](const DebrisMaterial& m) { return float(m.field); }
const SheetLine kSheet[] = {
    {"mG", {0.03f, 4.9f, 4.9f, 4.9f, 4.9f, -0.9f, 0, 2.2f, 4.9f, 3}, VALUE(g)},
    {"mTau", {0.3f, 2.5f, 0.09f, 1.5f, 0.9f, 0.45f, 0.35f, 0.7f, 0.22f, 0.6f}, VALUE(tau)},
    {"mInherit", {2, 1.2f, 1.4f, 1.3f, 0.9f, 0.8f, 0.7f, 1.6f, 1.1f, 1}, VALUE(inherit)},
    {"mPop", {0.13f, 0.35f, 0.2f, 0.45f, 0.15f, 0.1f, 0.08f, 0.3f, 0.15f, 0.12f}, VALUE(pop)},
    {"mSpin", {3.5f, 6, 1.5f, 0, 0, 0.8f, 0, 0, 0, 0}, VALUE(spin)},
    {"mFlutA", {0, 0, 0.28f, 0, 0, 0, 0, 0, 0, 0}, VALUE(flutA)},
    {"mFlutW", {0, 0, 5, 0, 0, 0, 0, 0, 0, 0}, VALUE(flutW)},
    {"mStretch", {0, 0, 0, 0.12f, 0.25f, 0, 0, 0.35f, 0.05f, 0}, VALUE(stretch)},
    {"mExpand", {0, 0, 0, 0, 0, 2.2f, 0, 0, 0, 0}, VALUE(expand)},
    {"mTwinkle", {0, 0, 0, 0, 0, 0, 1, 0.3f, 0, 0}, VALUE(twinkle)},
    {"mAdditive", {0, 0, 0, 0, 0, 0.5f, 1, 1, 0, 0}, VALUE(additive)},
    {"mLife", {1.8f, 2.2f, 3, 1.4f, 1.6f, 2, 1, 0.9f, 1.6f, 1.2f}, VALUE(life)},
    {"mSizeMin", {0.012f, 0.012f, 0.016f, 0.004f, 0.008f, 0.02f, 0.006f, 0.004f, 0.003f, 0.008f}, VALUE(sizeMin)},
    {"mSizeMax", {0.034f, 0.03f, 0.032f, 0.012f, 0.022f, 0.045f, 0.016f, 0.01f, 0.007f, 0.02f}, VALUE(sizeMax)},
    {"mSpawn", {1, 1, 1, 2.2f, 1, 1.2f, 1.6f, 2, 3, 1.2f}, VALUE(spawn)},
    {"mDrip", {0, 0, 0, 1, 1, 0, 0, 0, 0, 0}, VALUE(drip)},
    {"mQuant", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, VALUE(quant)},
    {"mTurb", {0, 0, 0, 0, 0, 0.25f, 0.05f, 0, 0.02f, 0}, VALUE(turb)},
    {"mShape", {0, 1, 2, 3, 3, 4, 5, 6, 7, 8}, [](const DebrisMaterial& m) { return float(int(m.shape)); }},
    {"mSizeBy", {0.3f, 1, 0.5f, -1, -0.5f, 1, 0, -0.3f, 0, 0.5f}, VALUE(sizeBy)},
    {"mRest", {0.25f, 0.45f, 0.1f, 0.05f, 0, 0, 0, 0.5f, 0.2f, 0.3f}, VALUE(rest)},
    {"mFric", {0.4f, 0.3f, 0.6f, 0.25f, 0.9f, 0.05f, 0, 0.2f, 0.5f, 0.3f}, VALUE(fric)},
    {"mCollide", {1, 1, 1, 1, 1, 1, 0, 1, 1, 1}, VALUE(collide)},
};
#undef VALUE

TEST(DebrisMaterialTest, EveryRowHoldsTheValuesOfTheMaterialSheet)
{
    const char* const labels[10] = {"Fragment", "Solid", "Leaf Paper", "Water",     "Viscous",
                                    "Gas Fire", "Light", "Sparks",     "Sand Dust", "Digital"};
    ASSERT_EQ(std::size(kSheet), 23u) << "a row carries 23 values";
    for (int row = 0; row < kDebrisMaterialCount; ++row) {
        const DebrisMaterial& material = DebrisMaterials()[size_t(row)];
        EXPECT_STREQ(material.name, labels[row]) << "row " << row;
        for (const SheetLine& line : kSheet)
            EXPECT_EQ(line.read(material), line.columns[row]) << labels[row] << " " << line.value;
    }
}

TEST(DebrisMaterialTest, TheMaterialOptionSelectsARow)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::optional<float> option;
        int autoRow;
        int row;
    };
    const Case cases[] = {
        {2.0f, 2, 0},                        // "Fragment", the first row
        {6.0f, 2, 4},                        // "Viscous"
        {11.0f, 2, 9},                       // "Digital", the last row
        {12.0f, 2, 9},                       // beyond the list: clamped
        {1.0f, 2, 2},                        // "Auto" with the effect's row
        {1.0f, 7, 7},         {1.0f, 12, 9}, // an automatic row out of range is clamped as well
        {1.0f, -3, 0},        {1.4f, 5, 5},  // rounded to the nearest option: still "Auto"
        {1.6f, 5, 0},                        // ... now "Fragment"
        {4.5f, 0, 3},                        // halves round away from zero: 5, "Water"
        {0.0f, 4, 0},                        // "None": debris does not run, any row will do
        {std::nullopt, 4, 0}, {nan, 4, 0},   {1e9f, 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << (c.option ? std::to_string(*c.option) : "missing") << " auto "
                                        << c.autoRow);
        EXPECT_EQ(DebrisMaterialRow(c.option, c.autoRow), c.row);
    }
}

TEST(DebrisMaterialTest, AutoInTheEffectIsLeafPaper)
{
    // The effect gives 2 as its automatic row.
    DebrisParams automatic;
    automatic.material = float(kMaterialOptionAuto);
    DebrisParams leaf;
    leaf.material = 4.0f; // "Leaf Paper"
    DebrisClock a, b;
    const DebrisFrameValues viaAuto = StartDebrisFrame(automatic, 2, 1.0f / 60, 64, 36, a);
    const DebrisFrameValues viaLabel = StartDebrisFrame(leaf, 2, 1.0f / 60, 64, 36, b);
    EXPECT_STREQ(viaAuto.material.name, "Leaf Paper");
    EXPECT_EQ(viaAuto.materialRow, viaLabel.materialRow);
    EXPECT_EQ(viaAuto.collide, viaLabel.collide);
}

// ---- Per-frame values --------------------------------------------------------------------

// Each shape draws with the program built for it; every value the shader would draw as a
// pixel block (anything but 0 to 7) draws with the pixel-block program.
TEST(DebrisMaterialTest, EveryShapeValueHasTheRenderProgramThatDrawsIt)
{
    const struct {
        int shape, variant;
    } cases[] = {{0, 0}, {3, 3}, {7, 7}, {8, 8}, {9, 8}, {-1, 8}, {1000, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(DebrisRenderVariant(c.shape), c.variant) << "shape " << c.shape;
    for (const DebrisMaterial& material : DebrisMaterials())
        EXPECT_EQ(DebrisRenderVariant(int(material.shape)), int(material.shape)) << material.name;
}

// ---- Constants the GLSL reads from here ------------------------------------------------

// The text every debris program starts with declares each constant the GLSL reads from the
// C++ side exactly once, with its value here, and nothing else.
TEST(DebrisGlslConstantsTest, EveryConstantOnceWithItsValue)
{
    std::map<std::string, int> expected = {{"kAtlasCellsX", kAtlasColumns},
                                           {"kAtlasCellsY", kAtlasRows},
                                           {"kScreenTileListWords", kDebrisTileListWords},
                                           {"kScreenTileListBits", kDebrisTileListBits}};
    for (const DebrisShapeName& shape : kDebrisShapeNames)
        expected.emplace(std::string("kShape") + shape.name, int(shape.shape));
    ASSERT_EQ(expected.size(), 4u + kDebrisShapeCount) << "two shapes share a name";

    const std::regex declaration("const int (k[A-Za-z]+) = (-?[0-9]+);");
    std::map<std::string, int> declared;
    std::istringstream text(DebrisGlslConstants());
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("//", 0) == 0)
            continue;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, declaration)) << "not a constant: " << line;
        EXPECT_TRUE(declared.emplace(match[1], std::stoi(match[2])).second) << "declared twice: " << line;
    }
    EXPECT_EQ(declared, expected);
}

TEST(DebrisFrameValuesTest, AspectComesFromTheFxTargetWithAFallbackForNoHeight)
{
    EXPECT_FLOAT_EQ(DebrisAspect(1920, 1080), 1920.0f / 1080.0f);
    EXPECT_FLOAT_EQ(DebrisAspect(50, 100), 0.5f);
    EXPECT_EQ(DebrisAspect(100, 0), 1.7778f);
    EXPECT_EQ(DebrisAspect(0, 0), 1.7778f);
    EXPECT_EQ(DebrisAspect(64, -2), 1.7778f);
}

TEST(DebrisFrameValuesTest, TheParticleClockAdvancesByTheStepAndWrapsAt4096Seconds)
{
    EXPECT_FLOAT_EQ(AdvanceParticleClock(0.0f, 1.0f / 60), 1.0f / 60);
    EXPECT_FLOAT_EQ(AdvanceParticleClock(10.0f, 0.05f), 10.05f);
    // 4095.99 + 1/60 passes 4096 by ~0.00667 s.
    EXPECT_NEAR(AdvanceParticleClock(4095.99f, 1.0f / 60), 0.00667, 5e-4);
    EXPECT_EQ(AdvanceParticleClock(4096.0f - 0.5f, 0.5f), 0.0f);

    // Through StartDebrisFrame: every debris frame advances it, nothing else does.
    DebrisClock clock;
    clock.particleClock = 4095.98f;
    float previous = clock.particleClock;
    for (int frame = 0; frame < 3; ++frame) {
        const DebrisFrameValues v = StartDebrisFrame({}, 2, 1.0f / 60, 64, 36, clock);
        EXPECT_EQ(v.ptime, clock.particleClock);
        EXPECT_GE(clock.particleClock, 0.0f);
        EXPECT_LT(clock.particleClock, 4096.0f);
        if (frame == 1) {
            EXPECT_LT(clock.particleClock, previous) << "wrapped";
        }
        previous = clock.particleClock;
    }
}

TEST(DebrisFrameValuesTest, TheSeedRepeatsEvery9973DebrisFrames)
{
    EXPECT_FLOAT_EQ(DebrisSeed(1), 0.61803f * 61.8f + 1.0f);
    EXPECT_FLOAT_EQ(DebrisSeed(2), (2.0f * 0.61803f - 1.0f) * 61.8f + 1.0f);
    EXPECT_EQ(DebrisSeed(9973), 1.0f);
    EXPECT_EQ(DebrisSeed(0), 1.0f);
    for (uint32_t n : {1u, 2u, 17u, 4000u, 9972u, 123456u})
        EXPECT_EQ(DebrisSeed(n), DebrisSeed(n + 9973u)) << n;
    // Within one period no two frames share a seed.
    std::vector<float> seeds;
    for (uint32_t n = 0; n < 9973; ++n)
        seeds.push_back(DebrisSeed(n));
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end());

    // The counter is unsigned: it wraps to 0, which is a multiple of the period.
    DebrisClock clock;
    clock.frameCounter = 9972;
    EXPECT_EQ(StartDebrisFrame({}, 2, 0.0f, 64, 36, clock).seed, 1.0f);
    EXPECT_EQ(clock.frameCounter, 9973u);
    EXPECT_FLOAT_EQ(StartDebrisFrame({}, 2, 0.0f, 64, 36, clock).seed, DebrisSeed(1));
    clock.frameCounter = UINT32_MAX;
    EXPECT_EQ(StartDebrisFrame({}, 2, 0.0f, 64, 36, clock).seed, 1.0f);
    EXPECT_EQ(clock.frameCounter, 0u);
}

TEST(DebrisFrameValuesTest, ParametersAndTheirFallbacks)
{
    struct Case {
        const char* what;
        DebrisParams params;
        float amount, inertia, collide, floor;
    };
    auto with = [](std::optional<float> material, std::optional<float> debris, std::optional<float> collide,
                   std::optional<float> ground, std::optional<float> inertia) {
        DebrisParams p;
        p.material = material;
        p.debris = debris;
        p.collide = collide;
        p.ground = ground;
        p.inertia = inertia;
        return p;
    };
    const Case cases[] = {
        {"all missing (Fragment)", with(2.0f, {}, {}, {}, {}), 0.0f, 1.0f, 1.0f, 1.0f},
        {"all given", with(3.0f, 0.6f, 0.5f, 0.4f, 1.7f), 0.6f, 1.7f, 0.5f, 0.4f},
        {"Light never collides", with(8.0f, 1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 1.0f, 0.0f, 1.0f},
        {"Light without Collide", with(8.0f, 1.0f, {}, {}, {}), 1.0f, 1.0f, 0.0f, 1.0f},
        {"Collide off", with(5.0f, 1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DebrisClock clock;
        const DebrisFrameValues v = StartDebrisFrame(c.params, 2, 0.02f, 64, 36, clock);
        EXPECT_EQ(v.amount, c.amount);
        EXPECT_EQ(v.inertia, c.inertia);
        EXPECT_EQ(v.collide, c.collide);
        EXPECT_EQ(v.floor, c.floor);
        EXPECT_EQ(v.dt, 0.02f);
        EXPECT_FLOAT_EQ(v.aspect, 64.0f / 36.0f);
    }
}

} // namespace

// Late in the period the seed must still vary the spawn hash of a slot: a seed that grew
// to thousands left the hash a handful of values, so some slots never spawned.
TEST(DebrisFrameValuesTest, TheSpawnHashStaysSpreadThroughTheWholePeriod)
{
    for (const auto& [first, last] : {std::pair<uint32_t, uint32_t>{1, 2000}, {7437, 9972}}) {
        SCOPED_TRACE(first);
        std::vector<int> buckets(20, 0);
        for (uint32_t n = first; n <= last; ++n)
            ++buckets[size_t(std::min(19.0f, debrisref::H21(5.0f, DebrisSeed(n)) * 20.0f))];
        const int frames = int(last - first + 1);
        for (int count : buckets)
            EXPECT_GT(count, frames / 100) << "a twentieth of the hash range is (nearly) never hit";
    }
}
