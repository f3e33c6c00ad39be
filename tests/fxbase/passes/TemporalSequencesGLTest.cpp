// The temporal passes over sequences of frames, driven the way Render drives them: the
// stabilisation step's state machine decides what runs and how warm, the pass functions run,
// and the pairs carry the history. Checked against the behaviour the rules promise (filter
// curves, colour fill-in, thresholds, trails per second, cold frames), mostly on uniform
// fields where the expected value has a closed form.
#include "TemporalGlRig.h"

#include "fxbase/passes/InputStabiliserPass.h"
#include "fxbase/passes/MaskSmoothingPass.h"
#include "fxbase/passes/MotionPass.h"
#include "fxbase/passes/RevealPass.h"
#include "fxbase/frame/TemporalTargets.h"
#include "fxbase/frame/TemporalRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace temporaltest {
namespace {

constexpr float kDt60 = fx::kDefaultFrameStep;
constexpr float kDt30 = 1.0f / 30.0f;
// A chain whose pairs are made as the product makes them (TemporalTargets).
constexpr GLenum kProductPairs = GL_NONE;

Rgba Grey(double straight, double alpha)
{
    return {straight * alpha, straight * alpha, straight * alpha, alpha};
}

double MaxOf(const Image& image, double Rgba::*channel)
{
    double m = -INFINITY;
    for (const Rgba& t : image.texels)
        m = std::max(m, t.*channel);
    return m;
}
double MinOf(const Image& image, double Rgba::*channel)
{
    double m = INFINITY;
    for (const Rgba& t : image.texels)
        m = std::min(m, t.*channel);
    return m;
}

// ---- Stabilisation step with the stabiliser and the reveal -----------------------------------

// The stabilisation step of one instance: state, pairs and the input it is fed.
class StabilisationChain {
public:
    StabilisationChain(const fx::PassProgram& stabiliser, const fx::PassProgram& revealProgram,
                       const ffglex::FFGLScreenQuad& quad, GLenum format, fx::Size size)
        : stabiliser_(stabiliser), reveal_(revealProgram), quad_(quad), format_(format), size_(size)
    {
        EXPECT_TRUE(input_.Initialise(size.width, size.height, GL_RGBA32F));
    }

    // One frame with a uniform input; S and M as decided for this frame.
    fx::StabilisationFrame Frame(Rgba input, bool stabilise, bool history, float amin,
                                 float thr = fx::RevealThreshold(std::nullopt),
                                 float decay = fx::RevealDecay(std::nullopt, kDt60))
    {
        Upload(input_, Image(size_.width, size_.height, input));
        fx::StabilisationRequest request;
        request.stabilise = stabilise;
        request.history = history;
        request.motionParametersExist = true;
        const fx::StabilisationFrame frame = fx::AdvanceStabilisation(
            state, request, fx::StabilisationStepWanted(request) ? EnsurePairs() : Ensured::Kept);
        if (frame.runStabiliser)
            RunInputStabiliser({input_.GetTextureID(), amin, frame.stabiliserWarm}, stabiliser_, quad_, stabilised);
        if (frame.runReveal)
            RunRevealPass({thr, decay, frame.revealWarm}, reveal_, quad_, stabilised, reveal);
        return frame;
    }

    fx::StabilisationState state;
    TemporalTargets product;
    TargetPair& stabilised = product.stabilised;
    TargetPair& reveal = product.reveal;

private:
    Ensured EnsurePairs()
    {
        if (format_ == kProductPairs)
            return product.Ensure(size_, true);
        if (stabilised.IsComplete() && reveal.IsComplete())
            return Ensured::Kept;
        // Float pairs for exact curves; cleared like the product's.
        const bool ok =
            stabilised.Create(size_.width, size_.height, format_) && reveal.Create(size_.width, size_.height, format_);
        stabilised.ClearToTransparent();
        reveal.ClearToTransparent();
        return ok ? Ensured::Made : Ensured::Missing;
    }

