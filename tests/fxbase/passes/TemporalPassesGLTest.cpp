// Each temporal pass on a real GL context, run through its pass function into float targets
// and compared texel by texel with the CPU model in TemporalReference. Fields are small and
// their texel sizes match, so that taps between texels, clamping at the borders and every
// branch of each rule are exercised on a few dozen texels.
#include "TemporalGlRig.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

#include "fxbase/passes/InputStabiliserPass.h"
#include "fxbase/passes/MaskSmoothingPass.h"
#include "fxbase/passes/MotionPass.h"
#include "fxbase/passes/RevealPass.h"
#include "fxbase/frame/TemporalTargets.h"
#include "fxbase/frame/TemporalRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace temporaltest {
namespace {

constexpr double kFloat = 2e-5; // float32 targets and float filtering against double

// Premultiplied texel from a straight colour and an alpha.
Rgba Premultiplied(double r, double g, double b, double a)
{
    return {r * a, g * a, b * a, a};
}

Rgba StraightAt(int x, int y, int salt)
{
    return {Hash(x, y, salt), Hash(x, y, salt + 1), Hash(x, y, salt + 2), 0};
}

// ---- Input stabiliser -----------------------------------------------------------------------

// Alphas chosen so that every branch shows up: vanished (0), faint (at or below the 0.02 at
// which the current colour is no longer trusted, even after averaging four of them), small
// and large changes against the previous frame.
Image StabiliserInput(int width, int height, int salt)
{
    const double alphas[] = {0.0, 0.005, 0.01, 0.3, 0.55, 0.8, 1.0};
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba s = StraightAt(x, y, salt);
            image.at(x, y) = Premultiplied(s.r, s.g, s.b, alphas[int(Hash(x, y, salt + 3) * 7)]);
        }
    return temporalref::AsFloats(image);
}

// The previous stabilised frame: below and above the 1e-3 under which its colour is not
// used, and alphas close to and far from the current ones.
Image StabiliserPrevious(int width, int height)
{
    const double alphas[] = {0.0, 0.0005, 0.002, 0.35, 0.5, 0.62, 0.9, 1.0};
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba s = StraightAt(x, y, 40);
            image.at(x, y) = Premultiplied(s.r, s.g, s.b, alphas[int(Hash(x, y, 43) * 8)]);
        }
    return temporalref::AsFloats(image);
}

struct Settings {
    float amin;
    bool warm;
};
const Settings kStabiliserSettings[] = {{0.28f, true}, {0.1f, true}, {0.55f, true}, {1.0f, true}, {0.28f, false}};

class InputStabiliserPass : public TemporalGlTest {
protected:
    // One pass into a float pair holding `previous`; returns what it wrote.
    Image Run(const Image& input, const Image& previous, Settings s, fx::Vec2f maxUV = {1, 1})
    {
        const ffglex::FFGLFBO inputTexture = MakeTexture(input);
        TargetPair pair;
        EXPECT_TRUE(pair.Create(previous.width, previous.height, GL_RGBA32F));
        Fill(pair, previous);
        const int before = pair.CurrentIndex();
        RunInputStabiliser({inputTexture.GetTextureID(), s.amin, s.warm, maxUV}, stabiliser, quad, pair);
        EXPECT_NE(pair.CurrentIndex(), before) << "the pair flips";
        return Read(pair.Current());
    }
};

TEST_F(InputStabiliserPass, MatchesTheReferenceAtTheInputSize)
{
    const Image input = StabiliserInput(9, 7, 1);
    const Image previous = StabiliserPrevious(9, 7);
    for (const Settings& s : kStabiliserSettings) {
        SCOPED_TRACE(testing::Message() << "amin " << s.amin << " warm " << s.warm);
        ExpectNear(Run(input, previous, s), temporalref::Stabilise(input, previous, s.amin, s.warm), kFloat,
                   "stabilised input");
    }
}

