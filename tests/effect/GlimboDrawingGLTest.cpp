// The effect's drawing on the GPU against the CPU model in GlimboReference.h: the star
// distance on its own, then whole frames of the effect (assembled as in the plug-in, with
// a bare entry point in place of the framework's wrapper) over synthetic mask fields and
// inputs that pick out the cell marks, the dash directions, the outline and the scribble.
//
// The drawing's random numbers come from the prelude's hashes, which amplify float
// rounding (CPU and GPU can differ by ~0.006, see the shader library tests). The frames
// are therefore compared with the model fed by the numbers the GPU's hashes give for the
// same arguments, read back from a probe; the CPU hashes must agree with them within 0.01.
#include "GlTest.h"
#include "GlimboPrograms.h"
#include "GlimboReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using glref::CellMark;
using glref::MarkKind;
using shref::Image;
using shref::vec2;
using shref::vec3;
using shref::vec4;

constexpr float kTau = 6.28318530718f;

// ---- entry points that replace the wrapper ------------------------------------------

// The effect alone, sampling at the pixel itself: no displacement, no finishing looks.
constexpr const char* kEffectEntry = R"GLSL(
void main()
{
    fxUV = i_uv;
    fxUV0 = i_uv;
    fxPictureUV = i_pictureUV;
    fxMainVor();
}
)GLSL";

// starD over arguments: texel (i, j) of starArgs holds q.xy and r.
constexpr const char* kStarEntry = R"GLSL(
uniform sampler2D starArgs;
void main()
{
    vec4 a = texelFetch( starArgs, ivec2( gl_FragCoord.xy ), 0 );
    fragColor = vec4( starD( a.xy, a.z ), 0.0, 0.0, 1.0 );
}
)GLSL";

// The drawing's random numbers for one boil tick, with the arguments the effect's rules
// give them: below row probeRows the numbers of cell (i, j), in the row above the jitter
// and the scribble's place.
constexpr const char* kRandomsEntry = R"GLSL(
uniform float probeBt;
uniform float probeRows;
void main()
{
    vec2 t = floor( gl_FragCoord.xy );
    if( t.y < probeRows )
        fragColor = vec4( hash32( t + probeBt * 0.13 ), 0.0 );
    else
        fragColor = vec4( hash22( vec2( probeBt, 1.0 ) ), hash11( probeBt * 0.1 + 2.0 ), 0.0 );
}
)GLSL";

// ---- synthetic scenes -----------------------------------------------------------------

// An image whose texel (x, y) holds f(u, v) at the texel's centre.
template <typename F>
Image Sampled(int w, int h, F f)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.set(x, y, f((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h)));
    return img;
}

// A mask field whose large blur is b(u, v) and that has no person in it.
template <typename B>
Image BlurOnlyField(B b)
{
    return Sampled(64, 36, [&](float u, float v) { return vec4(0.0f, 0.0f, b(u, v), 0.0f); });
}

// A performer: an upright ellipse in P space, centred at uv (0.5, 0.45), that reaches down
// into the scribble's height. d is a signed distance (P units, negative inside).
float PerformerDistance(float u, float v, float aspect)
{
    const float x = (u - 0.5f) * aspect / 0.25f, y = (v - 0.45f) / 0.3f;
    return (std::sqrt(x * x + y * y) - 1.0f) * 0.27f;
}

// Its mask field: the blurs fall off over wider bands around the edge, the large one is
// 0.5 on the silhouette as a Gaussian blur of a straight edge would be.
Image PerformerField(float aspect)
{
    return Sampled(96, 54, [&](float u, float v) {
        const float d = PerformerDistance(u, v, aspect);
        const float r = 1.0f - shref::fxSmoothstep(-0.01f, 0.01f, d);
        const float g = 1.0f - shref::fxSmoothstep(-0.05f, 0.05f, d);
        const float b = 1.0f - shref::fxSmoothstep(-0.15f, 0.15f, d);
        return vec4(r, g, b, 0.4f + 0.2f * u);
    });
}

