// The body physics pass on a real GL context: RunPhysicsPasses with the physics program,
// compared texel by texel with the CPU model in PhysicsReference over sequences of frames,
// and the behaviours the pass promises (cold frames, decay, the spring's oscillation, the
// limits, the inertia drive, flat regions, the frame step's effect on the flow); its quiet
// blocks against the reference's rule, and that skipping them changes no bit.
//
// Most tests run on small RGBA32F fields so that the read-back is exact and failures stay
// readable; the pass depends only on the targets' texel size. One test runs the product's
// RGBA16F field targets at 480 x 16.
#include "GlTest.h"
#include "fxbase/pipeline/PassRegistry.h"
#include "fxbase/passes/PhysicsPass.h"
#include "fxbase/passes/PhysicsQuietPass.h"
#include "PhysicsReference.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffglhost/PixelReadBack.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace fx;

namespace {

using physref::Field;
using physref::Rgba;

constexpr float k60 = 1.0f / 60.0f;
constexpr float k240 = 1.0f / 240.0f;
constexpr float k15 = 1.0f / 15.0f;
constexpr int kColdFrames = 2;

// ---- GL rig ---------------------------------------------------------------------------------

void Upload(const ffglex::FFGLFBO& target, const Field& field)
{
    ASSERT_EQ(target.GetWidth(), field.width);
    ASSERT_EQ(target.GetHeight(), field.height);
    std::vector<float> values;
    values.reserve(field.texels.size() * 4);
    for (const Rgba& t : field.texels) {
        values.push_back(float(t.r));
        values.push_back(float(t.g));
        values.push_back(float(t.b));
        values.push_back(float(t.a));
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, target.GetTextureID());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, field.width, field.height, GL_RGBA, GL_FLOAT, values.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

Field Read(const ffglex::FFGLFBO& target)
{
    const std::vector<float> values = ffglhost::ReadPixelsRGBAFloat(
        target.GetGLID(), {0, 0, uint32_t(target.GetWidth()), uint32_t(target.GetHeight())});
    Field field(target.GetWidth(), target.GetHeight());
    for (size_t i = 0; i < field.texels.size(); ++i)
        field.texels[i] = {values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
    return field;
}

// A mask field target and the physics and spring pairs, as FXBase holds them but in a
// format and size of the test's choosing. The pairs start cleared, the warm-up at 2.
class Rig {
public:
    Rig(int width, int height, GLenum format, const fx::PassProgram& program, const fx::PassProgram& quietProgram,
        const ffglex::FFGLScreenQuad& quad)
        : program_(program), quietProgram_(quietProgram), quad_(quad)
    {
        ready_ = mask.Initialise(width, height, format) && physics.Create(width, height, format) &&
                 spring.Create(width, height, format) && own.Create(physics, spring);
        if (ready_) {
            physics.ClearToTransparent();
            spring.ClearToTransparent();
        }
    }

    bool Ready() const { return ready_; }
    int Width() const { return mask.GetWidth(); }
    int Height() const { return mask.GetHeight(); }

    void SetMaskField(const Field& field) { Upload(mask, field); }
    // Puts a previous frame into the current members.
    void Load(const Field& physicsField, const Field& springField)
    {
        Upload(physics.Current(), physicsField);
        Upload(spring.Current(), springField);
    }

    // The reference's view of the next Run, from what the GPU holds now.
    physref::Frame Expect(float dt, float inertia) const
    {
        physref::Params params;
        params.texelX = 1.0f / float(Width());
        params.texelY = 1.0f / float(Height());
        params.dt = dt;
        params.warm = warmUp > 0 ? 0.0 : 1.0;
        params.inertia = inertia;
        return physref::Step(Read(mask), Read(physics.Current()), Read(spring.Current()), params);
    }

    void Run(float dt, float inertia)
    {
        PhysicsInputs in;
        in.maskField = mask.GetTextureID();
        in.dt = dt;
        in.inertia = inertia;
        RunPhysicsPasses(in, warmUp, program_, quietProgram_, quad_, physics, spring, own);
    }

    Field Physics() const { return Read(physics.Current()); }
    Field Spring() const { return Read(spring.Current()); }
    // The quiet blocks of the last Run, one flag per block.
    std::vector<bool> QuietBlocks() const
    {
        const Field blocks = Read(own.QuietBlocks());
        std::vector<bool> quiet;
        for (const Rgba& t : blocks.texels)
            quiet.push_back(t.r > 0.5);
        return quiet;
    }

    int warmUp = kColdFrames;
    ffglex::FFGLFBO mask;
    TargetPair physics;
    TargetPair spring;
    PhysicsTargets own;

private:
    const fx::PassProgram& program_;
    const fx::PassProgram& quietProgram_;
    const ffglex::FFGLScreenQuad& quad_;
    bool ready_ = false;
};

// ---- Fixtures -------------------------------------------------------------------------------

double Smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A performer as the mask field sees it: a disc of radius `radius` texels centred at
// (cx, cy) (texel units, centre of texel i at i), a soft small blur in g, a softer large
// blur in b and a luma with its own pattern, all moving with the disc.
Field Blob(int width, int height, double cx, double cy, double radius = 7.0)
{
    Field field(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
            const double mask = 1.0 - Smoothstep(radius - 1, radius + 1, d);
            const double small = 1.0 - Smoothstep(radius - 3, radius + 3, d);
            const double large = 1.0 - Smoothstep(radius - 8, radius + 8, d);
            const double luma = small * (0.45 + 0.15 * std::sin(0.7 * dx + 0.4 * dy));
            field.at(x, y) = {mask, small, large, luma};
        }
    }
    return field;
}

// The spring field a still mask field leaves behind: no spring velocity, its own signal.
Field RecordedSignalOf(const Field& maskField, double springX = 0, double springY = 0)
{
    Field spring(maskField.width, maskField.height);
    for (size_t i = 0; i < spring.texels.size(); ++i)
        spring.texels[i] = {springX, springY, maskField.texels[i].g, maskField.texels[i].a};
    return spring;
}

// A signal ramp along x with `slope` signal units per uv, shifted by `shift` uv: held in the
// luma (the signal takes a quarter of it) over empty space (g = 0).
Field Ramp(int width, int height, double slope, double shift)
{
    Field field(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            field.at(x, y) = {0, 0, 0, 4.0 * (0.5 + slope * (u - 0.5 - shift))};
        }
    return field;
}

// ---- Comparison -----------------------------------------------------------------------------

double Channel(const Rgba& t, int c)
{
    return c == 0 ? t.r : c == 1 ? t.g : c == 2 ? t.b : t.a;
}

// Every channel of every texel within absolute + relative * |reference|.
void ExpectNear(const Field& gpu, const Field& reference, double absolute, double relative, const std::string& what)
{
    ASSERT_EQ(gpu.width, reference.width);
    ASSERT_EQ(gpu.height, reference.height);
    double worst = 0;
    std::string worstAt, samples;
    int failures = 0;
    for (int y = 0; y < gpu.height; ++y)
        for (int x = 0; x < gpu.width; ++x)
            for (int c = 0; c < 4; ++c) {
                const double g = Channel(gpu.at(x, y), c), r = Channel(reference.at(x, y), c);
                const double error = std::isfinite(g) ? std::abs(g - r) : INFINITY;
                const double excess = error / (absolute + relative * std::abs(r));
                const std::string at = "(" + std::to_string(x) + ", " + std::to_string(y) + ")." + "rgba"[c] + " gpu " +
                                       std::to_string(g) + " reference " + std::to_string(r);
                if (excess > worst) {
                    worst = excess;
                    worstAt = at;
                }
                if (excess > 1 && ++failures <= 6)
                    samples += "\n  " + at;
            }
    EXPECT_EQ(failures, 0) << what << ": " << failures << " values out of tolerance, worst " << worst
                           << "x the tolerance at " << worstAt << samples;
}

Field VelocityOnly(Field physics)
{
    for (Rgba& t : physics.texels)
        t.b = t.a = 0;
    return physics;
}

double MaxAbs(const Field& field, int channel)
{
    double m = 0;
    for (const Rgba& t : field.texels)
        m = std::max(m, std::abs(Channel(t, channel)));
    return m;
}

// ---- Test fixture ---------------------------------------------------------------------------

class PhysicsPassTest : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(program_.Compile(FrameworkProgramRowOf(FrameworkProgram::Physics).text));
        ASSERT_TRUE(quietProgram_.Compile(FrameworkProgramRowOf(FrameworkProgram::PhysicsQuiet).text));
        ASSERT_TRUE(quad_.Initialise());
    }
    void TearDown() override
    {
        program_.Release();
        quietProgram_.Release();
        quad_.Release();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    std::unique_ptr<Rig> MakeRig(int width, int height, GLenum format = GL_RGBA32F)
    {
        auto rig = std::make_unique<Rig>(width, height, format, program_, quietProgram_, quad_);
        EXPECT_TRUE(rig->Ready());
        return rig;
    }

    fx::PassProgram program_;
    fx::PassProgram quietProgram_;
    ffglex::FFGLScreenQuad quad_;
};

// Float32 targets: the GPU computes in float what the reference computes in double, from
// the same stored inputs (Mesa filters float textures with float weights, as the reference
// does). The flow divides small signal differences by dt and by a determinant, and the
// drive multiplies velocity errors by 3 x Inertia; the worst case seen is about 1.5e-4
// relative (fast motion at dt = 1/240, Inertia 2), so 3e-4 relative on top of 3e-5 leaves
// some margin while a wrong weight, tap or constant is off by percents.
constexpr double kAbs = 3e-5;
constexpr double kRel = 3e-4;

// ---- Against the reference --------------------------------------------------------------

constexpr int kW = 40, kH = 28; // small, but room for a blob, its window and its neighbours

TEST_F(PhysicsPassTest, FollowsTheReferenceFrameByFrame)
{
    struct Case {
        const char* what;
        // Blob centre offset (texels) and frame step of frame n (0-based; the first two
        // frames are the cold ones).
        std::function<std::pair<double, double>(int)> offset;
        std::function<float(int)> dt;
        float inertia;
        int frames;
    };
    const std::vector<Case> cases = {
        {"moving right", [](int n) { return std::make_pair(0.4 * n, 0.0); }, [](int) { return k60; }, 1.0f, 10},
        {"moving down", [](int n) { return std::make_pair(0.0, -0.5 * n); }, [](int) { return k60; }, 1.0f, 10},
        {"diagonal, varying frame steps, inertia 2", [](int n) { return std::make_pair(0.3 * n, 0.2 * n); },
         [](int n) {
             const float steps[] = {k60, k240, k15, k60, k240};
             return steps[n % 5];
         },
         2.0f, 10},
        // Stops after five frames: the velocity decays and the spring swings back.
        {"moves then stops, inertia 0.5", [](int n) { return std::make_pair(0.6 * std::min(n, 5), 0.0); },
         [](int) { return k60; }, 0.5f, 16},
        // Fast enough for the flow and acceleration limits to bite.
        {"fast at short frame steps", [](int n) { return std::make_pair(1.2 * n, 0.0); }, [](int) { return k240; },
         2.0f, 8},
        // Across the field's edges and corners, where every read of the window clamps.
        {"out over the bottom-left corner", [](int n) { return std::make_pair(-13.0 - 0.5 * n, -11.0 - 0.4 * n); },
         [](int) { return k60; }, 1.0f, 10},
        {"in over the top-right corner", [](int n) { return std::make_pair(26.0 - 0.5 * n, 15.0 - 0.4 * n); },
         [](int) { return k60; }, 2.0f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rig = MakeRig(kW, kH);
        ASSERT_TRUE(rig->Ready());
        double largestVelocity = 0, largestDisplacement = 0;
        for (int n = 0; n < c.frames; ++n) {
            SCOPED_TRACE(testing::Message() << "frame " << n);
            const auto [ox, oy] = c.offset(n);
            rig->SetMaskField(Blob(kW, kH, 15 + ox, 14 + oy));
            const physref::Frame expected = rig->Expect(c.dt(n), c.inertia);
            rig->Run(c.dt(n), c.inertia);
            const Field physics = rig->Physics();
            ExpectNear(rig->Spring(), expected.spring, kAbs, kRel, "spring field");
            ExpectNear(physics, expected.physics, kAbs, kRel, "physics field");
            largestVelocity = std::max({largestVelocity, MaxAbs(physics, 0), MaxAbs(physics, 1)});
            largestDisplacement = std::max({largestDisplacement, MaxAbs(physics, 2), MaxAbs(physics, 3)});
        }
        // The sequence must have set things in motion, or the comparison proves little.
        EXPECT_GT(largestVelocity, 0.1);
        EXPECT_GT(largestDisplacement, 1e-4);
    }
}

// ---- Flow ------------------------------------------------------------------------------------

// A blob moving at a known speed: where its edge faces the motion (no aperture problem),
// the velocity points the way it moves at roughly its speed in uv per second.
TEST_F(PhysicsPassTest, BlobFlowPointsTheWayItMovesAtRoughlyItsSpeed)
{
    struct Case {
        const char* what;
        double stepX, stepY; // texels per frame
    };
    const Case cases[] = {{"right", 0.4, 0}, {"left", -0.4, 0}, {"up", 0, 0.4}, {"down", 0, -0.4}};
    constexpr double kRadius = 7.0;
    constexpr int kFrames = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rig = MakeRig(kW, kH);
        ASSERT_TRUE(rig->Ready());
        double cx = 0, cy = 0;
        for (int n = 0; n < kFrames; ++n) {
            cx = 19 + c.stepX * n;
            cy = 13 + c.stepY * n;
            rig->SetMaskField(Blob(kW, kH, cx, cy, kRadius));
            rig->Run(k60, 1.0f);
        }
        const double trueX = c.stepX / kW / k60, trueY = c.stepY / kH / k60; // uv/s
        const double speed = std::hypot(trueX, trueY);
        const double dirX = trueX / speed, dirY = trueY / speed;

        const Field physics = rig->Physics();
        double along = 0, across = 0;
        int count = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
                if (std::abs(d - kRadius) > 2.0 || std::abs(dx * dirX + dy * dirY) < 0.85 * d)
                    continue;
                const Rgba& t = physics.at(x, y);
                along += t.r * dirX + t.g * dirY;
                across += std::abs(t.r * -dirY + t.g * dirX);
                ++count;
            }
        ASSERT_GT(count, 4);
        EXPECT_GT(along / count, 0.7 * speed);
        EXPECT_LT(along / count, 1.15 * speed);
        EXPECT_LT(across / count, 0.15 * speed);
    }
}