// With a reduced render scale the copy is smaller than the host's texture: each texel of it
// filters the input at its own centre.
TEST_F(InputStabiliserPass, MatchesTheReferenceWhenTheCopyIsSmaller)
{
    const Image input = StabiliserInput(18, 14, 7);
    const Image previous = StabiliserPrevious(9, 7);
    for (const Settings& s : kStabiliserSettings) {
        SCOPED_TRACE(testing::Message() << "amin " << s.amin << " warm " << s.warm);
        ExpectNear(Run(input, previous, s), temporalref::Stabilise(input, previous, s.amin, s.warm), kFloat,
                   "stabilised input");
    }
}

// The copy covers the picture alone. A picture in the lower-left corner of a larger texture
// whose remainder is opaque magenta gives the copy of the picture in a tight texture, at the
// picture's size (texels on texels) and smaller (texels between texels, up to the picture's
// far edge): no texel blends the padding in.
TEST_F(InputStabiliserPass, CopiesOnlyThePictureOfAPaddedTexture)
{
    constexpr int kPictureW = 12, kPictureH = 10, kTextureSide = 16;
    const Image picture = StabiliserInput(kPictureW, kPictureH, 11);
    Image padded(kTextureSide, kTextureSide, {1, 0, 1, 1});
    for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kPictureW; ++x)
            padded.at(x, y) = picture.at(x, y);
    const fx::Vec2f maxUV = fx::MaxUV({kPictureW, kPictureH}, {kTextureSide, kTextureSide});
    for (const fx::Size copy : {fx::Size{kPictureW, kPictureH}, fx::Size{7, 5}}) {
        const Image previous = StabiliserPrevious(copy.width, copy.height);
        for (const Settings& s : kStabiliserSettings) {
            SCOPED_TRACE(testing::Message()
                         << copy.width << " x " << copy.height << " copy, amin " << s.amin << " warm " << s.warm);
            ExpectNear(Run(padded, previous, s, maxUV), temporalref::Stabilise(picture, previous, s.amin, s.warm),
                       kFloat, "copy of the padded picture");
        }
    }
}

// ---- The pairs the product keeps ---------------------------------------------------------------

class ProductPairs : public TemporalGlTest {
protected:
    static GLint ChannelBits(const ffglex::FFGLFBO& target, GLenum channel)
    {
        ffglex::ScopedTextureBinding binding(target.GetTextureID());
        GLint bits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, channel, &bits);
        return bits;
    }
};

// The stabilised input pair holds 16 bits in each of RGBA, the reveal pair 16 bits in R and
// G (read back as b = 0, a = 1): the steps of 1/65535 come back exactly, and both filter
// linearly, as the passes that read them smaller or larger than they are need. Read through
// the stabiliser's cold pass, which hands its input on as sampled.
TEST_F(ProductPairs, HoldSixteenBitStepsAndFilterLinearly)
{
    constexpr int kW = 8, kH = 6;
    TemporalTargets targets;
    ASSERT_EQ(targets.Ensure({kW, kH}, true), Ensured::Made);
    const TargetPair& stabilised = targets.stabilised;
    const TargetPair& revealPair = targets.reveal;
    struct Pair {
        const char* what;
        const TargetPair& pair;
        GLint bits[4];
        Image (*stored)(Image);
    };
    const Pair pairs[] = {{"stabilised input", stabilised, {16, 16, 16, 16}, temporalref::AsRgba16},
                          {"reveal", revealPair, {16, 16, 0, 0}, temporalref::AsRg16}};
    // Opaque (as the cold pass un-premultiplies), with steps a byte cannot hold.
    Image steps(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            steps.at(x, y) = {(1 + 7 * x + 97 * y) / 65535.0, Hash(x, y, 71), (65534 - x * y) / 65535.0, 1};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        const GLenum channels[4] = {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                                    GL_TEXTURE_ALPHA_SIZE};
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(ChannelBits(p.pair.Current(), channels[c]), p.bits[c]) << "channel " << c;
        const Image stored = p.stored(steps);
        Upload(p.pair.Current(), stored);
        ExpectNear(Read(p.pair.Current()), stored, 1e-7, "stored steps");

        for (const fx::Size size : {fx::Size{kW / 2, kH / 2}, fx::Size{11, 9}}) {
            TargetPair sampled;
            ASSERT_TRUE(sampled.Create(size.width, size.height, GL_RGBA32F));
            RunInputStabiliser({p.pair.Current().GetTextureID(), 1.0f, false}, stabiliser, quad, sampled);
            ExpectNear(Read(sampled.Current()),
                       temporalref::Stabilise(stored, Image(size.width, size.height), 1.0, false), kFloat,
                       "filtered at " + std::to_string(size.width) + " x " + std::to_string(size.height));
        }
    }
}