// Its picture: coloured, premultiplied, opaque inside with a one-pixel soft edge.
Image PerformerPicture(int w, int h)
{
    const float aspect = float(w) / float(h);
    return Sampled(w, h, [&](float u, float v) {
        const float a = 1.0f - shref::fxSmoothstep(-0.006f, 0.006f, PerformerDistance(u, v, aspect));
        return vec4(vec3(0.9f - 0.5f * v, 0.3f + 0.4f * u, 0.25f) * a, a);
    });
}

// 16:9 sizes whose pixel centres never fall on a cell border (at 90 pixels row 40 would).
struct Scene {
    int w = 192, h = 108;
    Image input; // same size as the frame: every pixel reads its own texel
    Image field;
};

Scene FlatRing()
{
    // Large blur 0.3 everywhere: every cell is fully in the ring zone, the outline band
    // (from 0.35 up) is empty and the gradient is zero, so dashes take the fallback axis.
    Scene s;
    s.input = Image(s.w, s.h);
    s.field = BlurOnlyField([](float, float) { return 0.3f; });
    return s;
}

// The same at twice the size. Only from about 140 pixels up is a star's 1.5-pixel stroke
// thinner than the fill band of filled stars (0.12 cells), so that filling shows at all.
Scene LargeFlatRing()
{
    Scene s = FlatRing();
    s.w = 384;
    s.h = 216;
    s.input = Image(s.w, s.h);
    return s;
}

Scene ZoneRamp()
{
    // The large blur climbs from 0 on the left to 0.75 on the right: the zone rises from 0,
    // is 1 in the middle and falls again, and dashes lie along x.
    Scene s;
    s.input = Image(s.w, s.h);
    s.field = BlurOnlyField([](float u, float) { return 0.75f * u; });
    return s;
}

// A tilted ramp that stays inside the full zone and below the outline band.
constexpr vec2 kTiltedGradient(0.08f, -0.06f); // uv units
Scene TiltedRamp()
{
    // Larger than the others: 100 pixels high, a dash is about as wide as it is long.
    Scene s;
    s.w = 320;
    s.h = 180;
    s.input = Image(s.w, s.h);
    s.field = BlurOnlyField(
        [](float u, float v) { return 0.27f + kTiltedGradient.x * (u - 0.5f) + kTiltedGradient.y * (v - 0.5f); });
    return s;
}

Scene Performer()
{
    Scene s;
    s.input = PerformerPicture(s.w, s.h);
    s.field = PerformerField(float(s.w) / float(s.h));
    return s;
}

// ---- running the effect and the model ----------------------------------------------------

struct Frame {
    Image gpu;
    glref::Randoms randoms;
    shref::Inputs inputs;
};