    const fx::PassProgram& stabiliser_;
    const fx::PassProgram& reveal_;
    const ffglex::FFGLScreenQuad& quad_;
    GLenum format_;
    fx::Size size_;
    ffglex::FFGLFBO input_;
};

class StabiliserSequence : public TemporalGlTest {
protected:
    StabilisationChain Chain(GLenum format, fx::Size size = {4, 3})
    {
        return StabilisationChain(stabiliser, reveal, quad, format, size);
    }
};

// Edge_Smooth 0.8 at 60 frames per second: a small alpha step (0.05) is filtered at the
// floor rate, 1 - 0.72^n of it after n frames; a step in the ramp is taken mostly at once,
// a step of 0.5 entirely. In the product's 16-bit pair every frame rounds, but the error
// stays within 0.5 / 65535 / amin, under two steps.
TEST_F(StabiliserSequence, AlphaStepsFollowTheFloorRateOrPassAtOnce)
{
    const float amin = fx::StabiliserBlendFloor(fx::EdgeSmooth(std::nullopt), kDt60);
    ASSERT_NEAR(amin, 0.28, 1e-6);
    struct Case {
        double from, to;
        std::function<double(int n)> expected; // alpha after n frames at `to`
    };
    const double ramp = 0.28 + temporalref::Smoothstep(0.1, 0.45, 0.3);
    const std::vector<Case> cases = {
        {0.4, 0.45, [](int n) { return 0.4 + 0.05 * (1 - std::pow(0.72, n)); }},
        {0.6, 0.55, [](int n) { return 0.6 - 0.05 * (1 - std::pow(0.72, n)); }},
        {0.4, 0.9, [](int) { return 0.9; }},
        {0.8, 0.3, [](int) { return 0.3; }},
        // k = 0.28 + smoothstep(0.1, 0.45, 0.3) is above 0.9: most of it at once, the rest
        // at the floor rate once the remainder is small.
        {0.4, 0.7, [ramp](int n) { return n == 1 ? 0.4 + 0.3 * std::min(1.0, ramp) : -1; }},
    };
    struct Format {
        GLenum format;
        double tolerance;
    };
    for (const Format& f : {Format{GL_RGBA32F, 1e-5}, Format{kProductPairs, 2 * 0.5 / 65535.0 / amin}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (f.format == kProductPairs ? "product pairs " : "RGBA32F ") << c.from << " -> " << c.to);
            StabilisationChain chain = Chain(f.format);
            // Two cold frames pass the input through, the third settles on it.
            for (int i = 0; i < 3; ++i)
                chain.Frame(Grey(0.5, c.from), true, false, amin);
            ExpectNear(Read(chain.stabilised.Current()), Image(4, 3, Grey(0.5, c.from)), f.tolerance, "settled");
            for (int n = 1; n <= 8; ++n) {
                const fx::StabilisationFrame frame = chain.Frame(Grey(0.5, c.to), true, false, amin);
                ASSERT_TRUE(frame.runStabiliser && frame.stabiliserWarm);
                const double expected = c.expected(n);
                if (expected < 0)
                    break;
                const Image out = Read(chain.stabilised.Current());
                EXPECT_NEAR(MinOf(out, &Rgba::a), expected, f.tolerance) << "frame " << n;
                EXPECT_NEAR(MaxOf(out, &Rgba::a), expected, f.tolerance) << "frame " << n;
            }
        }
    }
}