// ---- Mask smoothing -------------------------------------------------------------------------

class MaskSmoothingPass : public TemporalGlTest {
protected:
    Image Run(const Image& blurred, const Image& previous, Settings s)
    {
        const ffglex::FFGLFBO blurTarget = MakeTexture(blurred);
        TargetPair pair;
        EXPECT_TRUE(pair.Create(previous.width, previous.height, GL_RGBA32F));
        Fill(pair, previous);
        RunMaskSmoothing({blurTarget.GetTextureID(), s.amin, s.warm}, smoothing, quad, pair);
        return Read(pair.Current());
    }
};

TEST_F(MaskSmoothingPass, MatchesTheReferenceOnEveryChannel)
{
    // Each channel differs from the previous field by anything from nothing to a full swing,
    // so every channel crosses the 0.06 .. 0.35 ramp somewhere.
    Image blurred(10, 6), previous(10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            blurred.at(x, y) = {Hash(x, y, 1), Hash(x, y, 2), Hash(x, y, 3), Hash(x, y, 4)};
            previous.at(x, y) = {Hash(x, y, 5), Hash(x, y, 6), Hash(x, y, 7), Hash(x, y, 8)};
        }
    blurred = temporalref::AsFloats(blurred);
    previous = temporalref::AsFloats(previous);
    for (const Settings& s : kStabiliserSettings) {
        SCOPED_TRACE(testing::Message() << "amin " << s.amin << " warm " << s.warm);
        ExpectNear(Run(blurred, previous, s), temporalref::Smooth(blurred, previous, s.amin, s.warm), kFloat,
                   "smoothed mask field");
    }
}

// Edge_Smooth 0 gives amin 1: the mask field is this frame's blurred mask (mix with a
// weight of 1 may round in the last bit).
TEST_F(MaskSmoothingPass, EdgeSmoothOffPassesTheBlurredMaskThrough)
{
    Image blurred(6, 4), previous(6, 4, {0.9, 0.1, 0.5, 0.3});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            blurred.at(x, y) = {Hash(x, y, 11), Hash(x, y, 12), Hash(x, y, 13), Hash(x, y, 14)};
    blurred = temporalref::AsFloats(blurred);
    const float amin = fx::SmoothingBlendFloor(0.0f, fx::kDefaultFrameStep);
    ExpectNear(Run(blurred, previous, {amin, true}), blurred, 1e-6, "mask field with Edge_Smooth 0");
}

// ---- Motion pass ----------------------------------------------------------------------------

constexpr int kPictureW = 12, kPictureH = 8; // inside a 16 x 12 texture: maxUV (0.75, 0.667)
constexpr int kTextureW = 16, kTextureH = 12;
constexpr int kFieldW = 10, kFieldH = 6; // field texels fall between picture texels

// A premultiplied picture with varied luma and alpha in the lower-left corner; the rest of
// the texture is bright opaque magenta, which the field must never see.
Image MotionInput(int salt)
{
    Image image(kTextureW, kTextureH, {1, 0, 1, 1});
    for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kPictureW; ++x) {
            const Rgba s = StraightAt(x, y, salt);
            image.at(x, y) = Premultiplied(s.r, s.g, s.b, 0.2 + 0.8 * Hash(x, y, salt + 3));
        }
    return temporalref::AsFloats(image);
}