class GlimboDrawing : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        // Compiled once per process: the assembled text is large and llvmpipe is slow at it.
        for (const char* entry : {kEffectEntry, kStarEntry, kRandomsEntry}) {
            auto& slot = Programs()[entry];
            if (slot)
                continue;
            auto compiled = glimbotest::CompileForQuad(glimbotest::EffectProgram(entry));
            ASSERT_TRUE(compiled) << compiled.Error();
            slot.emplace(compiled.Take());
        }
    }

    static std::map<const char*, std::optional<testsupport::QuadProgram>>& Programs()
    {
        static std::map<const char*, std::optional<testsupport::QuadProgram>> programs;
        return programs;
    }
    static const testsupport::QuadProgram& Program(const char* entry) { return *Programs()[entry]; }

    static int CellsX(const Scene& s) { return int(std::floor(float(s.w) / float(s.h) / glref::kCell)) + 1; }
    static int CellsY() { return int(std::floor(1.0f / glref::kCell)) + 1; }

    // The GPU's values of the drawing's random numbers at this boil tick.
    glref::Randoms ProbeRandoms(const Scene& s, float bt)
    {
        const int cx = CellsX(s), cy = CellsY();
        const testsupport::QuadProgram& program = Program(kRandomsEntry);
        program.SetFloat("probeBt", bt);
        program.SetFloat("probeRows", float(cy));
        const Image probe = glimbotest::Render(program, cx, cy + 1);

        // The probe must hold what the model expects: the CPU hashes within their rounding.
        const glref::Randoms cpu = glref::Randoms::Cpu(bt);
        const auto wrapped = [](float a, float b) {
            const float d = std::fabs(a - b);
            return std::min(d, 1.0f - d);
        };
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_LE(wrapped(probe.fetch(x, y)[c], cpu.cell(vec2(float(x), float(y)))[c]), 0.01f)
                        << "cell (" << x << ", " << y << ")";
        EXPECT_LE(wrapped(probe.fetch(0, cy).x, cpu.jitter.x), 0.01f);
        EXPECT_LE(wrapped(probe.fetch(0, cy).y, cpu.jitter.y), 0.01f);
        EXPECT_LE(wrapped(probe.fetch(0, cy).z, cpu.scribble), 0.01f);

        glref::Randoms r;
        r.cell = [probe, cx, cy](vec2 cid) {
            const int x = int(cid.x), y = int(cid.y);
            EXPECT_TRUE(x >= 0 && x < cx && y >= 0 && y < cy) << "cell outside the probe";
            return probe.fetch(x, y).rgb();
        };
        r.jitter = probe.fetch(0, cy).rg();
        r.scribble = probe.fetch(0, cy).z;
        return r;
    }

    Frame Draw(const Scene& s, const glref::Params& p, float time)
    {
        Frame f;
        const ffglhost::Texture2D input = glimbotest::Upload(s.input);
        const ffglhost::Texture2D field = glimbotest::Upload(s.field);
        const testsupport::QuadProgram& program = Program(kEffectEntry);
        program.SetVec2("resolution", float(s.w), float(s.h));
        program.SetFloat("time", time);
        program.SetVec2("maxUV", 1.0f, 1.0f);
        program.SetVec2("fieldTexel", 1.0f / float(s.field.w), 1.0f / float(s.field.h));
        program.SetFloat("Scope", 1.0f); // person, keyed by the input's alpha
        program.SetFloat("Mask_Source", 0.0f);
        program.SetFloat("Luma_Key", 0.12f);
        program.SetFloat("Outline", p.Outline);
        program.SetFloat("Stars", p.Stars);
        program.SetFloat("Lines", p.Lines);
        program.SetFloat("Scribble", p.Scribble);
        program.SetFloat("Boil", p.Boil);
        program.SetFloat("Hue", p.Hue);
        program.SetFloat("Volume_3D", p.Volume_3D);
        program.SetFloat("Mix", p.Mix);
        f.gpu = glimbotest::Render(program, s.w, s.h, {{"inputTexture", input.Id()}, {"maskField", field.Id()}});

        f.randoms = ProbeRandoms(s, glref::BoilTick(time, p.Boil));
        f.inputs.input = &s.input;
        f.inputs.maskField = &s.field;
        f.inputs.fieldTexel = vec2(1.0f / float(s.field.w), 1.0f / float(s.field.h));
        f.inputs.resolution = vec2(float(s.w), float(s.h));
        f.inputs.time = time;
        return f;
    }
};

std::string Describe(const CellMark& m)
{
    std::ostringstream os;
    os << (m.kind == MarkKind::Star   ? "star"
           : m.kind == MarkKind::Dash ? "dash"
                                      : "no mark")
       << " centre (" << m.centre.x << ", " << m.centre.y << ") zone " << m.zone << " h (" << m.h.x << ", " << m.h.y
       << ", " << m.h.z << ")";
    if (m.kind == MarkKind::Star)
        os << (m.filled ? " filled" : " outline") << (m.white ? " white" : " mark colour") << " r " << m.radius;
    if (m.kind == MarkKind::Dash)
        os << " axis (" << m.direction.x << ", " << m.direction.y << ")";
    return os.str();
}

