// The look of every debris shape: one piece written straight into the state, drawn by the
// rendering pass over a known effect and atlas, and every output pixel compared with the
// CPU model in DebrisLookReference. The material row supplies the shape and its uniforms,
// as in a real frame. The pieces are drawn far larger than any material makes them, so
// that outline, shading, highlights and fades span many pixels; each case places its piece
// where one rule shows best: tumbling and tilted, seen from behind, lying on the floor,
// far back in the haze, in front of the body, fading out at the end of its life.
//
// The effect is translucent everywhere, so that pieces behind it still show. The driver
// filters byte textures to a byte; the comparison allows each filtered read to be off by
// one step, weighed by how much the pixel depends on that read.
#include "DebrisLookReference.h"
#include "DebrisRig.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

using namespace fx;

namespace {

using debristest::Image;
using debristest::Piece;
using debristest::Pool;

constexpr int kWidth = 96, kHeight = 54;
constexpr float kAspect = float(kWidth) / float(kHeight);
constexpr double kPi = 3.14159265358979;

// Float against double arithmetic, per channel.
constexpr double kFloat = 5e-4;
// The driver filters byte textures to a byte: a filtered read of the effect or the atlas
// may be off by up to one step.
constexpr double kByte = 1.0 / 255;
// The model is also evaluated this far (uv) either side of each pixel centre, and the
// pixel may lie anywhere in the range: where a rule has a hard edge (a leaf's tip, a pixel
// block's border, a piece's reach) float rounding may put the GPU on either side.
constexpr double kJitter = 2e-5;

// The environment light reads the effect a twentieth of the frame height away on either
// side; the effect's colour and coverage run in waves four such steps long, so that how
// far it reaches shows.
Image Effect()
{
    constexpr double waveU = 4 * 0.05 / kAspect, waveV = 4 * 0.05;
    return debristest::QuantiseToBytes(debristest::MakeImage(kWidth, kHeight, [](double u, double v) {
        const double su = 2 * kPi * u / waveU, sv = 2 * kPi * v / waveV;
        const double a = 0.32 + 0.12 * std::cos(su + 0.5) * std::cos(sv);
        const double r = 0.5 + 0.4 * std::sin(su), g = 0.5 + 0.4 * std::sin(sv + 1.0),
                     b = 0.5 + 0.3 * std::sin(su + sv);
        return std::array<float, 4>{float(r * a), float(g * a), float(b * a), float(a)};
    }));
}

// Smooth over the whole atlas, about a third of the colour range from one tile to the next.
Image Atlas()
{
    return debristest::QuantiseToBytes(debristest::MakeImage(kAtlasWidth, kAtlasHeight, [](double u, double v) {
        const double a = 0.8 + 0.2 * std::sin(2 * kPi * (0.9 * u + 0.6 * v));
        const double r = 0.5 + 0.45 * std::sin(2 * kPi * (1.3 * u + 0.4 * v)),
                     g = 0.5 + 0.45 * std::sin(2 * kPi * (0.7 * v - 0.9 * u) + 1.0),
                     b = 0.5 + 0.45 * std::cos(2 * kPi * (1.1 * u + 1.7 * v));
        return std::array<float, 4>{float(r * a), float(g * a), float(b * a), float(a)};
    }));
}

struct Placement {
    float x, y;   // uv
    float vx, vy; // uv per second
    float life;
    float angle; // radians
    float tilt;  // radians; beyond pi / 2 the piece shows its back
    float z;     // depth: negative in front of the body, positive far back
    float size;  // half-extent, frame heights
    float phase;
};

Piece Make(const Placement& p)
{
    Piece piece;
    piece.s0 = {p.x, p.y, p.vx, p.vy};
    piece.s1 = {p.life, 2.0f, p.angle, 1.5f};
    piece.s2 = {p.size, p.phase, 0.0f, 1.0f};
    piece.s3 = {p.z, 0.3f, p.tilt, 0.8f};
    return piece;
}

struct LookCase {
    const char* name;
    int row;   // material row: its shape and its uniforms
    int index; // the piece's slot, which picks its tile
    Placement placement;
    float ptime = 1.37f;
};

// Placement: x, y, vx, vy, life, angle, tilt, z, size, phase. Phases are chosen so that the
// per-piece variety is well away from 1 and, for polygons, to give each number of sides.
const LookCase kCases[] = {
    {"FragmentTumbling", 0, 5, {0.45f, 0.55f, 0.15f, -0.1f, 0.85f, 0.6f, 0.7f, 0.0f, 0.16f, 23.4f}},
    {"FragmentBackInFrontDying", 0, 60, {0.55f, 0.5f, 0.0f, 0.0f, 0.22f, -0.3f, 2.6f, -0.4f, 0.14f, 51.2f}},
    {"FragmentEdgeOn", 0, 33, {0.5f, 0.5f, 0.0f, 0.05f, 0.9f, 0.9f, 1.45f, 0.0f, 0.22f, 9.1f}},
    {"FragmentOnTheFloorFarBack", 0, 88, {0.4f, 0.06f, 0.05f, 0.0f, 0.6f, 1.2f, 0.2f, 0.9f, 0.12f, 31.9f}},
    {"TrianglePolished", 1, 14, {0.5f, 0.5f, -0.2f, 0.3f, 0.9f, 0.3f, 0.6f, 0.2f, 0.24f, 14.2f}},
    {"SquareNearTheFloorDying", 1, 41, {0.6f, 0.12f, 0.0f, -0.05f, 0.3f, -0.8f, 0.4f, 0.0f, 0.13f, 9.1f}},
    {"PentagonInFront", 1, 77, {0.45f, 0.6f, 0.1f, 0.1f, 0.75f, 2.0f, 0.5f, -0.3f, 0.12f, 31.9f}},
    {"LeafFluttering", 2, 23, {0.5f, 0.6f, 0.05f, -0.3f, 0.7f, 0.5f, 0.4f, 0.0f, 0.16f, 62.5f}},
    // Flutter adds 0.8 to the tilt at this age and phase: seen almost edge-on.
    {"LeafEdgeOn", 2, 45, {0.5f, 0.5f, 0.0f, -0.1f, 0.8f, 0.3f, 0.75f, 0.0f, 0.22f, 18.8f}},
    {"LeafBackNearTheFloorDying", 2, 70, {0.45f, 0.1f, 0.0f, -0.02f, 0.3f, -0.4f, 2.8f, 0.3f, 0.15f, 44.4f}},
    {"WaterDropFalling", 3, 31, {0.5f, 0.5f, 0.4f, -0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 0.14f, 5.6f}},
    {"ViscousDropInFrontDying", 4, 52, {0.55f, 0.45f, 0.05f, -0.1f, 0.2f, 0.0f, 0.0f, -0.5f, 0.12f, 20.5f}},
    {"GasPuffHalfway", 5, 9, {0.5f, 0.45f, 0.02f, 0.1f, 0.6f, 0.4f, 0.3f, 0.0f, 0.06f, 40.3f}},
    {"GasPuffYoungInFront", 5, 66, {0.45f, 0.55f, -0.05f, 0.05f, 0.95f, 0.0f, 0.0f, -0.35f, 0.08f, 66.6f}},
    {"LightTwinkling", 6, 17, {0.5f, 0.5f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.12f, 12.6f}},
    {"LightFarBackDying", 6, 83, {0.55f, 0.45f, 0.03f, 0.0f, 0.2f, 0.0f, 0.0f, 0.5f, 0.2f, 58.9f}},
    {"SparkFlying", 7, 28, {0.45f, 0.45f, 0.15f, 0.1f, 0.7f, 0.0f, 0.0f, 0.0f, 0.1f, 23.4f}, 2.11f},
    {"SparkCoolingInFront", 7, 47, {0.5f, 0.55f, -0.1f, -0.12f, 0.15f, 0.0f, 0.0f, -0.2f, 0.1f, 9.1f}, 0.73f},
    {"GrainResting", 8, 38, {0.5f, 0.5f, 0.0f, 0.0f, 0.9f, 0.0f, 0.0f, 0.0f, 0.12f, 62.5f}},
    {"GrainOnTheFloorDying", 8, 91, {0.45f, 0.05f, 0.02f, 0.0f, 0.25f, 0.0f, 0.0f, 0.1f, 0.12f, 20.5f}},
    {"PixelBlockSnapped", 9, 19, {0.5f, 0.5f, 0.1f, 0.0f, 0.9f, 0.0f, 0.4f, 0.0f, 0.15f, 14.2f}},
    {"PixelBlockInFrontNearTheFloorDying", 9, 64, {0.5f, 0.1f, 0.0f, 0.0f, 0.3f, 0.0f, 2.5f, -0.2f, 0.14f, 5.6f}},
};

// What a pixel may hold: the model's value at the pixel centre, widened by float rounding,
// by what a byte step in each filtered read would change, and by the model's values a
// hair's breadth either side of the centre.
struct Expected {
    std::array<double, 4> value, lo, hi;
};

Expected ExpectedAt(const Pool& pool, double u, double v, const debrisref::LookParams& params, const Image& fx,
                    const Image& atlas)
{
    Expected e;
    int reads = 0;
    e.value = debrisref::RenderPixel(pool.data(), int(pool.size()), u, v, params, fx, atlas, {}, &reads);
    std::array<double, 4> slack;
    slack.fill(kFloat);
    for (int read = 0; read < reads; ++read)
        for (int channel = 0; channel < 4; ++channel) {
            std::array<double, 4> most{};
            for (double step : {kByte, -kByte}) {
                const auto changed = debrisref::RenderPixel(pool.data(), int(pool.size()), u, v, params, fx, atlas,
                                                            {read, channel, step});
                for (int ch = 0; ch < 4; ++ch)
                    most[size_t(ch)] = std::max(most[size_t(ch)], std::abs(changed[size_t(ch)] - e.value[size_t(ch)]));
            }
            for (int ch = 0; ch < 4; ++ch)
                slack[size_t(ch)] += most[size_t(ch)];
        }
    e.lo = e.value;
    e.hi = e.value;
    for (const auto& [du, dv] : {std::pair{kJitter, 0.0}, {-kJitter, 0.0}, {0.0, kJitter}, {0.0, -kJitter}}) {
        const auto near = debrisref::RenderPixel(pool.data(), int(pool.size()), u + du, v + dv, params, fx, atlas);
        for (int ch = 0; ch < 4; ++ch) {
            e.lo[size_t(ch)] = std::min(e.lo[size_t(ch)], near[size_t(ch)]);
            e.hi[size_t(ch)] = std::max(e.hi[size_t(ch)], near[size_t(ch)]);
        }
    }
    for (int ch = 0; ch < 4; ++ch) {
        e.lo[size_t(ch)] -= slack[size_t(ch)];
        e.hi[size_t(ch)] += slack[size_t(ch)];
    }
    return e;
}

template <typename T>
std::string Text(const T* rgba)
{
    std::ostringstream text;
    text.precision(4);
    text << "(" << rgba[0] << ", " << rgba[1] << ", " << rgba[2] << ", " << rgba[3] << ")";
    return text.str();
}

void PrintTo(const LookCase& c, std::ostream* os)
{
    *os << c.name;
}

class DebrisLookTest : public debristest::DebrisGlTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(DebrisLookTest, EveryPixelIsWhatTheShapeLightAndFadeRulesGive)
{
    const LookCase& c = GetParam();
    DebrisFrameValues values;
    values.aspect = kAspect;
    values.dt = 1.0f / 60;
    values.ptime = c.ptime;
    values.materialRow = c.row;
    values.material = DebrisMaterialAt(c.row);
    if (values.material.shape == DebrisShape::PixelBlock) {
        ASSERT_GE(debrisref::H21(float(c.index), std::floor(15.0f * c.ptime)), 0.19f)
            << "the block must not flicker out";
    }