// ---- Cold frames -----------------------------------------------------------------------------

// While warming up the pass writes no motion, whatever the pairs held, but records the
// signal; the first warm frame then measures the true change since the last cold frame.
TEST_F(PhysicsPassTest, ColdFramesHoldStillAndRecordTheSignal)
{
    auto rig = MakeRig(kW, kH);
    ASSERT_TRUE(rig->Ready());
    // Left-overs that must not leak through the cold frames.
    rig->Load(Field(kW, kH, {1.5, -2.0, 0.05, -0.06}), Field(kW, kH, {3.0, -3.0, 0.9, 0.9}));

    for (int n = 0; n < kColdFrames; ++n) {
        SCOPED_TRACE(testing::Message() << "cold frame " << n);
        rig->SetMaskField(Blob(kW, kH, 15 + 0.5 * n, 14));
        rig->Run(k60, 2.0f);
        EXPECT_EQ(rig->warmUp, kColdFrames - 1 - n);
        ExpectNear(rig->Physics(), Field(kW, kH), 0, 0, "physics field");
        // Sampled at the texel centre as interpolated, a hair off the stored value.
        ExpectNear(rig->Spring(), RecordedSignalOf(Read(rig->mask)), 2e-6, 0, "spring field");
    }

    rig->SetMaskField(Blob(kW, kH, 16, 14));
    const physref::Frame expected = rig->Expect(k60, 2.0f);
    rig->Run(k60, 2.0f);
    EXPECT_EQ(rig->warmUp, 0);
    ExpectNear(rig->Physics(), expected.physics, kAbs, kRel, "first warm physics field");
    ExpectNear(rig->Spring(), expected.spring, kAbs, kRel, "first warm spring field");
    EXPECT_GT(MaxAbs(rig->Physics(), 0), 0.1) << "the first warm frame sees the blob move";
}