// Every pixel whose model result is not within rounding of a hard decision matches the
// model within `tolerance`; at most `maxUnsure` pixels may be skipped that way.
void ExpectMatchesModel(const Frame& f, const glref::Params& p, float tolerance, int maxUnsure)
{
    const Image& gpu = f.gpu;
    int unsure = 0, bad = 0;
    float worst = 0.0f;
    std::string examples;
    for (int y = 0; y < gpu.h; ++y)
        for (int x = 0; x < gpu.w; ++x) {
            const vec2 uv((float(x) + 0.5f) / float(gpu.w), (float(y) + 0.5f) / float(gpu.h));
            const glref::Pixel cpu = glref::EffectPixel(f.inputs, p, f.randoms, uv);
            if (!cpu.sure) {
                ++unsure;
                continue;
            }
            const vec4 g = gpu.fetch(x, y);
            float diff = 0.0f;
            for (int c = 0; c < 4; ++c)
                diff = std::max(diff, std::fabs(g[c] - cpu.colour[c]));
            worst = std::max(worst, diff);
            if (diff > tolerance && ++bad <= 5) {
                const vec2 P(uv.x * float(gpu.w) / float(gpu.h), uv.y);
                const vec2 cid = shref::floorv(P / glref::kCell);
                std::ostringstream os;
                os << "\n  pixel (" << x << ", " << y << ") gpu (" << g.x << ", " << g.y << ", " << g.z << ", " << g.w
                   << ") model (" << cpu.colour.x << ", " << cpu.colour.y << ", " << cpu.colour.z << ", "
                   << cpu.colour.w << "); cell (" << cid.x << ", " << cid.y
                   << "): " << Describe(glref::DecideCell(f.inputs, p, cid, f.randoms));
                examples += os.str();
            }
        }
    EXPECT_EQ(bad, 0) << bad << " pixels differ by more than " << tolerance << " (worst " << worst << ")" << examples;
    EXPECT_LE(unsure, maxUnsure) << "too many pixels next to a hard decision to say much";
}

// The marks of every cell whose centre lies inside the frame.
std::vector<CellMark> Plan(const Frame& f, const glref::Params& p)
{
    std::vector<CellMark> marks;
    const float aspect = f.inputs.resolution.x / f.inputs.resolution.y;
    for (int y = 0; (float(y) + 0.5f) * glref::kCell < 1.0f; ++y)
        for (int x = 0; (float(x) + 0.5f) * glref::kCell < aspect; ++x)
            marks.push_back(glref::DecideCell(f.inputs, p, vec2(float(x), float(y)), f.randoms));
    return marks;
}

int Count(const std::vector<CellMark>& marks, MarkKind kind)
{
    int n = 0;
    for (const CellMark& m : marks)
        n += m.kind == kind;
    return n;
}

// ---- starD ----------------------------------------------------------------------------

TEST_F(GlimboDrawing, StarDistanceFollowsTheFivePointedOutline)
{
    // Points whose distance follows from the outline's shape alone: tips of radius r at
    // -18 + 72 k degrees (one pointing straight down), inner corners of radius 0.45 r half
    // way between, and the radius changing linearly with the angle in between. The centre
    // has no angle; the guarded atan takes 0 degrees, a quarter of the way from a tip
    // (-18) to an inner corner (18): radius 0.725 r.
    const float r = 0.1f;
    const auto at = [](float degrees, float dist) {
        const float a = degrees * kTau / 360.0f;
        return vec2(dist * std::cos(a), dist * std::sin(a));
    };
    const struct {
        const char* what;
        vec2 q;
        float expected;
    } named[] = {
        {"centre", vec2(0.0f, 0.0f), 0.725f * r},
        {"tip pointing down", vec2(0.0f, -r), 0.0f},
        {"tip at 54 degrees", at(54.0f, r), 0.0f},
        {"tip at 126 degrees, outside", at(126.0f, 1.5f * r), 0.5f * r},
        {"inner corner at 90 degrees", at(90.0f, 0.45f * r), 0.0f},
        {"inner corner at 162 degrees, at the centre's side", at(162.0f, 0.2f * r), 0.25f * r},
        {"half way from tip to corner", at(36.0f, 0.725f * r), 0.0f},
        {"far along the x axis", vec2(3.0f * r, 0.0f), 3.0f * r - 0.725f * r},
    };
    const int n = int(std::size(named));

    // Then a dense grid over three scales against the model.
    const int g = 41;
    const float radii[3] = {0.004f, 0.09f, 2.5f};
    Image args(g, 3 * g + 1);
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < g; ++y)
            for (int x = 0; x < g; ++x)
                args.set(x, k * g + y,
                         vec4(float(x - g / 2) * radii[k] / 12.0f, float(y - g / 2) * radii[k] / 12.0f, radii[k], 0));
    for (int i = 0; i < n; ++i)
        args.set(i, 3 * g, vec4(named[i].q.x, named[i].q.y, r, 0.0f));

    const ffglhost::Texture2D argTexture = glimbotest::Upload(args);
    const Image gpu = glimbotest::Render(Program(kStarEntry), args.w, args.h, {{"starArgs", argTexture.Id()}});

    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(gpu.fetch(i, 3 * g).x, named[i].expected, 2e-6f) << named[i].what;
    for (int k = 0; k < 3; ++k) {
        float worst = 0.0f;
        for (int y = 0; y < g; ++y)
            for (int x = 0; x < g; ++x) {
                const vec4 a = args.fetch(x, k * g + y);
                const float cpu = glref::StarD(vec2(a.x, a.y), a.z);
                worst = std::max(worst, std::fabs(gpu.fetch(x, k * g + y).x - cpu) / radii[k]);
            }
        EXPECT_LE(worst, 2e-5f) << "relative to r = " << radii[k];
    }
}