// Where the current alpha has (nearly) vanished, the colour of the previous frame fills in,
// times the new alpha, and keeps doing so while the edge stays faint; from 0.02 up the
// current colour is used again.
TEST_F(StabiliserSequence, FadingEdgeKeepsThePreviousColour)
{
    const float amin = fx::StabiliserBlendFloor(0.8f, kDt60);
    const Rgba before{0.6 * 0.8, 0.3 * 0.8, 0.9 * 0.8, 0.8};
    const Rgba previousColour{0.6, 0.3, 0.9, 0};
    const Rgba red{1, 0, 0, 0};
    struct Case {
        const char* what;
        double alpha; // current alpha, with a red straight colour
        double expectedAlpha;
        Rgba expectedColour; // straight colour of the output
    };
    // Every alpha drop here is at least 0.45: taken at once.
    const std::vector<Case> cases = {
        {"alpha 0.01 keeps the colour", 0.01, 0.01, previousColour},
        {"alpha 0.02 still keeps it", 0.02, 0.02, previousColour},
        {"alpha 0.03 shows its own colour", 0.03, 0.03, red},
        {"alpha 0.3 shows its own colour", 0.3, 0.3, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StabilisationChain chain = Chain(GL_RGBA32F);
        for (int i = 0; i < 3; ++i)
            chain.Frame(before, true, false, amin);
        // Two faint frames in a row: the second fills in from the first's fill-in.
        for (int frame = 0; frame < 2; ++frame) {
            chain.Frame({red.r * c.alpha, 0, 0, c.alpha}, true, false, amin);
            const Image out = Read(chain.stabilised.Current());
            for (const Rgba& t : out.texels) {
                ASSERT_NEAR(t.a, c.expectedAlpha, 1e-6);
                EXPECT_NEAR(t.r / t.a, c.expectedColour.r, 1e-4) << "frame " << frame;
                EXPECT_NEAR(t.g / t.a, c.expectedColour.g, 1e-4) << "frame " << frame;
                EXPECT_NEAR(t.b / t.a, c.expectedColour.b, 1e-4) << "frame " << frame;
            }
        }
    }
}

// The first two frames after the pairs are made, and after the step switches back on, pass
// the input through: no blending with the cleared or stale history.
TEST_F(StabiliserSequence, ColdFramesPassTheInputThrough)
{
    const float amin = fx::StabiliserBlendFloor(0.8f, kDt60);
    StabilisationChain chain = Chain(GL_RGBA32F);
    const Rgba inputs[] = {Grey(0.5, 0.7), Grey(0.5, 0.75), Grey(0.5, 0.8)};
    for (int i = 0; i < 2; ++i) {
        const fx::StabilisationFrame frame = chain.Frame(inputs[i], true, false, amin);
        EXPECT_FALSE(frame.stabiliserWarm);
        ExpectNear(Read(chain.stabilised.Current()), Image(4, 3, inputs[i]), 1e-6, "cold frame");
    }
    chain.Frame(inputs[2], true, false, amin);
    EXPECT_NEAR(Read(chain.stabilised.Current()).at(0, 0).a, 0.75 + 0.05 * 0.28, 1e-5) << "warm";

    // Off for a frame (neither S nor M), then on with a different alpha: cold again.
    EXPECT_FALSE(chain.Frame(Grey(0.5, 0.2), false, false, amin).runStabiliser);
    chain.Frame(Grey(0.5, 0.77), true, false, amin);
    ExpectNear(Read(chain.stabilised.Current()), Image(4, 3, Grey(0.5, 0.77)), 1e-6, "cold after restart");
}

// ---- Reveal ---------------------------------------------------------------------------------

// Frames straight after the pairs are made (and after history switches on) detect nothing
// and add no history, even though the input changes every frame; the old trail keeps
// fading. The reveal waits for the stabiliser's warm-up too.
TEST_F(StabiliserSequence, RevealDetectsNothingWhileCold)
{
    const float amin = 1.0f; // no smoothing, so every input change reaches the reveal
    StabilisationChain chain = Chain(kProductPairs, {6, 5});
    const Rgba dark = Grey(0.1, 1), bright = Grey(0.9, 1);
    for (int i = 0; i < 2; ++i) {
        const fx::StabilisationFrame frame = chain.Frame(i % 2 ? bright : dark, false, true, amin);
        ASSERT_TRUE(frame.runReveal);
        EXPECT_FALSE(frame.revealWarm);
        const Image out = Read(chain.reveal.Current());
        EXPECT_EQ(MaxOf(out, &Rgba::g), 0.0) << "raw, cold frame " << i;
        EXPECT_EQ(MaxOf(out, &Rgba::r), 0.0) << "history, cold frame " << i;
    }
    EXPECT_TRUE(chain.Frame(dark, false, true, amin).revealWarm);
    Image out = Read(chain.reveal.Current());
    EXPECT_EQ(MinOf(out, &Rgba::g), 1.0) << "first warm frame sees the change";
    EXPECT_EQ(MinOf(out, &Rgba::r), 1.0);

    // History off for a frame (the stabiliser keeps running), then on again: two cold frames
    // in which the trail only fades.
    chain.Frame(bright, true, false, amin);
    double trail = 1.0;
    const double decay = fx::RevealDecay(std::nullopt, kDt60);
    for (int i = 0; i < 2; ++i) {
        const fx::StabilisationFrame frame = chain.Frame(i % 2 ? bright : dark, true, true, amin);
        EXPECT_FALSE(frame.revealWarm);
        trail *= decay;
        out = Read(chain.reveal.Current());
        EXPECT_EQ(MaxOf(out, &Rgba::g), 0.0) << "raw after history restarts, frame " << i;
        EXPECT_NEAR(MinOf(out, &Rgba::r), trail, 2.0 / 65535.0) << "trail fades, frame " << i;
        EXPECT_NEAR(MaxOf(out, &Rgba::r), trail, 2.0 / 65535.0);
    }
}

class RevealSequence : public TemporalGlTest {
protected:
    // A stabilised pair whose two members are written directly, and the reveal pair.
    void Make(GLenum revealFormat, fx::Size size)
    {
        ASSERT_TRUE(stabilised.Create(size.width, size.height, GL_RGBA32F));
        ASSERT_TRUE(pair.Create(size.width, size.height, revealFormat));
        pair.ClearToTransparent();
        size_ = size;
    }
    // One reveal pass comparing `current` with `previous`.
    Image Step(const Image& previous, const Image& current, float thr, float decay, bool warm = true)
    {
        Upload(stabilised.Next(), previous);
        Upload(stabilised.Current(), current);
        RunRevealPass({thr, decay, warm}, reveal, quad, stabilised, pair);
        return Read(pair.Current());
    }
    // Both pairs as the product makes them.
    void MakeProductPairs(fx::Size size)
    {
        product.Release(); // fresh, cleared pairs for every case
        ASSERT_EQ(product.Ensure(size, true), Ensured::Made);
        size_ = size;
    }
    Image Uniform(Rgba value) const { return Image(size_.width, size_.height, value); }

    TemporalTargets product;
    TargetPair& stabilised = product.stabilised;
    TargetPair& pair = product.reveal;
    fx::Size size_;
};

// Noise is ignored: a single changed pixel, inside or on the border, gives raw 0 at every
// texel; an area of changed pixels at least three texels wide gives raw 1 inside it.
TEST_F(RevealSequence, IsolatedPixelsAreIgnoredAndAreasCount)
{
    constexpr int w = 9, h = 7;
    Make(GL_RGBA32F, {w, h});
    const Rgba still = Grey(0.3, 0.9), moved = Grey(0.8, 0.9);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changed;
        std::vector<std::pair<int, int>> full; // texels where raw must be 1; empty: raw 0 everywhere
    };
    std::vector<std::pair<int, int>> block, column;
    for (int y = 2; y <= 4; ++y)
        for (int x = 3; x <= 5; ++x)
            block.push_back({x, y});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x <= 2; ++x)
            column.push_back({x, y});
    std::vector<std::pair<int, int>> columnMiddle;
    for (int y = 0; y < h; ++y)
        columnMiddle.push_back({1, y});
    const std::vector<Case> cases = {
        {"single interior pixel", {{4, 3}}, {}},
        {"single pixel on the bottom border", {{4, 0}}, {}},
        {"single pixel on the left border", {{0, 3}}, {}},
        {"two separate pixels", {{2, 2}, {6, 4}}, {}},
        {"3 x 3 block", block, {{4, 3}}},
        {"3-wide column along the border, all rows", column, columnMiddle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image current = Uniform(still);
        for (auto [x, y] : c.changed)
            current.at(x, y) = moved;
        const Image out = Step(Uniform(still), current, 0.074f, 0.92f);
        if (c.full.empty()) {
            EXPECT_EQ(MaxOf(out, &Rgba::g), 0.0);
        }
        for (auto [x, y] : c.full)
            EXPECT_EQ(out.at(x, y).g, 1.0) << "at " << x << ", " << y;
    }
}