// ---- Still performer -------------------------------------------------------------------------

// Nothing moves: no new flow, so a uniform velocity only fades by keep every frame, faster
// in empty space than inside the body.
TEST_F(PhysicsPassTest, StillPerformerVelocityDecaysByKeep)
{
    struct Case {
        const char* what;
        double smallBlur; // the mask field's g everywhere
        double keep;      // per frame at dt = 1/60
    };
    const Case cases[] = {
        {"empty space", 0.0, 0.935507},           // exp(-4 / 60), time constant 0.25 s
        {"inside the body", 1.0, 0.975310},       // exp(-1.5 / 60), 0.67 s
        {"halfway into the body", 0.5, 0.955201}, // exp(-2.75 / 60)
    };
    constexpr int kFrames = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rig = MakeRig(8, 6);
        ASSERT_TRUE(rig->Ready());
        rig->warmUp = 0;
        const Field mask(8, 6, {c.smallBlur, c.smallBlur, c.smallBlur, 0.3});
        rig->SetMaskField(mask);
        rig->Load(Field(8, 6, {0.8, -0.5, 0, 0}), RecordedSignalOf(mask));
        for (int n = 1; n <= kFrames; ++n) {
            rig->Run(k60, 1.0f);
            const double factor = std::pow(c.keep, n);
            // The spring is driven by the deceleration meanwhile; only the velocity counts here.
            ExpectNear(VelocityOnly(rig->Physics()), Field(8, 6, {0.8 * factor, -0.5 * factor, 0, 0}), 2e-6, 2e-5,
                       "velocity after frame " + std::to_string(n));
        }
    }
}