// ---- cell marks -----------------------------------------------------------------------

TEST_F(GlimboDrawing, CellMarksFollowStarsLinesZoneAndBoilTick)
{
    enum class Expect { None, Some, All };
    const struct {
        const char* what;
        Scene (*scene)();
        float stars, lines, hue, boil, time;
        Expect starCells, dashCells;
    } cases[] = {
        // Stars 1: a star in every cell of the full zone, never a dash.
        {"stars 1", FlatRing, 1.0f, 0.0f, 0.66f, 0.0f, 0.0f, Expect::All, Expect::None},
        {"stars 1 lines 1", FlatRing, 1.0f, 1.0f, 0.1f, 8.0f, 0.3f, Expect::All, Expect::None},
        {"stars 1, large", LargeFlatRing, 1.0f, 0.0f, 0.66f, 8.0f, 2.6f, Expect::All, Expect::None},
        // Lines alone: a dash in every cell, on the vertical fallback axis (no gradient).
        {"lines 1", FlatRing, 0.0f, 1.0f, 0.66f, 0.0f, 0.0f, Expect::None, Expect::All},
        {"none", FlatRing, 0.0f, 0.0f, 0.66f, 0.0f, 0.0f, Expect::None, Expect::None},
        {"defaults", FlatRing, 0.5f, 0.5f, 0.66f, 8.0f, 0.0f, Expect::Some, Expect::Some},
        {"defaults, another tick", FlatRing, 0.5f, 0.5f, 0.66f, 8.0f, 0.7f, Expect::Some, Expect::Some},
        {"sparse", FlatRing, 0.25f, 0.3f, 0.95f, 24.0f, 1.3f, Expect::Some, Expect::Some},
        // The zone scales both chances; dashes along x, away from the higher blur.
        {"zone ramp", ZoneRamp, 0.5f, 0.5f, 0.66f, 8.0f, 0.45f, Expect::Some, Expect::Some},
        {"zone ramp, lines only", ZoneRamp, 0.0f, 1.0f, 0.66f, 0.0f, 0.0f, Expect::None, Expect::Some},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Scene scene = c.scene();
        glref::Params p;
        p.Stars = c.stars;
        p.Lines = c.lines;
        p.Hue = c.hue;
        p.Boil = c.boil;
        p.Scribble = 0.0f;
        const Frame f = Draw(scene, p, c.time);
        ExpectMatchesModel(f, p, 2e-3f, scene.w * scene.h * 3 / 100);

        const std::vector<CellMark> plan = Plan(f, p);
        const int stars = Count(plan, MarkKind::Star), dashes = Count(plan, MarkKind::Dash);
        const auto check = [&](Expect e, int count, const char* kind) {
            if (e == Expect::None)
                EXPECT_EQ(count, 0) << kind;
            else if (e == Expect::All)
                EXPECT_EQ(count, int(plan.size())) << kind;
            else
                EXPECT_TRUE(count > 0 && count < int(plan.size())) << kind << ": " << count;
        };
        check(c.starCells, stars, "stars");
        check(c.dashCells, dashes, "dashes");
        if (c.starCells == Expect::None && c.dashCells == Expect::None) {
            float most = 0.0f;
            for (float v : f.gpu.rgba)
                most = std::max(most, v);
            EXPECT_EQ(most, 0.0f) << "no marks on transparent input leave it transparent";
        }
        // Every kind of star takes part, and dashes without a gradient stand upright.
        int filled = 0, white = 0;
        for (const CellMark& m : plan) {
            filled += m.kind == MarkKind::Star && m.filled;
            white += m.kind == MarkKind::Star && m.white;
            if (m.kind == MarkKind::Dash && c.scene == FlatRing) {
                EXPECT_TRUE(m.direction.x == 0.0f && m.direction.y == 1.0f);
            }
        }
        if (c.starCells == Expect::All) {
            EXPECT_TRUE(filled > 0 && filled < stars) << filled << " of " << stars << " stars filled";
            EXPECT_TRUE(white > 0 && white < stars) << white << " of " << stars << " stars white";
        }
    }
}