temporalref::MotionParams MotionSettings(double sens, double decay, bool warm)
{
    temporalref::MotionParams m;
    m.maxU = double(float(kPictureW) / float(kTextureW));
    m.maxV = double(float(kPictureH) / float(kTextureH));
    m.pictureWidth = kPictureW;
    m.pictureHeight = kPictureH;
    m.texelX = double(1.0f / kFieldW);
    m.texelY = double(1.0f / kFieldH);
    m.sens = sens;
    m.decay = decay;
    m.warm = warm;
    return m;
}

class MotionPass : public TemporalGlTest {
protected:
    Image Run(const Image& input, const Image& previous, const temporalref::MotionParams& m)
    {
        const ffglex::FFGLFBO inputTexture = MakeTexture(input);
        TargetPair pair;
        EXPECT_TRUE(pair.Create(previous.width, previous.height, GL_RGBA32F));
        Fill(pair, previous);
        MotionPassInputs in;
        in.inputTexture = inputTexture.GetTextureID();
        in.maxUV = {float(m.maxU), float(m.maxV)};
        in.fieldTexel = {float(m.texelX), float(m.texelY)};
        in.sens = float(m.sens);
        in.decay = float(m.decay);
        in.warm = m.warm;
        RunMotionPass(in, motion, quad, pair);
        return Read(pair.Current());
    }
};

// The previous field: a history with structure (so the neighbour average shows) and a
// reference luma at every distance from this frame's, below, on and above the ramp of each
// sensitivity.
Image MotionPrevious(const Image& input)
{
    const Image luma = temporalref::Motion(input, Image(kFieldW, kFieldH), MotionSettings(0.5, 0.9, true));
    Image previous(kFieldW, kFieldH);
    for (int y = 0; y < kFieldH; ++y)
        for (int x = 0; x < kFieldW; ++x) {
            const double delta = (Hash(x, y, 21) - 0.5) * 0.9;
            previous.at(x, y) = {Hash(x, y, 22), Hash(x, y, 23), luma.at(x, y).b + delta, 1};
        }
    return temporalref::AsFloats(previous);
}

TEST_F(MotionPass, MatchesTheReference)
{
    const Image input = MotionInput(31);
    const Image previous = MotionPrevious(input);
    struct Case {
        double sens, decay;
        bool warm;
    };
    for (const Case& c : {Case{0.0, 0.9, true}, Case{0.5, 0.9, true}, Case{1.0, 0.9, true}, Case{0.6, 0.75, true},
                          Case{0.5, 0.9, false}}) {
        SCOPED_TRACE(testing::Message() << "sens " << c.sens << " decay " << c.decay << " warm " << c.warm);
        const temporalref::MotionParams m = MotionSettings(c.sens, c.decay, c.warm);
        ExpectNear(Run(input, previous, m), temporalref::Motion(input, previous, m), kFloat, "motion field");
    }
}

// The luma the field keeps for the next frame comes from the picture only: a texture that
// is larger than the picture gives the field of the picture alone.
TEST_F(MotionPass, ReadsOnlyInsideThePicture)
{
    const Image padded = MotionInput(31);
    Image alone(kPictureW, kPictureH);
    for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kPictureW; ++x)
            alone.at(x, y) = padded.at(x, y);
    const Image previous = MotionPrevious(padded);

    temporalref::MotionParams whole = MotionSettings(0.5, 0.9, true);
    whole.maxU = whole.maxV = 1;
    const Image fromPicture = Run(alone, previous, whole);
    const Image fromPadded = Run(padded, previous, MotionSettings(0.5, 0.9, true));
    ExpectNear(fromPadded, fromPicture, kFloat, "padded texture vs picture alone");
}

// ---- Reveal pass ----------------------------------------------------------------------------

constexpr int kRevealW = 12, kRevealH = 9;

// The previous stabilised frame and this one: identical except for a 3 x 3 block whose luma
// moved, a 2 x 1 pair and single texels (one interior, one on the border) whose luma moved,
// an L of three texels, and a 3 x 2 patch where only alpha changed by 0.1 (counts at thr
// 0.074) next to one where it changed by 0.05 (does not).
struct RevealFrames {
    Image previous, current;
};