// ---- The spring ------------------------------------------------------------------------------

// A displaced spring on a still performer swings back past the rest position and settles:
// about 1.6 Hz, damping ratio 0.35, so each half swing keeps about 31 % of the last.
TEST_F(PhysicsPassTest, DisplacementSettlesThroughADampedOscillation)
{
    auto rig = MakeRig(4, 4);
    ASSERT_TRUE(rig->Ready());
    rig->warmUp = 0;
    const Field mask(4, 4, {0, 0, 0, 0});
    rig->SetMaskField(mask);
    rig->Load(Field(4, 4, {0, 0, 0.05, -0.03}), RecordedSignalOf(mask));

    std::vector<double> x{0.05}, y{-0.03};
    for (int n = 0; n < 180; ++n) { // three seconds
        rig->Run(k60, 1.0f);
        const Field physics = rig->Physics();
        ExpectNear(physics, Field(4, 4, {0, 0, physics.at(0, 0).b, physics.at(0, 0).a}), 0, 0, "uniform, no velocity");
        x.push_back(physics.at(0, 0).b);
        y.push_back(physics.at(0, 0).a);
    }
    // Extremes after the start: the half swings.
    std::vector<int> extremes;
    for (size_t n = 1; n + 1 < x.size(); ++n)
        if ((x[n] - x[n - 1]) * (x[n + 1] - x[n]) < 0)
            extremes.push_back(int(n));
    ASSERT_GE(extremes.size(), 3u);
    // Half period pi / (sqrt(101) sqrt(1 - 0.35^2)) = 0.334 s, 20 frames.
    EXPECT_NEAR(extremes[0], 20, 2);
    EXPECT_NEAR(extremes[1] - extremes[0], 20, 2);
    EXPECT_LT(x[size_t(extremes[0])], 0) << "overshoots past rest";
    // exp(-0.35 pi / sqrt(1 - 0.35^2)) = 0.309 per half swing.
    EXPECT_NEAR(-x[size_t(extremes[0])] / 0.05, 0.309, 0.04);
    EXPECT_NEAR(-x[size_t(extremes[1])] / x[size_t(extremes[0])], 0.309, 0.04);
    // Each component is its own spring: y, started at -0.6 x, stays at -0.6 x.
    for (size_t n = 0; n < x.size(); ++n)
        EXPECT_NEAR(y[n], -0.6 * x[n], 1e-7) << n;
    EXPECT_LT(std::abs(x.back()), 1e-5);
}