TEST_F(GlimboDrawing, DashesLieAlongTheUvGradientTakenAsAPSpaceDirection)
{
    // Model aside, measured from the GPU frame alone: the principal axis of the dashes'
    // coverage is the uv gradient g used as a P-space direction without aspect correction
    // (on a 16:9 frame that differs by 16 degrees from the gradient on screen here).
    const Scene scene = TiltedRamp();
    glref::Params p;
    p.Stars = 0.0f;
    p.Lines = 1.0f;
    p.Scribble = 0.0f;
    p.Boil = 0.0f;
    const Frame f = Draw(scene, p, 0.0f);
    ExpectMatchesModel(f, p, 2e-3f, scene.w * scene.h * 3 / 100);

    const float aspect = float(scene.w) / float(scene.h);
    double sxx = 0, syy = 0, sxy = 0;
    int dashes = 0;
    for (const CellMark& m : Plan(f, p)) {
        ASSERT_EQ(m.kind, MarkKind::Dash);
        // Away from the field's border, where the gradient is the ramp's.
        const vec2 cuv(m.centre.x / aspect, m.centre.y);
        if (cuv.x < 0.1f || cuv.x > 0.9f || cuv.y < 0.1f || cuv.y > 0.9f)
            continue;
        double w = 0, mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
        const vec2 cell0 = shref::floorv(m.centre / glref::kCell) * glref::kCell;
        for (int y = 0; y < scene.h; ++y)
            for (int x = 0; x < scene.w; ++x) {
                const vec2 P((float(x) + 0.5f) / float(scene.h), (float(y) + 0.5f) / float(scene.h));
                if (P.x < cell0.x || P.y < cell0.y || P.x >= cell0.x + glref::kCell || P.y >= cell0.y + glref::kCell)
                    continue;
                const double a = f.gpu.fetch(x, y).w;
                w += a, mx += a * P.x, my += a * P.y, xx += a * P.x * P.x, yy += a * P.y * P.y, xy += a * P.x * P.y;
            }
        ASSERT_GT(w, 0.0) << "a dash cell with nothing drawn";
        mx /= w, my /= w;
        sxx += xx / w - mx * mx, syy += yy / w - my * my, sxy += xy / w - mx * my;
        ++dashes;
    }
    ASSERT_GE(dashes, 40);
    const double measured = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
    const double expected = std::atan2(double(-kTiltedGradient.y), double(-kTiltedGradient.x));
    double off = std::fmod(std::fabs(measured - expected), M_PI);
    off = std::min(off, M_PI - off);
    EXPECT_LT(off * 180.0 / M_PI, 3.0) << "measured axis " << measured * 180.0 / M_PI << " degrees, expected "
                                       << expected * 180.0 / M_PI;
}

// ---- the whole drawing around a performer ---------------------------------------------

