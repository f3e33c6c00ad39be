// Table tests of the pure pipeline rules: sizes, render scale, routing and clocks.
#include "fxbase/frame/PipelineRules.h"
#include "debris/DebrisMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

using namespace fx;

namespace fx {
// Readable failures for the tables below.
std::ostream& operator<<(std::ostream& os, Size s)
{
    // Declared in namespace fx so gtest finds it by argument-dependent lookup when printing a Size
    // in a failed EXPECT_EQ.
    return os << s.width << " x " << s.height;
}
} // namespace fx

namespace {

using fx::Size;
using std::nullopt;
using std::optional;

// A float NaN, because the parameters in these tables are optional<float>.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- Render scale ------------------------------------------------------------------------

struct ScaleCase {
    const char* what;
    // The option is the render-scale parameter as the host sends it; a missing value behaves like
    // 0, auto.
    optional<float> option;
    int width, height;
    float expected;
};

TEST(RenderScale, OptionAndViewportGiveTheScale)
{
    // Auto keeps about the pixel count of 3840 x 2160 (8294400): 5120 x 2880 gives sqrt(8294400 /
    // 14745600) = 0.75, and 8K gives 0.5. At 9 Mpx, 0.96 stays full; the cut lies between 3919 x
    // 2500 (9797500) and 3920 x 2500 (9800000). Options 1, 2 and 3 round half away to full, 75%
    // and 50%; anything else is auto.
    const std::vector<ScaleCase> cases = {
        {"auto, HD stays full", 0.0f, 1920, 1080, 1.0f},
        {"missing parameter is auto", nullopt, 1920, 1080, 1.0f},
        {"auto, 5K keeps a 4K pixel count", 0.0f, 5120, 2880, 0.75f},
        {"auto, 8K", 0.0f, 7680, 4320, 0.5f},
        {"auto, exactly 4K", 0.0f, 3840, 2160, 1.0f},
        {"auto, 3000 x 3000: 0.96 is not worth scaling", 0.0f, 3000, 3000, 1.0f},
        {"auto, 9.8 Mpx is just below the threshold", 0.0f, 3920, 2500,
         static_cast<float>(std::sqrt(8294400.0 / (3920.0 * 2500.0)))},
        {"auto, one column less is not", 0.0f, 3919, 2500, 1.0f},
        {"auto, empty viewport", 0.0f, 0, 0, 1.0f},
        {"auto, 1 x 1", 0.0f, 1, 1, 1.0f},
        {"auto, negative sides are not a huge viewport", 0.0f, -5120, -2880, 1.0f},
        {"full ignores the viewport", 1.0f, 5120, 2880, 1.0f},
        {"75%", 2.0f, 1920, 1080, 0.75f},
        {"50%", 3.0f, 1920, 1080, 0.5f},
        {"1.4 rounds to full", 1.4f, 7680, 4320, 1.0f},
        {"1.5 rounds half away from zero to 75%", 1.5f, 1920, 1080, 0.75f},
        {"2.5 rounds to 50%", 2.5f, 1920, 1080, 0.5f},
        {"3.5 is out of range: auto", 3.5f, 7680, 4320, 0.5f},
        {"4 is auto", 4.0f, 1920, 1080, 1.0f},
        {"-0.4 is auto", -0.4f, 5120, 2880, 0.75f},
        {"NaN is auto", kNaN, 5120, 2880, 0.75f},
        {"huge values are auto", 1e30f, 5120, 2880, 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(fx::RenderScale(c.option, c.width, c.height), c.expected);
    }
}

TEST(RenderScale, ScaledRenderingStartsBelow0999)
{
    // The scaled path starts strictly below 0.999, so 0.999 still draws at full size.
    EXPECT_FALSE(fx::RendersScaled(1.0f));
    EXPECT_FALSE(fx::RendersScaled(0.999f));
    EXPECT_TRUE(fx::RendersScaled(0.9989f));
    EXPECT_TRUE(fx::RendersScaled(0.75f));
}

// ---- Scaled output and stabilised input -------------------------------------------------

TEST(ScaledOutputSize, RoundsEachSideAndRaisesItTo16)
{
    struct Case {
        int width, height;
        float scale;
        Size expected;
        // The height before it is raised to 16; the pre-target rule reads this one, not the
        // clamped height.
        int unclampedHeight;
    };
    // Each side rounds half up and is raised to at least 16: 1919 × 0.5 = 959.5 gives 960, and 100
    // x 20 at 0.5 gives 50 x 10, raised to 50 x 16.
    const std::vector<Case> cases = {
        {1920, 1080, 1.0f, {1920, 1080}, 1080},
        {5120, 2880, 0.75f, {3840, 2160}, 2160},
        {100, 20, 0.5f, {50, 16}, 10}, // the pre rule sees the real height, 10
        {10, 10, 1.0f, {16, 16}, 10},
        {1919, 1079, 0.5f, {960, 540}, 540}, // 959.5 and 539.5 round up
        {0, 0, 1.0f, {16, 16}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        const fx::ScaledOutput out = fx::ScaledOutputSize(c.width, c.height, c.scale);
        EXPECT_EQ(out.size, c.expected);
        EXPECT_EQ(out.unclampedHeight, c.unclampedHeight);
    }
}

TEST(StabilisedInputSize, FollowsThePictureAndIsLimitedWhenScaled)
{
    struct Case {
        const char* what;
        Size picture;
        float scale;
        Size scaled;
        Size expected;
    };
    // At scale 0.999 or above the picture size is kept whatever the scaled output. When scaled,
    // each side is capped separately by the scaled output: 4096 x 1024 against 3840 x 2160 gives
    // 3840 x 1024. An empty picture becomes 1 x 1.
    const std::vector<Case> cases = {
        {"full scale keeps the picture size", {1920, 1080}, 1.0f, {1920, 1080}, {1920, 1080}},
        {"a picture smaller than the viewport", {192, 108}, 1.0f, {1920, 1080}, {192, 108}},
        {"0.999 is still full scale", {5120, 2880}, 0.999f, {5115, 2877}, {5120, 2880}},
        {"scaled: both sides limited", {5120, 2880}, 0.75f, {3840, 2160}, {3840, 2160}},
        {"scaled: only the larger side", {4096, 1024}, 0.75f, {3840, 2160}, {3840, 1024}},
        {"scaled: a small input is kept", {1280, 720}, 0.5f, {1920, 1080}, {1280, 720}},
        {"an empty picture still gets one texel", {0, 0}, 1.0f, {16, 16}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fx::StabilisedInputSize(c.picture, c.scale, c.scaled), c.expected);
    }
}

// ---- Fields ----------------------------------------------------------------------------------

TEST(FieldSize, Is480WideWithTheViewportsAspect)
{
    struct Case {
        int width, height, fieldHeight;
    };
    // Field height is 480 × height / width, rounded half away from zero, between 16 and 1920 (four
    // times the width). For example, 1080 x 1920 gives 853.33, so 853; 960 x 41 gives 20.5, so 21;
    // 4000 x 10 gives 1.2, so 16. A 0 x 0 viewport counts as 1 x 1 and gets 480 rows.
    const std::vector<Case> cases = {
        {1920, 1080, 270},     {1280, 720, 270}, {1080, 1920, 853}, // 853.33
        {640, 480, 360},       {960, 41, 21},                       // 20.5 rounds away from zero
        {4000, 10, 16},                                             // raised to the minimum
        {0, 0, 480},                                                // an unknown viewport counts as 1 x 1
        {270, 1080, 1920},                                          // exactly 1:4
        {269, 1080, 1920},                                          // 1927 rows asked: held at four times the width
        {16, 1080, 1920},                                           // an LED column: 32 400 rows asked
        {1, 2147483647, 1920},                                      // a ratio past what an int holds
        {-5, 10, 1920},                                             // a width below 1 counts as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(fx::FieldHeight(c.width, c.height), c.fieldHeight);
        // FieldSize must agree with FieldHeight and always be 480 wide.
        EXPECT_EQ(fx::FieldSize(c.width, c.height), (Size{480, c.fieldHeight}));
    }
}

TEST(FieldSize, TexelAndBlurStepsAreOneFieldTexel)
{
    // One texel is 1/480 across, as a float, and 1 / height down.
    const fx::Vec2f texel = fx::FieldTexel(270);
    EXPECT_EQ(texel.x, 0.0020833334f);
    EXPECT_EQ(texel.y, 1.0f / 270.0f);

    const fx::Vec2f h = fx::HorizontalBlurStep();
    EXPECT_EQ(h.x, 0.0020833334f);
    EXPECT_EQ(h.y, 0.0f);
    // The horizontal step needs no height because the field is always 480 wide; the vertical step
    // takes the field height.
    const fx::Vec2f v = fx::VerticalBlurStep(16);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 1.0f / 16.0f);
}

TEST(MaxUV, IsPictureOverTextureSize)
{
    // MaxUV is picture size over texture size per axis. A zero texture side gives 1, and so does a
    // texture side smaller than its picture.
    const fx::Vec2f padded = fx::MaxUV({12, 8}, {16, 16});
    EXPECT_EQ(padded.x, 0.75f);
    EXPECT_EQ(padded.y, 0.5f);
    const fx::Vec2f exact = fx::MaxUV({1920, 1080}, {1920, 1080});
    EXPECT_EQ(exact.x, 1.0f);
    EXPECT_EQ(exact.y, 1.0f);
    const fx::Vec2f odd = fx::MaxUV({1920, 1080}, {2048, 2048});
    EXPECT_EQ(odd.x, 1920.0f / 2048.0f);
    EXPECT_EQ(odd.y, 1080.0f / 2048.0f);
    const fx::Vec2f degenerate = fx::MaxUV({12, 8}, {0, 16});
    EXPECT_EQ(degenerate.x, 1.0f);
    EXPECT_EQ(degenerate.y, 0.5f);
    // No texture is smaller than its picture: a record that says so means the picture fills it.
    const fx::Vec2f small = fx::MaxUV({128, 72}, {64, 80});
    EXPECT_EQ(small.x, 1.0f);
    EXPECT_EQ(small.y, 72.0f / 80.0f);
}

// ---- Mask source -----------------------------------------------------------------------------

TEST(MaskMode, BackgroundIsSelectedByTheSourceWhateverTheScope)
{
    const struct {
        optional<float> maskSource;
        bool selected;
    } cases[] = {{nullopt, false}, {0.0f, false}, {1.0f, false}, {2.0f, true}, {2.2f, true}, {1.6f, true}};
    for (const auto& c : cases)
        EXPECT_EQ(fx::BackgroundSelected(c.maskSource), c.selected) << c.maskSource.value_or(-1.0f);
}

TEST(MaskMode, FullFrameScopeOverridesTheMaskSource)
{
    struct Case {
        const char* what;
        optional<float> maskSource, scope;
        float expected;
    };
    // A scope below 0.5 forces full frame whatever the source. Otherwise Background gets its own
    // mode, and other sources are passed through unrounded (0.6 stays 0.6).
    const std::vector<Case> cases = {
        {"both missing: alpha", nullopt, nullopt, 0.0f},
        {"luma key, no scope parameter", 1.0f, nullopt, 1.0f},
        {"luma key, person", 1.0f, 1.0f, 1.0f},
        {"luma key, full frame", 1.0f, 0.0f, fx::kMaskModeFullFrame},
        {"scope just below the half is full frame", 0.0f, 0.49f, fx::kMaskModeFullFrame},
        {"scope at the half is person", 1.0f, 0.5f, 1.0f},
        {"full frame without a mask source", nullopt, 0.0f, fx::kMaskModeFullFrame},
        {"background, person", 2.0f, 1.0f, fx::kMaskModeBackground},
        {"background, full frame", 2.0f, 0.0f, fx::kMaskModeFullFrame},
        {"the source is passed on unrounded", 0.6f, 1.0f, 0.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fx::MaskMode(c.maskSource, c.scope), c.expected);
    }
    // Full frame is its own mode, never the value of a label.
    EXPECT_NE(fx::kMaskModeFullFrame, fx::kMaskModeBackground);
    EXPECT_NE(fx::kMaskModeFullFrame, 1.0f);
    // Without the key parameter the luma key is 0.12.
    EXPECT_EQ(fx::LumaKey(nullopt), 0.12f);
    EXPECT_EQ(fx::LumaKey(0.3f), 0.3f);
}

// ---- Pixel budgets -----------------------------------------------------------------------

TEST(FitPixelBudget, ShrinksUniformlyAndTruncates)
{
    struct Case {
        const char* what;
        int width, height;
        double budget;
        Size expected;
    };
    // Over the budget, both sides shrink by sqrt(budget / area) and are truncated: 1920 x 1080 is
    // twice 1036800, so 1357.6 x 763.7 becomes 1357 x 763. For 8192 x 8 with a budget of 4096, the
    // factor 0.25 gives 2048 x 2; the height is raised to 8 while the width stays 2048. A budget
    // of 0 sets no limit.
    const std::vector<Case> cases = {
        {"within the budget", 1280, 720, 1036800, {1280, 720}},
        {"exactly the budget", 1440, 720, 1036800, {1440, 720}},
        {"twice the budget: 1/sqrt(2), truncated", 1920, 1080, 1036800, {1357, 763}},
        {"four times: halved", 3840, 2160, 2073600, {1920, 1080}},
        {"a thin strip keeps at least 8", 8192, 8, 4096, {2048, 8}},
        {"no budget", 3840, 2160, 0, {3840, 2160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fx::FitPixelBudget(c.width, c.height, c.budget), c.expected);
    }
}

TEST(PreTargetSize, KeepsAtLeast720LinesOnTallOutputsWithinTheBudget)
{
    struct Case {
        const char* what;
        int viewportWidth, viewportHeight;
        float renderScale, preScale;
        double budget;
        Size fixed;
        Size expected;
    };
    const double kBudget = fx::kDefaultPreBudget;
    // Pre scale 1 on HD, or 1.5 on 720p, both ask for 1920 x 1080, over the budget, so both become
    // 1357 x 763.
    const std::vector<Case> cases = {
        {"HD: 540 lines would be too few", 1920, 1080, 1.0f, 0.5f, kBudget, {}, {1280, 720}},
        {"720p: full size", 1280, 720, 1.0f, 0.5f, kBudget, {}, {1280, 720}},
        {"4K: half size is over the budget", 3840, 2160, 1.0f, 0.5f, kBudget, {}, {1357, 763}},
        {"5K rendered at 0.75 is the 4K case", 5120, 2880, 0.75f, 0.5f, kBudget, {}, {1357, 763}},
        {"HD at pre scale 1 is over the budget", 1920, 1080, 1.0f, 1.0f, kBudget, {}, {1357, 763}},
        {"small output: a scale above 1 is kept", 1280, 720, 1.0f, 1.5f, kBudget, {}, {1357, 763}},
        // The unclamped height (10) decides, the size comes from the clamped output (50 x 16).
        {"tiny output: full size", 100, 20, 0.5f, 0.5f, kBudget, {}, {50, 16}},
        {"a tiny budget acts as 4096 pixels", 1920, 1080, 1.0f, 0.5f, 100, {}, {85, 48}},
        {"a fixed size wins", 3840, 2160, 1.0f, 0.5f, kBudget, {256, 128}, {256, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fx::ScaledOutput out = fx::ScaledOutputSize(c.viewportWidth, c.viewportHeight, c.renderScale);
        EXPECT_EQ(fx::PreTargetSize(out, c.preScale, c.budget, c.fixed), c.expected);
    }
}

// ---- Main-pass routing -------------------------------------------------------------------

TEST(MainPassRouting, DebrisNeedsAMaterialAndAnAmount)
{
    struct Case {
        const char* what;
        optional<float> material, debris;
        bool wanted;
    };
    // The material rounds half away (0.4 is None, 0.5 is the first material; NaN is None). The
    // amount must be strictly above 0.001, and both values must be present.
    const std::vector<Case> cases = {
        {"both missing", nullopt, nullopt, false},    {"material None", 0.0f, 1.0f, false},
        {"0.4 rounds to None", 0.4f, 1.0f, false},    {"0.5 rounds to the first material", 0.5f, 1.0f, true},
        {"amount at the floor", 2.0f, 0.001f, false}, {"amount just above", 2.0f, 0.0011f, true},
        {"amount missing", 2.0f, nullopt, false},     {"material missing", nullopt, 1.0f, false},
        {"NaN material is None", kNaN, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DebrisWanted(c.material, c.debris), c.wanted);
    }
}

TEST(MainPassRouting, DebrisThenScaledOutputThenHost)
{
    using fx::MainPassTarget;
    struct Case {
        const char* what;
        bool debrisActive;
        float scale;
        bool scaledReady;
        MainPassTarget expected;
    };
    // Debris takes the Fx target even when scaled. Otherwise ScaledOutput is used only below 0.999
    // with its target ready, and only that target needs the final copy.
    const std::vector<Case> cases = {
        {"debris at full scale", true, 1.0f, false, MainPassTarget::Fx},
        {"debris wins over scaling", true, 0.75f, true, MainPassTarget::Fx},
        {"full scale draws straight", false, 1.0f, true, MainPassTarget::HostFramebuffer},
        {"0.999 draws straight", false, 0.999f, true, MainPassTarget::HostFramebuffer},
        {"scaled", false, 0.75f, true, MainPassTarget::ScaledOutput},
        {"scaled target missing: straight", false, 0.75f, false, MainPassTarget::HostFramebuffer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MainPassTarget target = fx::RouteMainPass(c.debrisActive, c.scale, c.scaledReady);
        EXPECT_EQ(target, c.expected);
        EXPECT_EQ(fx::NeedsFinalCopy(target), c.expected == MainPassTarget::ScaledOutput);
    }
}

// ---- Clocks ------------------------------------------------------------------------------

struct Tick {
    double now;
    float dt;
};

// Ticks run in order on one FrameStep, so each expected step depends on the ticks before it; both
// the return value and the stored dt are checked.
void ExpectSteps(fx::FrameStep& step, const std::vector<Tick>& ticks)
{
    for (const Tick& t : ticks) {
        SCOPED_TRACE(testing::Message() << "host time " << t.now);
        EXPECT_FLOAT_EQ(step.Update(t.now), t.dt);
        EXPECT_FLOAT_EQ(step.dt, t.dt);
    }
}

TEST(FrameStep, ClampsTheHostTimeDifference)
{
    fx::FrameStep step;
    EXPECT_FLOAT_EQ(step.dt, 1.0f / 60.0f);
    // Worked: 9.08 - 9.022 = 0.058 lies inside [1/240, 1/15]; 0.0675 is just over 1/15, so it is
    // clamped. A 4.48 s jump gives 1/15 with no reset. An equal time or a backwards time gives
    // 1/60, and the backwards time becomes the new previous time.
    ExpectSteps(step, {
                          {5.0, 1.0f / 60.0f}, // no previous time
                          {5.02, 0.02f},
                          {5.02, 1.0f / 60.0f}, // standing still
                          {5.02, 1.0f / 60.0f},
                          {4.5, 1.0f / 60.0f}, // running backwards
                          {4.52, 0.02f},       // ...then counts from where it went
                          {9.0, 1.0f / 15.0f}, // first frame after a pause
                          {9.02, 0.02f},
                          {9.021, 1.0f / 240.0f}, // 1 ms apart
                          {9.022, 1.0f / 240.0f},
                          {9.08, 0.058f},
                          {9.1475, 1.0f / 15.0f}, // 0.0675 is just above 1/15
                      });
}

TEST(FrameStep, ResetAndUnusableTimes)
{
    fx::FrameStep step;
    ExpectSteps(step, {{1.0, 1.0f / 60.0f}, {1.03, 0.03f}});
    step.Reset(); // e.g. the field targets were re-created
    EXPECT_FALSE(step.lastTime.has_value());
    ExpectSteps(step, {{1.06, 1.0f / 60.0f}, {1.07, 0.01f}});

    // A NaN time gives the default step and is not taken as the previous time.
    ExpectSteps(step, {{std::nan(""), 1.0f / 60.0f}, {2.0, 1.0f / 60.0f}, {2.01, 0.01f}});
}

TEST(FrameStep, NegativeHostTimesStillStep)
{
    // A host clock below zero is still a clock: only a missing previous time gives 1/60.
    fx::FrameStep step;
    // From -2.97 to 0.0 is 2.97 s, clamped to 1/15.
    ExpectSteps(step, {{-3.0, 1.0f / 60.0f}, {-2.98, 0.02f}, {-2.97, 0.01f}, {0.0, 1.0f / 15.0f}});
}

TEST(BarClock, CountsBarsWhenThePhaseWraps)
{
    fx::BarClock clock;
    struct Frame {
        float phase, beatClock;
    };
    // The beat clock is bars counted so far plus the phase. Drops of 0.8 and 0.55 count a new bar;
    // a drop of 0.4 does not, so 0.4 → 0.0 reads 1.0.
    const std::vector<Frame> frames = {
        {0.1f, 0.1f}, {0.5f, 0.5f},   {0.9f, 0.9f}, {0.1f, 1.1f}, // 0.9 -> 0.1 wrapped
        {0.4f, 1.4f}, {0.0f, 1.0f},                               // 0.4 -> 0.0 is a step back, not a new bar
        {0.7f, 1.7f}, {0.15f, 2.15f},                             // 0.7 -> 0.15 wrapped
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "phase " << f.phase);
        EXPECT_FLOAT_EQ(clock.Update(f.phase), f.beatClock);
    }
    // Passes before the main pass see the previous bar count and do not advance it.
    EXPECT_FLOAT_EQ(clock.Peek(0.05f), 2.05f);
    EXPECT_FLOAT_EQ(clock.bars, 2.0f);
    EXPECT_FLOAT_EQ(clock.lastPhase, 0.15f);
}

} // namespace