// ---- Limits and drive ------------------------------------------------------------------------

// A body that slows down pushes the spring forwards with 3 x Inertia x its deceleration,
// which is limited to 6 uv/s^2 per component.
TEST_F(PhysicsPassTest, AccelerationLimitAndInertiaDrive)
{
    struct Case {
        const char* what;
        double velocity; // of a body in empty space; it fades by 0.935507 this frame
        float inertia;
        double springVelocity; // after one frame at dt = 1/60
    };
    // Slow: acc = 0.5 (0.935507 - 1) 60 = -1.93479, below the limit; sv = 3 I 1.93479 / 60.
    // Fast: acc = 3 (0.935507 - 1) 60 = -11.6 is held at -6; sv = 3 I 6 / 60 = 0.3 I.
    const Case cases[] = {
        {"slow, inertia 0: no drive", 0.5, 0.0f, 0.0},
        {"slow, inertia 1", 0.5, 1.0f, 0.0967396},
        {"slow, inertia 2: twice the drive", 0.5, 2.0f, 0.1934792},
        {"fast, inertia 0: no drive", 3.0, 0.0f, 0.0},
        {"fast, inertia 1: limited", 3.0, 1.0f, 0.3},
        {"fast, inertia 2: limited, twice the drive", 3.0, 2.0f, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rig = MakeRig(6, 4);
        ASSERT_TRUE(rig->Ready());
        rig->warmUp = 0;
        const Field mask(6, 4, {0, 0, 0, 0});
        rig->SetMaskField(mask);
        // The y component slows the other way: the limit holds on both sides.
        rig->Load(Field(6, 4, {c.velocity, -c.velocity, 0, 0}), RecordedSignalOf(mask));
        rig->Run(k60, c.inertia);
        const double v = c.velocity * 0.935507, sv = c.springVelocity;
        ExpectNear(rig->Physics(), Field(6, 4, {v, -v, sv * k60, -sv * k60}), 1e-6, 2e-5, "physics field");
        ExpectNear(rig->Spring(), Field(6, 4, {sv, -sv, 0, 0}), 1e-6, 2e-5, "spring field");
    }
}

// However hard the spring is pushed, the displacement stays within 0.08 uv per component.
TEST_F(PhysicsPassTest, DisplacementNeverPassesItsLimit)
{
    struct Case {
        const char* what;
        Rgba physics, spring; // the previous frame, uniform
        int frames;
    };
    const Case cases[] = {
        {"spring flung outwards", {0, 0, 0.07, -0.07}, {40, -40, 0, 0}, 3},
        // A fast body fading in empty space decelerates at the limit for about a dozen
        // frames; with Inertia 2 that drives the spring well past 0.08.
        {"sustained drive", {4, -4, 0, 0}, {0, 0, 0, 0}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rig = MakeRig(6, 4);
        ASSERT_TRUE(rig->Ready());
        rig->warmUp = 0;
        const Field mask(6, 4, {0, 0, 0, 0});
        rig->SetMaskField(mask);
        rig->Load(Field(6, 4, c.physics), Field(6, 4, c.spring));
        double largest = 0;
        for (int n = 0; n < c.frames; ++n) {
            rig->Run(k60, 2.0f);
            const Field physics = rig->Physics();
            for (const Rgba& t : physics.texels) {
                largest = std::max({largest, std::abs(t.b), std::abs(t.a)});
                EXPECT_LE(std::abs(t.b), 0.08f);
                EXPECT_LE(std::abs(t.a), 0.08f);
            }
        }
        EXPECT_EQ(largest, double(0.08f)) << "the limit was reached";
    }
}

// ---- Flat regions and the frame step -------------------------------------------------------

// A moving signal ramp: the flow rule sees it move at 0.5 uv/s, but only a ramp steep
// enough (structure tensor trace above 20, fully from 200) is trusted. A flat one keeps
// what its neighbours and its own past give: here a uniform 0.2 uv/s that just fades.
TEST_F(PhysicsPassTest, FlatRegionTakesNoNewFlow)
{
    struct Case {
        const char* what;
        double slope; // signal per uv; the trace is 10.85 slope^2 away from the borders
        bool trusted;
    };
    const Case cases[] = {{"flat: trace 15.6", 1.2, false}, {"structured: trace 390", 6.0, true}};
    constexpr int w = 32, h = 12, kMargin = 5; // the window and its gradient taps reach 4 texels
    constexpr double kShiftPerFrame = 0.5 * k60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rig = MakeRig(w, h);
        ASSERT_TRUE(rig->Ready());
        rig->warmUp = 0;
        const Field before = Ramp(w, h, c.slope, 0);
        rig->SetMaskField(before);
        rig->Load(Field(w, h, {0.2, 0, 0, 0}), RecordedSignalOf(before));
        for (int n = 1; n <= 3; ++n) {
            rig->SetMaskField(Ramp(w, h, c.slope, kShiftPerFrame * n));
            const physref::Frame expected = rig->Expect(k60, 1.0f);
            rig->Run(k60, 1.0f);
            const Field physics = rig->Physics();
            for (int y = 0; y < h; ++y) // the ramp is constant along y
                for (int x = kMargin; x < w - kMargin; ++x) {
                    const size_t i = size_t(y) * w + x;
                    // The fixture must sit on the side of the threshold it claims.
                    ASSERT_EQ(expected.trace[i] >= 200, c.trusted) << expected.trace[i];
                    ASSERT_EQ(expected.trace[i] < 20, !c.trusted) << expected.trace[i];
                    ASSERT_NEAR(expected.flowX[i], 0.5 / 1.02, 0.01) << "the flow rule sees the motion";
                    if (c.trusted)
                        EXPECT_GT(physics.at(x, y).r, 0.25) << x << ", " << y;
                    else
                        EXPECT_NEAR(physics.at(x, y).r, 0.2 * std::pow(0.935507, n), 2e-6) << x << ", " << y;
                    EXPECT_NEAR(physics.at(x, y).g, 0, 1e-6);
                }
        }
    }
}

// The same signal change over a quarter of the time is four times the temporal derivative,
// so four times the flow.
TEST_F(PhysicsPassTest, QuarterFrameStepGivesFourfoldFlow)
{
    constexpr int w = 32, h = 12, kMargin = 5;
    constexpr double kSlope = 6.0, kShift = 0.003; // 0.18 and 0.72 uv/s: no limit touched
    auto firstWarmFrame = [&](float dt) {
        auto rig = MakeRig(w, h);
        rig->SetMaskField(Ramp(w, h, kSlope, 0));
        for (int n = 0; n < kColdFrames; ++n)
            rig->Run(dt, 1.0f);
        rig->SetMaskField(Ramp(w, h, kSlope, kShift));
        rig->Run(dt, 1.0f);
        return rig->Physics();
    };
    const Field at60 = firstWarmFrame(k60);
    const Field at240 = firstWarmFrame(k240);
    for (int y = 0; y < h; ++y)
        for (int x = kMargin; x < w - kMargin; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // vel = 0.6 x flow of 0.003 / 1.02 uv per frame.
            EXPECT_NEAR(at60.at(x, y).r, 0.6 * kShift / 1.02 * 60, 2e-3);
            EXPECT_NEAR(at240.at(x, y).r / at60.at(x, y).r, 4.0, 1e-3);
        }
}

// ---- The product's targets -------------------------------------------------------------------

// FieldTargets as Render creates them (RGBA16F, 480 x 16), the overload Render calls, a blob
// crossing the field. Half floats round every stored value to 11 significant bits, about
// 5e-4 relative; the reference reads the same stored halves each frame, so only the rounding
// of the outputs separates them: 1e-3 relative plus 1e-4 absolute. The pass also leaves
// the caller's framebuffer, viewport, program and texture bindings as they were, and the
// two pairs keep the same current index.
TEST_F(PhysicsPassTest, ProductFieldTargetsAt480x16)
{
    constexpr int w = fx::kFieldWidth, h = 16;
    FieldTargets targets;
    ASSERT_EQ(targets.Ensure({w, h}, false), Ensured::Made);

    // A sentinel framebuffer and state to come back to.
    ffglex::FFGLFBO host;
    ASSERT_TRUE(host.Initialise(8, 8, GL_RGBA8));
    glBindFramebuffer(GL_FRAMEBUFFER, host.GetGLID());
    glViewport(1, 2, 5, 6);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, host.GetTextureID());
    glActiveTexture(GL_TEXTURE0);

    int warmUp = kColdFrames;
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        Upload(targets.mask, Blob(w, h, 200 + 0.8 * n, 7.5 + 0.2 * n, 6.0));
        physref::Params params;
        params.texelX = fx::kFieldTexelX;
        params.texelY = 1.0f / h;
        params.dt = k60;
        params.warm = warmUp > 0 ? 0 : 1;
        params.inertia = 1.5;
        const physref::Frame expected =
            physref::Step(Read(targets.mask), Read(targets.physics.Current()), Read(targets.spring.Current()), params);

        PhysicsInputs in;
        in.maskField = targets.mask.GetTextureID();
        in.dt = k60;
        in.inertia = 1.5f;
        RunPhysicsPasses(in, warmUp, program_, quietProgram_, quad_, targets);
        EXPECT_EQ(targets.physics.CurrentIndex(), targets.spring.CurrentIndex());

        ExpectNear(Read(targets.spring.Current()), expected.spring, 1e-4, 1e-3, "spring field");
        ExpectNear(Read(targets.physics.Current()), expected.physics, 1e-4, 1e-3, "physics field");
        if (n == 7) {
            EXPECT_GT(MaxAbs(Read(targets.physics.Current()), 1), 0.1) << "the blob's motion shows";
        }

        GLint framebuffer = 0, viewport[4] = {}, program = 0, active = 0, bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(GLuint(framebuffer), host.GetGLID());
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 5, 6}));
        EXPECT_EQ(program, 0);
        EXPECT_EQ(active, GL_TEXTURE0);
        EXPECT_EQ(GLuint(bound), host.GetTextureID());
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targets.Release();
}