TEST_F(GlimboDrawing, PerformerFramesMatchTheModel)
{
    const struct {
        const char* what;
        glref::Params p;
        float time;
    } cases[] = {
        {"defaults at tick 0", glref::Params{}, 0.0f},
        {"boil 0 late: still tick 0", glref::Params{0.6f, 0.5f, 0.5f, 1.0f, 0.0f, 0.66f, 0.0f, 1.0f}, 7.3f},
        {"wide outline, long scribble, tick 6", glref::Params{1.0f, 0.5f, 0.5f, 1.0f, 8.0f, 0.66f, 0.0f, 1.0f}, 0.83f},
        // From 0.12 down the band ends in a hard edge and fades with Outline.
        {"outline 0.12", glref::Params{0.12f, 0.5f, 0.5f, 0.4f, 8.0f, 0.66f, 0.0f, 1.0f}, 0.2f},
        {"outline 0.05", glref::Params{0.05f, 0.5f, 0.5f, 0.4f, 8.0f, 0.66f, 0.0f, 1.0f}, 0.2f},
        {"outline 0", glref::Params{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.66f, 0.0f, 1.0f}, 0.0f},
        {"relit, half mixed, other hue", glref::Params{0.6f, 0.7f, 0.3f, 0.7f, 12.0f, 0.3f, 0.8f, 0.6f}, 2.1f},
        {"mix 0", glref::Params{0.6f, 1.0f, 0.0f, 1.0f, 0.0f, 0.66f, 1.0f, 0.0f}, 0.0f},
        {"stars everywhere", glref::Params{0.3f, 1.0f, 0.0f, 0.4f, 24.0f, 0.9f, 0.0f, 1.0f}, 5.02f},
    };
    const Scene scene = Performer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Frame f = Draw(scene, c.p, c.time);
        ExpectMatchesModel(f, c.p, 2e-3f, scene.w * scene.h * 3 / 100);
    }
}

TEST_F(GlimboDrawing, OutlineBandGrowsWithOutlineAndVanishesAtZero)
{
    // Along a horizontal line out of the performer's side, whose large blur is 0.5 on the
    // silhouette and falls outwards. The band adds more white to the line, and further
    // out, the higher Outline is; at 0 it adds none.
    const Scene scene = Performer();
    const int row = scene.h * 45 / 100;
    // Soft edge pixels go from premultiplied to straight colour and back.
    constexpr float kRoundTrip = 1e-5f;
    struct Band {
        float white = 0.0f; // the rise of the darkest channel, summed over the line
        int reach = 0;      // the pixels the band touches
    };
    const auto bandOutside = [&](float outline) {
        glref::Params p;
        p.Outline = outline;
        p.Stars = p.Lines = p.Scribble = 0.0f;
        const Frame f = Draw(scene, p, 0.0f);
        Band band;
        for (int x = scene.w / 2; x < scene.w; ++x) {
            const vec4 in = scene.input.fetch(x, row), out = f.gpu.fetch(x, row);
            if (in.w == 1.0f)
                continue;
            const float added = std::min(out.x, std::min(out.y, out.z)) - std::min(in.x, std::min(in.y, in.z));
            band.white += added;
            band.reach += added > kRoundTrip;
            if (in.w > 0.0f || out.w == 0.0f)
                continue;
            // Over transparent input the band is grey fading into white: neutral throughout.
            EXPECT_TRUE(out.x == out.y && out.y == out.z) << "pixel " << x;
            if (out.w > 0.999f) {
                EXPECT_GT(out.x, 0.999f) << "pixel " << x;
            }
        }
        return band;
    };
    int notOpaque = 0;
    for (int x = scene.w / 2; x < scene.w; ++x)
        notOpaque += scene.input.fetch(x, row).w < 1.0f ? 1 : 0;
    const Band none = bandOutside(0.0f), faint = bandOutside(0.05f), meet = bandOutside(0.12f),
               narrow = bandOutside(0.3f), wide = bandOutside(1.0f);
    EXPECT_EQ(none.reach, 0);
    EXPECT_LE(std::fabs(none.white), kRoundTrip);
    EXPECT_GT(faint.white, 0.0f);
    EXPECT_LT(faint.white, meet.white);
    EXPECT_LE(faint.reach, meet.reach);
    EXPECT_LT(meet.white, narrow.white);
    EXPECT_LE(meet.reach, narrow.reach);
    EXPECT_LT(narrow.white, wide.white);
    EXPECT_LT(narrow.reach, wide.reach);
    EXPECT_LT(wide.reach, notOpaque / 4) << "a band, not a flood";
    EXPECT_GE(wide.reach, 3) << "the band reaches out to blur 0.25, several pixels from the edge";
}

} // namespace