    Pool pool{};
    pool[size_t(c.index)] = Make(c.placement);
    const Image fx = Effect(), atlas = Atlas();

    DebrisTargets targets;
    ASSERT_TRUE(targets.Ensure({kWidth, kHeight}));
    debristest::WriteBytes(targets.Fx(), fx);
    debristest::WriteBytes(targets.Atlas(), atlas);
    debristest::WriteState(targets, pool);
    ffglhost::Framebuffer host = ffglhost::Framebuffer::Create(kWidth, kHeight, ffglhost::PixelFormat::RGBA32F).Take();
    host.Clear(0.3f, 0.1f, 0.9f, 1.0f);
    const GLint viewport[4] = {0, 0, kWidth, kHeight};
    glBindFramebuffer(GL_FRAMEBUFFER, host.Id());
    CullDebris(values, programs().cull, programs().quad, targets);
    RenderDebris(values, programs().renderVariants, programs().quad, targets, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const std::vector<float> out = ffglhost::ReadPixelsRGBAFloat(host.Id(), {0, 0, kWidth, kHeight});

    debrisref::LookParams params;
    params.aspect = values.aspect;
    params.ptime = values.ptime;
    params.lastDt = values.dt;
    params.material = values.material;

    int failures = 0, shown = 0, floorLine = 0;
    double worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = (x + 0.5) / kWidth, v = (y + 0.5) / kHeight;
            const Expected e = ExpectedAt(pool, u, v, params, fx, atlas);
            const float* o = &out[(size_t(y) * kWidth + size_t(x)) * 4];
            const float* under = fx.at(x, y);
            bool ok = true, differs = false;
            for (int ch = 0; ch < 4; ++ch) {
                const double error = std::max({e.lo[size_t(ch)] - o[ch], o[ch] - e.hi[size_t(ch)], 0.0});
                worst = std::max(worst, error);
                ok = ok && error == 0.0;
                differs = differs || std::abs(e.value[size_t(ch)] - under[ch]) > 0.02;
            }
            shown += differs ? 1 : 0;
            floorLine += differs && v < 0.08 ? 1 : 0;
            if (!ok && ++failures <= 6)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << Text(o) << ", the rules give "
                              << Text(e.value.data()) << " within " << Text(e.lo.data()) << " .. " << Text(e.hi.data());
        }
    EXPECT_EQ(failures, 0) << "worst excess " << worst;
    std::printf("[ note ] %s: worst excess %.2g, %d pixels show the piece, %d on the floor line\n", c.name, worst,
                shown, floorLine);
    // The fixture must show the piece over a good area, and pieces low enough cast a
    // shadow on the floor line.
    EXPECT_GT(shown, 40) << "the piece hardly shows: the case tests little";
    if (c.placement.y < 0.15f) {
        EXPECT_GT(floorLine, 3) << "a piece this low must darken the floor line";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DebrisLookTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LookCase>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

} // namespace