// ---- Quiet blocks ------------------------------------------------------------------------

// The quiet-block pass against the reference's rule, one non-zero texel at a time, near
// block borders, across the field's edges and in every channel. A block must be busy
// wherever a window of it touches a non-zero signal; the pass tests a square around the
// block, a little more than the window's plus-shaped taps touch, so it may also be busy
// where one lies within a texel of them, never farther. Channels that are no signal keep
// every block quiet. The field is cut short in both directions so that the last blocks
// are partial.
TEST_F(PhysicsPassTest, QuietBlocksAreWhereTheWindowReadsOnlyZeroSignal)
{
    constexpr int w = 37, h = 26;
    auto rig = MakeRig(w, h);
    ASSERT_TRUE(rig->Ready());
    const fx::Size grid = QuietGrid({w, h});
    ASSERT_EQ(grid, (fx::Size{5, 4}));

    struct Channel {
        const char* what;
        bool spring; // else the mask field
        double Rgba::*member;
    };
    const std::vector<Channel> channels = {
        {"mask field g", false, &Rgba::g},  {"mask field a", false, &Rgba::a},  {"spring field b", true, &Rgba::b},
        {"spring field a", true, &Rgba::a}, {"mask field r", false, &Rgba::r},  {"mask field b", false, &Rgba::b},
        {"spring field r", true, &Rgba::r}, {"spring field g", true, &Rgba::g},
    };
    // Either side of the reach from a block border (8, 16, 24, 32) and at the edges.
    const std::vector<int> xs = {0, 2, 3, 4, 12, 13, 19, 20, 21, 27, 28, 29, 36};
    const std::vector<int> ys = {0, 3, 4, 11, 12, 19, 20, 25};
    const auto footprints = physref::WindowFootprints(w, h, kQuietBlock);
    const auto nearFootprints = physref::WindowFootprints(w, h, kQuietBlock, 1);
    auto check = [&](const Field& maskField, const Field& springField, const std::string& what) {
        rig->SetMaskField(maskField);
        rig->Load(Field(w, h), springField);
        rig->Run(k60, 1.0f);
        const std::vector<bool> quiet = rig->QuietBlocks();
        const std::vector<bool> touched = physref::QuietBlocks(maskField, springField, footprints);
        const std::vector<bool> near = physref::QuietBlocks(maskField, springField, nearFootprints);
        ASSERT_EQ(quiet.size(), touched.size());
        for (size_t b = 0; b < quiet.size(); ++b) {
            EXPECT_FALSE(quiet[b] && !touched[b]) << what << ": block " << b << " quiet, but its windows read it";
            EXPECT_FALSE(!quiet[b] && near[b]) << what << ": block " << b << " busy, nothing non-zero near";
        }
    };
    for (const Channel& channel : channels) {
        for (int y : ys) {
            for (int x : xs) {
                Field maskField(w, h), springField(w, h);
                ((channel.spring ? springField : maskField).at(x, y).*channel.member) = 0.5;
                check(maskField, springField,
                      std::string(channel.what) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            }
        }
    }

    // Values that are zero and values that are not, in the middle block.
    const std::vector<std::pair<const char*, double>> values = {
        {"negative", -0.25}, {"minus zero", -0.0}, {"NaN", std::nan("")}, {"smallest float", 1.2e-38}};
    for (const auto& [what, value] : values) {
        Field maskField(w, h);
        maskField.at(20, 12).a = value;
        check(maskField, Field(w, h), what);
    }
    // All quiet, and none.
    check(Field(w, h), Field(w, h), "empty");
    check(Blob(w, h, 18, 13, 30), Field(w, h), "covered");
    EXPECT_EQ(rig->QuietBlocks(), std::vector<bool>(size_t(grid.width * grid.height), false));
}

// The physics pass leaves the window's sums at zero in quiet blocks instead of adding up
// its zeros: the same bits as a run that marks nothing quiet, frame after frame, while a
// performer moves through the field and its empty surroundings.
TEST_F(PhysicsPassTest, SkippingQuietBlocksChangesNoBit)
{
    // A program that marks no block quiet: every texel takes the whole window.
    fx::PassProgram neverQuiet;
    ASSERT_TRUE(neverQuiet.Compile(fx::PassVertexText(),
                                   std::string(fx::kGlslVersionLine) +
                                       "out vec4 fragColor;\nvoid main() { fragColor = vec4(0.0); }\n",
                                   kPhysicsQuietUniforms, "never quiet"));
    constexpr int w = 64, h = 40;
    auto skipping = MakeRig(w, h);
    Rig full(w, h, GL_RGBA32F, program_, neverQuiet, quad_);
    ASSERT_TRUE(skipping->Ready() && full.Ready());

    // The stored floats' bit patterns, so that even the sign of a zero counts.
    auto bits = [](const Field& field) {
        std::vector<uint32_t> values;
        for (const Rgba& t : field.texels)
            for (double v : {t.r, t.g, t.b, t.a}) {
                const float f = float(v);
                uint32_t b = 0;
                std::memcpy(&b, &f, sizeof b);
                values.push_back(b);
            }
        return values;
    };
    const float steps[] = {k60, k240, k15, k60};
    bool sawQuiet = false, sawBusy = false;
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const Field maskField = Blob(w, h, 16 + 1.5 * n, 18 + 0.4 * n, 6.0);
        skipping->SetMaskField(maskField);
        full.SetMaskField(maskField);
        skipping->Run(steps[n % 4], 2.0f);
        full.Run(steps[n % 4], 2.0f);
        EXPECT_TRUE(bits(skipping->Physics()) == bits(full.Physics())) << "physics field";
        EXPECT_TRUE(bits(skipping->Spring()) == bits(full.Spring())) << "spring field";
        for (bool quiet : skipping->QuietBlocks())
            (quiet ? sawQuiet : sawBusy) = true;
    }
    EXPECT_TRUE(sawQuiet && sawBusy) << "the sequence has to exercise both paths";
    EXPECT_GT(MaxAbs(skipping->Physics(), 0), 0.1) << "the blob's motion shows";
    neverQuiet.Release();
}