RevealFrames RevealFixture()
{
    Image previous(kRevealW, kRevealH);
    for (int y = 0; y < kRevealH; ++y)
        for (int x = 0; x < kRevealW; ++x) {
            const Rgba s = StraightAt(x, y, 51);
            previous.at(x, y) =
                Premultiplied(0.2 + 0.4 * s.r, 0.2 + 0.4 * s.g, 0.2 + 0.4 * s.b, 0.5 + 0.3 * Hash(x, y, 54));
        }
    Image current = previous;
    auto brighten = [&](int x, int y) {
        Rgba& t = current.at(x, y);
        t = {t.r + 0.3 * t.a, t.g + 0.3 * t.a, t.b + 0.3 * t.a, t.a};
    };
    auto alphaUp = [&](int x, int y, double by) {
        // Same premultiplied colour, so the luma the pass compares is unchanged.
        current.at(x, y).a += by;
    };
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            brighten(x, y);
    brighten(7, 1), brighten(8, 1);
    brighten(10, 4);
    brighten(5, 8);
    brighten(1, 6), brighten(1, 7), brighten(2, 7);
    for (int y = 5; y <= 6; ++y)
        for (int x = 5; x <= 7; ++x)
            alphaUp(x, y, 0.1);
    for (int y = 5; y <= 6; ++y)
        alphaUp(9, y, 0.05), alphaUp(10, y, 0.05);
    return {temporalref::AsFloats(previous), temporalref::AsFloats(current)};
}

Image RevealHistory()
{
    Image hist(kRevealW, kRevealH);
    for (int y = 0; y < kRevealH; ++y)
        for (int x = 0; x < kRevealW; ++x)
            hist.at(x, y) = {Hash(x, y, 61), 0, 0, 1};
    return temporalref::AsFloats(hist);
}

class RevealPass : public TemporalGlTest {
protected:
    // The stabilised pair holds the previous frame in one member and this frame as current.
    Image Run(const RevealFrames& frames, const Image& hist, const fx::Vec2f& thrDecay, bool warm)
    {
        TargetPair stabilised;
        EXPECT_TRUE(stabilised.Create(kRevealW, kRevealH, GL_RGBA32F));
        Upload(stabilised.Current(), frames.previous);
        stabilised.Flip();
        Upload(stabilised.Current(), frames.current);
        TargetPair pair;
        EXPECT_TRUE(pair.Create(kRevealW, kRevealH, GL_RGBA32F));
        Fill(pair, hist);
        RunRevealPass({thrDecay.x, thrDecay.y, warm}, reveal, quad, stabilised, pair);
        return Read(pair.Current());
    }
};

TEST_F(RevealPass, MatchesTheReference)
{
    const RevealFrames frames = RevealFixture();
    const Image hist = RevealHistory();
    struct Case {
        float thr, decay;
        bool warm;
    };
    for (const Case& c :
         {Case{0.074f, 0.92f, true}, Case{0.14f, 0.92f, true}, Case{0.03f, 0.6f, true}, Case{0.074f, 0.92f, false}}) {
        SCOPED_TRACE(testing::Message() << "thr " << c.thr << " decay " << c.decay << " warm " << c.warm);
        // A change within float error of the threshold could go either way; keep clear of it.
        for (size_t i = 0; i < frames.current.texels.size(); ++i)
            ASSERT_GT(std::abs(temporalref::RevealChange(frames.current.texels[i], frames.previous.texels[i]) - c.thr),
                      1e-3);
        temporalref::RevealParams r;
        r.thr = c.thr;
        r.decay = c.decay;
        r.warm = c.warm;
        ExpectNear(Run(frames, hist, {c.thr, c.decay}, c.warm),
                   temporalref::Reveal(frames.current, frames.previous, hist, r), kFloat, "reveal field");
    }
}

} // namespace
} // namespace temporaltest