// Alpha alone counts with weight 0.8: at the default threshold 0.074 a change of 0.1 (0.08)
// counts and one of 0.09 (0.072) does not. The premultiplied colour stays the same, so the
// luma the pass compares does not move.
TEST_F(RevealSequence, AlphaOnlyChangeCountsWithWeight)
{
    Make(GL_RGBA32F, {5, 4});
    const float thr = fx::RevealThreshold(std::nullopt);
    ASSERT_NEAR(thr, 0.074, 1e-6);
    struct Case {
        double alphaChange;
        double raw;
    };
    for (const Case& c : {Case{0.1, 1.0}, Case{-0.1, 1.0}, Case{0.09, 0.0}, Case{-0.09, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "alpha change " << c.alphaChange);
        const Rgba before{0.2, 0.2, 0.2, 0.5};
        const Rgba after{0.2, 0.2, 0.2, 0.5 + c.alphaChange};
        const Image out = Step(Uniform(before), Uniform(after), thr, 0.92f);
        EXPECT_EQ(MinOf(out, &Rgba::g), c.raw);
        EXPECT_EQ(MaxOf(out, &Rgba::g), c.raw);
    }
}

// Trails follow time, not frames, on the pair the product keeps them in. A uniform trail of
// 1, left by one moving frame, falls below 0.02 (where the wrapper stops showing it) within
// two frames of the time at which Motion_Decay^(60 t) does, at 60, 144 and 240 frames per
// second; every frame it holds the rule's value as the pair stores it; and past what shows
// it still reaches 0, before the ideal curve falls below half a step of the pair: rounding
// never holds it.
TEST_F(RevealSequence, TrailLengthFollowsTimeOnTheProductsPair)
{
    constexpr double kShows = 0.02;
    constexpr double kHalfStep = 0.5 / 65535.0;
    for (const float motionDecay : {0.92f, 0.99f}) {
        for (const double fps : {60.0, 144.0, 240.0}) {
            SCOPED_TRACE(testing::Message() << "Motion_Decay " << motionDecay << " at " << fps << " fps");
            MakeProductPairs({5, 4});
            const Image still = Uniform(Grey(0.5, 1)), moved = Uniform(Grey(0.9, 1));
            const float decay = fx::RevealDecay(motionDecay, float(1.0 / fps));
            const float thr = fx::RevealThreshold(std::nullopt);
            Image trail = Step(still, moved, thr, decay);
            ASSERT_EQ(MinOf(trail, &Rgba::r), 1.0);

            const double perSecond = 60.0 * std::log(double(motionDecay));
            const int idealBelowShows = int(std::ceil(std::log(kShows) / perSecond * fps));
            const int lastFrame = int(std::ceil(std::log(kHalfStep) / perSecond * fps));
            int belowShows = -1, zero = -1, mismatch = -1;
            std::string mismatchText;
            for (int n = 1; n <= lastFrame && zero < 0; ++n) {
                const Image out = Step(moved, moved, thr, decay);
                temporalref::RevealParams r;
                r.thr = thr;
                r.decay = decay;
                const Image expected = temporalref::AsRg16(temporalref::Reveal(moved, moved, trail, r));
                // Rounding ties aside, the stored value is the reference's.
                const double off = std::max(std::abs(MinOf(out, &Rgba::r) - expected.at(0, 0).r),
                                            std::abs(MaxOf(out, &Rgba::r) - expected.at(0, 0).r));
                if (mismatch < 0 && off > 1.0 / 65535.0 + 1e-7) {
                    mismatch = n;
                    mismatchText = "stored " + std::to_string(out.at(0, 0).r) + ", the rule gives " +
                                   std::to_string(expected.at(0, 0).r);
                }
                const double value = MaxOf(out, &Rgba::r);
                if (belowShows < 0 && value < kShows)
                    belowShows = n;
                if (value == 0.0)
                    zero = n;
                trail = out;
            }
            EXPECT_LT(mismatch, 0) << "frame " << mismatch << ": " << mismatchText;
            EXPECT_NEAR(belowShows, idealBelowShows, 2)
                << "frames until the trail no longer shows (" << belowShows / fps << " s, ideal "
                << idealBelowShows / fps << " s)";
            EXPECT_GT(zero, 0) << "the trail never reached 0; it holds " << MaxOf(trail, &Rgba::r);
        }
    }
}

// ---- Motion pass ----------------------------------------------------------------------------

class MotionSequence : public TemporalGlTest {
protected:
    // A fresh motion field at the product's format, cleared, with its warm-up restarted.
    void Make(fx::Size size, GLenum format = GL_RGBA16F)
    {
        ASSERT_TRUE(field.Create(size.width, size.height, format));
        field.ClearToTransparent();
        ASSERT_TRUE(input.Initialise(size.width * 2, size.height * 2, GL_RGBA32F));
        warmUp = fx::kColdFrames;
        size_ = size;
    }
    // One motion pass over a uniform input.
    Image Step(Rgba value, float sens, float decay)
    {
        Upload(input, Image(input.GetWidth(), input.GetHeight(), value));
        MotionPassInputs in;
        in.inputTexture = input.GetTextureID();
        in.maxUV = {1, 1};
        in.fieldTexel = {1.0f / size_.width, 1.0f / size_.height};
        in.sens = sens;
        in.decay = decay;
        in.warm = fx::ConsumeWarmUp(warmUp);
        RunMotionPass(in, motion, quad, field);
        return Read(field.Current());
    }

    TargetPair field;
    ffglex::FFGLFBO input;
    int warmUp = 0;
    fx::Size size_;
};

// Sensitivity 0 needs a luma change above 0.14 and reaches raw 1 at 0.37; sensitivity 1
// registers from 0.012 and reaches 1 at 0.05. Either direction of change counts.
TEST_F(MotionSequence, SensitivitySetsTheLumaThresholds)
{
    struct Case {
        float sens;
        double change;
        double rawMin, rawMax;
    };
    const std::vector<Case> cases = {
        {0.0f, 0.13, 0, 0},       {0.0f, 0.14, 0, 1e-6},   {0.0f, 0.16, 0.01, 0.1},  {0.0f, 0.37, 0.9999, 1},
        {0.0f, -0.37, 0.9999, 1}, {0.0f, 0.5, 1, 1},       {1.0f, 0.011, 0, 0},      {1.0f, 0.012, 0, 1e-6},
        {1.0f, 0.02, 0.1, 0.5},   {1.0f, 0.05, 0.9999, 1}, {1.0f, -0.05, 0.9999, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sens " << c.sens << " luma change " << c.change);
        Make({6, 4});
        // Two cold frames and a still one settle the reference luma at 0.5, which the half
        // float field holds exactly.
        for (int i = 0; i < 3; ++i)
            Step(Grey(0.5, 1), c.sens, 0.9f);
        const Image out = Step(Grey(0.5 + c.change, 1), c.sens, 0.9f);
        EXPECT_GE(MinOf(out, &Rgba::g), c.rawMin);
        EXPECT_LE(MaxOf(out, &Rgba::g), c.rawMax);
    }
}

// The motion pass compares the luma of the premultiplied colour: a change of alpha alone
// moves nothing there, while the same scene with a luma change does register.
TEST_F(MotionSequence, AlphaOnlyChangeDoesNotCount)
{
    Make({6, 4});
    const float sens = fx::MotionPassSens(std::nullopt);
    for (int i = 0; i < 3; ++i)
        Step({0.2, 0.2, 0.2, 0.5}, sens, 0.9f);
    EXPECT_EQ(MaxOf(Step({0.2, 0.2, 0.2, 0.9}, sens, 0.9f), &Rgba::g), 0.0) << "alpha 0.5 -> 0.9";
    EXPECT_GT(MinOf(Step({0.5, 0.5, 0.5, 0.9}, sens, 0.9f), &Rgba::g), 0.5) << "luma 0.2 -> 0.5";
}

// A new field's first two passes only write the reference luma: raw 0 and no history while
// the input jumps from the cleared field's 0 and back.
TEST_F(MotionSequence, ColdFramesDetectNothing)
{
    Make({6, 4});
    const Rgba frames[] = {Grey(0.9, 1), Grey(0.1, 1)};
    for (int i = 0; i < 2; ++i) {
        const Image out = Step(frames[i], 1.0f, 0.9f);
        EXPECT_EQ(MaxOf(out, &Rgba::g), 0.0) << "raw, cold frame " << i;
        EXPECT_EQ(MaxOf(out, &Rgba::r), 0.0) << "history, cold frame " << i;
        EXPECT_NEAR(MinOf(out, &Rgba::b), frames[i].r, 1e-3) << "reference luma, cold frame " << i;
    }
    EXPECT_EQ(MinOf(Step(Grey(0.9, 1), 1.0f, 0.9f), &Rgba::g), 1.0) << "first warm frame";
}

// ---- Trails per second ------------------------------------------------------------------------

// Both trails fade per second, not per frame: after the same time at 30 and at 60 frames per
// second they hold the same value, Motion_Decay to the power of 60 x seconds. Uniform fields
// keep the neighbour blur out of it; float targets keep storage rounding out of it.
class TrailSequence : public TemporalGlTest {};

TEST_F(TrailSequence, TrailsFadePerSecondNotPerFrame)
{
    const float motionDecay = 0.97f;
    const double seconds[] = {0.2, 0.5, 1.0}; // whole frames at both rates
    // Trail left by one moving frame, then `frames` still frames at step dt, per pass.
    auto motionTrail = [&](float dt, int frames) {
        TargetPair field;
        EXPECT_TRUE(field.Create(6, 4, GL_RGBA32F));
        Fill(field, Image(6, 4, {0, 0, 0.1, 1})); // warm history: reference luma 0.1
        ffglex::FFGLFBO input = MakeTexture(Image(8, 8, Grey(0.9, 1)));
        MotionPassInputs in;
        in.inputTexture = input.GetTextureID();
        in.maxUV = {1, 1};
        in.fieldTexel = {1.0f / 6, 1.0f / 4};
        in.sens = 0.5f;
        in.decay = fx::MotionPassDecay(motionDecay, dt);
        in.warm = true;
        for (int i = 0; i <= frames; ++i)
            RunMotionPass(in, motion, quad, field);
        return Read(field.Current());
    };
    auto revealTrail = [&](float dt, int frames) {
        TargetPair stabilised, pair;
        EXPECT_TRUE(stabilised.Create(6, 4, GL_RGBA32F));
        EXPECT_TRUE(pair.Create(6, 4, GL_RGBA32F));
        pair.ClearToTransparent();
        const RevealPassInputs in{fx::RevealThreshold(std::nullopt), fx::RevealDecay(motionDecay, dt), true};
        Upload(stabilised.Next(), Image(6, 4, Grey(0.1, 1)));
        Upload(stabilised.Current(), Image(6, 4, Grey(0.9, 1)));
        RunRevealPass(in, reveal, quad, stabilised, pair);
        Upload(stabilised.Next(), Image(6, 4, Grey(0.9, 1)));
        for (int i = 0; i < frames; ++i)
            RunRevealPass(in, reveal, quad, stabilised, pair);
        return Read(pair.Current());
    };
    for (const double t : seconds) {
        const double expected = std::pow(double(motionDecay), 60 * t);
        SCOPED_TRACE(testing::Message() << t << " s");
        const int at60 = int(std::lround(60 * t)), at30 = int(std::lround(30 * t));
        const std::vector<std::pair<const char*, std::function<Image(float, int)>>> passes = {{"motion", motionTrail},
                                                                                              {"reveal", revealTrail}};
        for (const auto& [name, trail] : passes) {
            SCOPED_TRACE(name);
            const Image fast = trail(kDt60, at60), slow = trail(kDt30, at30);
            EXPECT_NEAR(MinOf(fast, &Rgba::r), expected, 1e-4) << "60 fps";
            EXPECT_NEAR(MaxOf(fast, &Rgba::r), expected, 1e-4) << "60 fps";
            EXPECT_NEAR(MinOf(slow, &Rgba::r), expected, 1e-4) << "30 fps";
            EXPECT_NEAR(MaxOf(slow, &Rgba::r), expected, 1e-4) << "30 fps";
        }
    }
}

} // namespace
} // namespace temporaltest