// The pass's own targets are made only for two complete pairs of one size, and serve only
// the pairs they were made for: FieldTargets::Exists relies on that to have them remade.
TEST_F(PhysicsPassTest, PhysicsTargetsServeOnlyThePairsTheyWereMadeFor)
{
    TargetPair physics, spring;
    ASSERT_TRUE(physics.Create(4, 4, GL_RGBA32F));
    PhysicsTargets own;
    EXPECT_FALSE(own.Create(physics, spring)) << "a half-made pair";
    EXPECT_FALSE(own.Serves(physics, spring)) << "a half-made pair";

    ASSERT_TRUE(spring.Create(4, 5, GL_RGBA32F));
    EXPECT_FALSE(own.Create(physics, spring)) << "pairs of different sizes";
    ASSERT_TRUE(spring.Create(4, 4, GL_RGBA32F));

    TargetPair otherPhysics, otherSpring;
    ASSERT_TRUE(otherPhysics.Create(4, 4, GL_RGBA32F) && otherSpring.Create(4, 4, GL_RGBA32F));
    ASSERT_TRUE(own.Create(otherPhysics, otherSpring));
    EXPECT_FALSE(own.Serves(physics, spring)) << "other pairs' targets";

    ASSERT_TRUE(own.Create(physics, spring));
    EXPECT_TRUE(own.Serves(physics, spring));
    EXPECT_FALSE(own.Serves(spring, physics)) << "pairs swapped";
}

} // namespace
