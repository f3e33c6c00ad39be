// The "Background" mask source on the CPU: its per-frame rules as tables, the reference of
// its passes on small fields, and whole scenes with exact ground truth run through the
// reference at 10 and 30 frames a second, each against its target, beside a plain luma key
// that fails them; and without each part of the design, the scenes that need it failing.
#include "BackgroundReference.h"
#include "BackgroundScenes.h"

#include "fxbase/frame/BackgroundRules.h"
#include "fxbase/frame/PipelineRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using bgref::FieldImage;
using bgref::Rgb;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- Rules ----------------------------------------------------------------------------------

TEST(BackgroundRules, PlateMemoryReadsTheParameter)
{
    const struct {
        std::optional<float> sent;
        float seconds;
        bool locked;
    } cases[] = {
        {std::nullopt, fx::kPlateMemoryDefaultSeconds, false},
        {kNaN, fx::kPlateMemoryDefaultSeconds, false},
        {10.0f, 10.0f, false},
        {0.0f, fx::kPlateMemoryMinSeconds, false},
        {-4.0f, fx::kPlateMemoryMinSeconds, false},
        {fx::kPlateMemoryMaxSeconds - 0.5f, fx::kPlateMemoryMaxSeconds - 0.5f, false},
        {fx::kPlateMemoryMaxSeconds, fx::kPlateMemoryMaxSeconds, true},
        {1e9f, fx::kPlateMemoryMaxSeconds, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent ? *c.sent : -1.0f);
        const float seconds = fx::PlateMemorySeconds(c.sent);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(fx::PlateLocked(seconds), c.locked);
        const fx::PlateSteps steps = fx::PlateLearnSteps(seconds, 1.0f / 60.0f, true);
        EXPECT_EQ(steps.full == 0.0f && steps.slow == 0.0f, c.locked);
    }
}

// Seconds one 16-bit channel takes from 0 to 1 in steps of `step` per frame, dithered as
// the plate's owner dithers them.
double SecondsToTakeIn(float step, double fps)
{
    uint16_t channel = 0;
    uint32_t frames = 0;
    while (channel < 65535 && frames < 1000000) {
        channel = fx::StepPlateChannel(channel, 1.0f, step, fx::PlateDither(frames));
        ++frames;
    }
    return frames / fps;
}

TEST(BackgroundRules, MemoryTimeDoesNotDependOnTheFrameRate)
{
    for (float memory :
         {fx::kPlateMemoryMinSeconds, 10.0f, fx::kPlateMemoryDefaultSeconds, fx::kPlateMemoryMaxSeconds - 1.0f}) {
        for (double fps : {60.0, 144.0, 240.0}) {
            SCOPED_TRACE(::testing::Message() << memory << " s at " << fps << " fps");
            const fx::PlateSteps steps = fx::PlateLearnSteps(memory, float(1.0 / fps), false);
            EXPECT_NEAR(SecondsToTakeIn(steps.slow, fps), memory, 0.05 * memory);
            // The full rate's time is a few frames at the shortest memory: one frame more.
            EXPECT_NEAR(SecondsToTakeIn(steps.full, fps), memory * fx::kSlowShare,
                        0.05 * memory * fx::kSlowShare + 1.0 / fps);
            // Warming up, everything learns at least as fast as the warm-up memory.
            const fx::PlateSteps warm = fx::PlateLearnSteps(memory, float(1.0 / fps), true);
            EXPECT_NEAR(SecondsToTakeIn(warm.slow, fps), fx::kWarmUpMemorySeconds, 0.05 * fx::kWarmUpMemorySeconds);
        }
    }
    EXPECT_EQ(fx::PlateLearnSteps(10.0f, 0.0f, false).slow, 0.0f);
    EXPECT_EQ(fx::PlateLearnSteps(10.0f, -0.1f, true).full, 0.0f);
}

TEST(BackgroundRules, SixteenBitStepsAreNeverLost)
{
    constexpr float kUnit = 1.0f / 65535.0f;
    const struct {
        uint16_t plate;
        float target;
        float step;
        float dither;
        uint16_t expected;
    } cases[] = {
        {1000, 1.0f, 0.3f * kUnit, 0.0f, 1000},  // a fraction of a unit, not this frame
        {1000, 1.0f, 0.3f * kUnit, 0.75f, 1001}, // but on 30 % of the frames
        {1000, 0.0f, 0.3f * kUnit, 0.75f, 999},  // downwards too
        {1000, 1.0f, 10.4f * kUnit, 0.5f, 1010}, // whole units
        {1000, 1.0f, 10.4f * kUnit, 0.7f, 1011},
        {1000, 1005.0f * kUnit, 10.0f * kUnit, 0.0f, 1005}, // never past the target
        {1000, 1000.3f * kUnit, 10.0f * kUnit, 0.0f, 1000}, // within half a unit: already there
        {1000, 1000.7f * kUnit, 1.0f * kUnit, 0.0f, 1001},  // the nearest unit to the target
        {65535, 2.0f, 0.5f, 0.0f, 65535},                   // targets beyond the range are clamped
        {0, -1.0f, 0.5f, 0.0f, 0},
        {1000, 1.0f, 0.0f, 0.9f, 1000}, // no learning: nothing moves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.plate << " towards " << c.target * 65535.0f << " dither " << c.dither);
        EXPECT_EQ(fx::StepPlateChannel(c.plate, c.target, c.step, c.dither), c.expected);
    }
    // The slowest learning there is (the longest memory short of the lock, at 240 fps, in
    // the slow band) moves by its share of a unit per frame, on average.
    const fx::PlateSteps slowest = fx::PlateLearnSteps(fx::kPlateMemoryMaxSeconds - 1.0f, 1.0f / 240.0f, false);
    ASSERT_LT(slowest.slow * 65535.0f, 1.0f);
    uint16_t channel = 30000;
    constexpr uint32_t kFrames = 2400;
    for (uint32_t frame = 0; frame < kFrames; ++frame)
        channel = fx::StepPlateChannel(channel, 1.0f, slowest.slow, fx::PlateDither(frame));
    const float expected = slowest.slow * 65535.0f * kFrames;
    EXPECT_NEAR(channel - 30000, expected, 0.005f * expected);
    // The dither visits 0..1 evenly.
    double sum = 0.0;
    for (uint32_t frame = 0; frame < 1000; ++frame) {
        const float dither = fx::PlateDither(frame);
        ASSERT_GE(dither, 0.0f);
        ASSERT_LT(dither, 1.0f);
        sum += dither;
    }
    EXPECT_NEAR(sum / 1000.0, 0.5, 0.01);
}

TEST(BackgroundRules, PlateStepsKeepTheDirectionOfTheChange)
{
    auto units = [](float r, float g, float b) {
        return fx::PlateColour{fx::PlateChannelFromValue(r), fx::PlateChannelFromValue(g),
                               fx::PlateChannelFromValue(b)};
    };
    const struct {
        const char* what;
        fx::PlateColour plate;
        std::array<float, 3> target;
        float step;
        fx::PlateColour expected;
    } cases[] = {
        // A floor darkening to half: red, furthest, moves by the step; the others by their share.
        {"a shadow", units(0.52f, 0.36f, 0.24f), {0.26f, 0.18f, 0.12f}, 0.026f, units(0.494f, 0.342f, 0.228f)},
        {"one channel", units(0.5f, 0.5f, 0.5f), {0.5f, 0.9f, 0.5f}, 0.1f, units(0.5f, 0.6f, 0.5f)},
        {"close enough to arrive", units(0.5f, 0.5f, 0.5f), {0.55f, 0.45f, 0.5f}, 0.1f, units(0.55f, 0.45f, 0.5f)},
        {"already there", units(0.3f, 0.6f, 0.9f), {0.3f, 0.6f, 0.9f}, 0.1f, units(0.3f, 0.6f, 0.9f)},
        {"no learning", units(0.3f, 0.6f, 0.9f), {0.0f, 0.0f, 0.0f}, 0.0f, units(0.3f, 0.6f, 0.9f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fx::PlateColour stepped = fx::StepPlate(c.plate, c.target, c.step, 0.5f);
        for (size_t ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(stepped[ch], c.expected[ch], 1.0f) << "channel " << ch;
    }
}

TEST(BackgroundRules, PlateIsMadeWarmsUpAndCaptures)
{
    constexpr float kDt = 1.0f / 60.0f;
    constexpr float kMemory = 10.0f;
    fx::PlateSchedule schedule;
    const fx::PlateFrame first = fx::AdvancePlate(schedule, kMemory, kDt, false);
    EXPECT_TRUE(first.make);
    EXPECT_EQ(first.steps.full, 0.0f);
    // Warm-up: fast for kWarmUpSeconds, then the memory's own steps.
    const fx::PlateSteps normal = fx::PlateLearnSteps(kMemory, kDt, false);
    const fx::PlateSteps fast = fx::PlateLearnSteps(kMemory, kDt, true);
    const int warmFrames = int(std::lround(fx::kWarmUpSeconds / kDt));
    for (int frame = 1; frame <= warmFrames + 2; ++frame) {
        SCOPED_TRACE(frame);
        const fx::PlateFrame next = fx::AdvancePlate(schedule, kMemory, kDt, false);
        EXPECT_FALSE(next.make || next.capture);
        const bool warming = frame <= warmFrames;
        EXPECT_EQ(next.steps.slow, warming ? fast.slow : normal.slow);
        EXPECT_EQ(next.relearn.slow, fast.slow);
    }
    // A capture takes the frame at once and ends a warm-up; a reset makes the plate again.
    schedule.warmUpLeft = 1.0f;
    const fx::PlateFrame captured = fx::AdvancePlate(schedule, kMemory, kDt, true);
    EXPECT_TRUE(captured.capture);
    EXPECT_FALSE(captured.make);
    EXPECT_EQ(fx::AdvancePlate(schedule, kMemory, kDt, false).steps.slow, normal.slow);
    // Locked: nothing learns, not even when the guard would relearn; capture still works.
    const fx::PlateFrame locked = fx::AdvancePlate(schedule, fx::kPlateMemoryMaxSeconds, kDt, false);
    EXPECT_EQ(locked.steps.full + locked.steps.slow + locked.relearn.full + locked.relearn.slow, 0.0f);
    EXPECT_TRUE(fx::AdvancePlate(schedule, fx::kPlateMemoryMaxSeconds, kDt, true).capture);
    schedule.Reset();
    EXPECT_TRUE(fx::AdvancePlate(schedule, kMemory, kDt, false).make);
}

// The plate runs on real time below 4 frames per second too, where the frame step stops
// at 1/15 s: at 10 frames per second the warm-up must end after 1.5 s, not 2.25 s.
TEST(BackgroundRules, PlateStepFollowsTheHostClock)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<double> times;
        float last; // the step of the last time
    } cases[] = {
        {"the first frame", {3.0}, fx::kDefaultFrameStep},
        {"60 fps", {1.0, 1.0 + 1.0 / 60.0}, float(1.0 / 60.0)},
        {"10 fps, beyond the frame step's 1/15", {1.0, 1.1}, 0.1f},
        {"4 fps", {1.0, 1.25}, 0.25f},
        {"a pause of 5 s counts as kMaxPlateStepSeconds", {1.0, 6.0}, float(fx::kMaxPlateStepSeconds)},
        {"time stood still", {2.0, 2.0}, fx::kDefaultFrameStep},
        {"time ran backwards", {2.0, 1.0}, fx::kDefaultFrameStep},
        {"below zero", {-2.0, -1.9}, 0.1f},
        {"after a NaN, no time to step from", {1.0, nan, 1.1}, fx::kDefaultFrameStep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fx::PlateSchedule schedule;
        float step = 0.0f;
        for (double t : c.times)
            step = fx::PlateStep(schedule, t);
        EXPECT_NEAR(step, c.last, 1e-6f);
    }
    // Ten frames a second for 1.5 s end the warm-up, as sixty a second do.
    fx::PlateSchedule schedule;
    int warmFrames = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const float dt = fx::PlateStep(schedule, 100.0 + frame / 10.0);
        const fx::PlateFrame step = fx::AdvancePlate(schedule, 60.0f, dt, false);
        warmFrames += !step.make && step.steps.slow == fx::PlateLearnSteps(60.0f, dt, true).slow;
    }
    EXPECT_EQ(warmFrames, 15);
}

// The plate covers the whole field: an odd side rounds up, so its last texel still has a
// plate texel over it.
TEST(BackgroundRules, PlateSizeCoversTheField)
{
    const struct {
        int fieldWidth, fieldHeight, width, height;
    } cases[] = {
        {480, 270, 240, 135}, {480, 271, 240, 136}, {480, 1, 240, 1}, {480, 1920, 240, 960}, {1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fieldWidth) + "x" + std::to_string(c.fieldHeight));
        const fx::Size grid = fx::PlateSizeOf({c.fieldWidth, c.fieldHeight});
        EXPECT_EQ(grid.width, c.width);
        EXPECT_EQ(grid.height, c.height);
        EXPECT_GE(grid.width * fx::kPlateDivisor, c.fieldWidth);
        EXPECT_GE(grid.height * fx::kPlateDivisor, c.fieldHeight);
    }
}

TEST(BackgroundRules, GuardRelearnsOnlyAfterTheFieldStaysForeground)
{
    constexpr float kDt = 1.0f / 60.0f;
    const int guardFrames = int(std::ceil(fx::kGuardSeconds / kDt - 1e-3f));
    const struct {
        const char* what;
        std::vector<float> shares; // one a frame
        bool relearning;           // after the last
    } cases[] = {
        {"a performer on a fifth of the field", std::vector<float>(600, 0.2f), false},
        {"crowded just too briefly", std::vector<float>(guardFrames - 1, 0.9f), false},
        {"crowded long enough", std::vector<float>(guardFrames, 0.9f), true},
        {"exactly half is not most", std::vector<float>(600, 0.5f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fx::GuardState guard;
        for (float share : c.shares)
            guard = fx::AdvanceGuard(guard, share, kDt);
        EXPECT_EQ(fx::Relearning(guard), c.relearning);
    }
    // Interrupted crowding starts over; relearning lasts kRelearnSeconds.
    fx::GuardState guard;
    for (int frame = 0; frame < 3 * guardFrames; ++frame)
        guard = fx::AdvanceGuard(guard, frame % guardFrames == guardFrames - 1 ? 0.1f : 0.9f, kDt);
    EXPECT_FALSE(fx::Relearning(guard));
    for (int frame = 0; frame < guardFrames; ++frame)
        guard = fx::AdvanceGuard(guard, 0.9f, kDt);
    ASSERT_TRUE(fx::Relearning(guard));
    int relearnFrames = 0;
    while (fx::Relearning(guard) && relearnFrames < 1000) {
        guard = fx::AdvanceGuard(guard, 0.1f, kDt);
        ++relearnFrames;
    }
    EXPECT_NEAR(relearnFrames * kDt, fx::kRelearnSeconds, 1.5f * kDt);
}

TEST(BackgroundRules, GainFallsBackToOne)
{
    EXPECT_FLOAT_EQ(fx::ExposureGain(0.4f, 0.5f), 0.8f);
    EXPECT_EQ(fx::ExposureGain(0.4f, 0.0f), 1.0f); // nothing reads as background
    EXPECT_EQ(fx::ExposureGain(kNaN, 0.5f), 1.0f);
    EXPECT_EQ(fx::ExposureGain(0.4f, kNaN), 1.0f);
    EXPECT_EQ(fx::ExposureGain(0.001f, 0.5f), fx::kGainMin);
    EXPECT_EQ(fx::ExposureGain(0.9f, 0.01f), fx::kGainMax);
}

// ---- The reference, texel by texel ------------------------------------------------------------

TEST(BackgroundReference, TexelReadings)
{
    const Rgb wall = {0.58f, 0.62f, 0.66f};
    auto times = [&](float a) { return Rgb{a * wall[0], a * wall[1], a * wall[2]}; };
    const struct {
        const char* what;
        Rgb colour;
        Rgb plate;
        float gain;
        bool foreground;
    } cases[] = {
        {"the plate itself", wall, wall, 1.0f, false},
        {"a shadow, a = 0.55", times(0.55f), wall, 1.0f, false},
        {"the performer much darker, a = 0.40", times(0.40f), wall, 1.0f, true},
        {"a highlight, a = 1.25", times(1.25f), wall, 1.0f, false},
        {"brighter than any highlight, a = 1.40", times(1.40f), wall, 1.0f, true},
        {"camera noise", {wall[0] + 0.02f, wall[1] - 0.02f, wall[2] + 0.01f}, wall, 1.0f, false},
        {"skin over the wall", {0.74f, 0.58f, 0.46f}, wall, 1.0f, true},
        {"another hue of the same luma", {0.72f, 0.58f, 0.58f}, wall, 1.0f, true},
        {"an exposure step the gain knows", times(0.30f), wall, 0.30f, false},
        {"the same step without the gain", times(0.30f), wall, 1.0f, true},
        {"black over a black plate", {0.01f, 0.01f, 0.01f}, {0.0f, 0.0f, 0.0f}, 1.0f, false},
        {"anything visible over a black plate", {0.2f, 0.2f, 0.2f}, {0.0f, 0.0f, 0.0f}, 1.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bgref::TexelReading reading = bgref::ReadTexel(c.colour, c.plate, c.gain);
        EXPECT_EQ(reading.foreground, c.foreground) << "a " << reading.ratio << ", distortion " << reading.distortion;
    }
    EXPECT_NEAR(bgref::ReadTexel(times(0.55f), wall, 1.0f).ratio, 0.55f, 1e-5f);
    EXPECT_NEAR(bgref::ReadTexel(times(0.55f), wall, 1.0f).distortion, 0.0f, 1e-5f);
}

// A small stage with a texture, so that a gain can be told from a colour change.
FieldImage TexturedField(int width, int height, float exposure = 1.0f)
{
    FieldImage field(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            field.At(x, y) = {exposure * (0.3f + 0.012f * float(x)), exposure * (0.5f - 0.006f * float(y)),
                              exposure * (0.4f + 0.01f * float((x * 7 + y * 3) % 11))};
    return field;
}

void Paint(FieldImage& field, int x0, int y0, int w, int h, Rgb colour)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            field.At(x, y) = colour;
}

constexpr float kDt60 = 1.0f / 60.0f;

TEST(BackgroundReference, GainFollowsAnExposureStepAndLeavesTheForegroundOut)
{
    constexpr int kSide = 32;
    // A 6 x 6 body loses its four corners to the box filter.
    constexpr float kBodyShare = 32.0f / float(kSide * kSide);
    for (float exposure : {0.5f, 0.8f, 1.25f, 1.4f}) {
        SCOPED_TRACE(exposure);
        bgref::BackgroundReference model(kSide, kSide);
        model.Process(TexturedField(kSide, kSide), 10.0f, kDt60, false);
        // A bright performer enters and stays. The gain of the first frame is upset (it is
        // weighted by the frame before, when nobody was there); the plate takes some of
        // that in, which the next gain reads as a scale of its own.
        FieldImage performer = TexturedField(kSide, kSide);
        Paint(performer, 2, 2, 6, 6, {1.0f, 1.0f, 1.0f});
        model.Process(performer, 10.0f, kDt60, false);
        EXPECT_GT(model.Gain(), 1.02f);
        EXPECT_NEAR(model.ForegroundShare(), kBodyShare, 1e-6f);
        model.Process(performer, 10.0f, kDt60, false);
        const float settled = model.Gain();
        // The exposure steps, the performer's colour with it. Last frame's foreground is
        // weighted out: the gain follows the exposure alone.
        FieldImage stepped = TexturedField(kSide, kSide, exposure);
        Paint(stepped, 2, 2, 6, 6, {exposure, exposure, exposure});
        model.Process(stepped, 10.0f, kDt60, false);
        EXPECT_NEAR(model.Gain() / settled, exposure, 0.01f * exposure);
        EXPECT_NEAR(model.ForegroundShare(), kBodyShare, 1e-6f);
    }
}

TEST(BackgroundReference, BoxFilterDropsSpecklesAndKeepsBodies)
{
    bgref::BackgroundReference model(16, 16);
    model.Process(TexturedField(16, 16), 10.0f, kDt60, false);
    FieldImage frame = TexturedField(16, 16);
    Paint(frame, 3, 3, 1, 1, {1.0f, 0.0f, 0.0f});  // one speckle
    Paint(frame, 12, 3, 2, 1, {1.0f, 0.0f, 0.0f}); // two
    Paint(frame, 6, 9, 4, 5, {0.0f, 0.0f, 1.0f});  // a body
    const std::vector<uint8_t>& mask = model.Process(frame, 10.0f, kDt60, false);
    auto at = [&](int x, int y) { return int(mask[size_t(y) * 16 + x]); };
    EXPECT_EQ(at(3, 3), 0);
    EXPECT_EQ(at(12, 3) + at(13, 3), 0);
    int body = 0;
    for (int y = 9; y < 14; ++y)
        for (int x = 6; x < 10; ++x)
            body += at(x, y);
    // Only the body's four corners fall below the box's share.
    EXPECT_EQ(body, 20 - 4);
    EXPECT_NEAR(model.ForegroundShare(), 16.0f / 256.0f, 1e-6f);
}

// ---- Scenes -----------------------------------------------------------------------------------

constexpr int kFieldWidth = 120;
constexpr int kFieldHeight = 68;
// The scenes run at two frame rates: the plate's rules follow the frame step, so both
// must reach the targets (learning c / g once reached them at 60 and failed at 10).
constexpr double kFrameRates[] = {10.0, 30.0};
// The plug-in's own luma key at its default: luma above the key reads as the performer.
constexpr float kLumaKey = 0.12f;

struct SceneResult {
    double background = 0.0; // the reference's score
    double lumaKey = 0.0;
    double worstFrame = 0.0; // the reference's worst scored frame
};

double FrameScore(const bgscenes::Scene& scene, const std::vector<uint8_t>& mask, const std::vector<uint8_t>& truth)
{
    size_t both = 0, either = 0, flagged = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        both += mask[i] & truth[i];
        either += mask[i] | truth[i];
        flagged += mask[i];
    }
    if (scene.score == bgscenes::Score::Flagged)
        return double(flagged) / double(mask.size());
    return either == 0 ? 1.0 : double(both) / double(either);
}

SceneResult RunScene(const bgscenes::Scene& scene, bgscenes::SceneRenderer& renderer, double fps,
                     bgref::Parts parts = {})
{
    const float memory = fx::kPlateMemoryDefaultSeconds;
    bgref::BackgroundReference model(kFieldWidth, kFieldHeight, parts);
    std::vector<uint8_t> luma(size_t(kFieldWidth) * kFieldHeight);
    SceneResult result;
    result.worstFrame = scene.score == bgscenes::Score::IoU ? 1.0 : 0.0;
    int scored = 0;
    const int frames = int(std::lround(scene.seconds * fps));
    for (int index = 0; index < frames; ++index) {
        const bgscenes::SceneFrame frame = renderer.Frame(scene, index, fps);
        const std::vector<uint8_t>& mask = model.Process(frame.image, memory, float(1.0 / fps), frame.capture);
        if (double(index) / fps < scene.scoreFrom)
            continue;
        for (size_t i = 0; i < luma.size(); ++i)
            luma[i] = bgref::Luma(frame.image.texels[i]) > kLumaKey ? 1 : 0;
        const double score = FrameScore(scene, mask, frame.truth);
        result.background += score;
        result.lumaKey += FrameScore(scene, luma, frame.truth);
        result.worstFrame = scene.score == bgscenes::Score::IoU ? std::min(result.worstFrame, score)
                                                                : std::max(result.worstFrame, score);
        ++scored;
    }
    result.background /= std::max(scored, 1);
    result.lumaKey /= std::max(scored, 1);
    return result;
}

bool Meets(const bgscenes::Scene& scene, double score)
{
    return scene.score == bgscenes::Score::IoU ? score >= scene.target : score <= scene.target;
}

TEST(BackgroundScenes, ReachTheirTargetsWhereALumaKeyFails)
{
    bgscenes::SceneRenderer renderer(kFieldWidth, kFieldHeight);
    std::printf("%-50s %-4s %-10s %-11s %-11s %-11s\n", "scene", "fps", "target", "background", "worst frame",
                "luma key");
    for (const double fps : kFrameRates) {
        for (const bgscenes::Scene& scene : bgscenes::AllScenes(fx::kPlateMemoryDefaultSeconds)) {
            SCOPED_TRACE(scene.name + " at " + std::to_string(int(fps)) + " fps");
            const SceneResult result = RunScene(scene, renderer, fps);
            const bool iou = scene.score == bgscenes::Score::IoU;
            std::printf("%-50s %-4d %s %-7.2f %-11.3f %-11.3f %-11.3f\n", scene.name.c_str(), int(fps),
                        iou ? "IoU >=" : "flag <=", double(scene.target), result.background, result.worstFrame,
                        result.lumaKey);
            EXPECT_TRUE(Meets(scene, result.background)) << result.background << " against " << scene.target;
            EXPECT_FALSE(Meets(scene, result.lumaKey)) << "a luma key reaches " << result.lumaKey;
        }
    }
}

// Each part of the design taken out of the reference in turn: the scenes that need it fail
// their targets, where with every part on they reach them (above). One frame rate is enough
// here. The warm-up is not in the table, since no scene fails without it: it heals the ghost
// of a performer there when learning starts sooner, but that scene is scored once the plate
// memory has passed, and by then the slow rate has healed it either way.
TEST(BackgroundScenes, FailWithoutThePartsTheyNeed)
{
    constexpr double kFps = 10.0;
    const struct {
        const char* removed;
        bool bgref::Parts::*part;
        const char* scene;
    } cases[] = {
        {"gain", &bgref::Parts::gain, "exposure drops 20 % in one frame"},
        {"shadow band", &bgref::Parts::shadowBand, "a soft cast shadow on the floor"},
        {"box filter", &bgref::Parts::boxFilter, "walks in after 2 s of empty stage"},
        {"slow learning", &bgref::Parts::slowLearning, "then stands still 10 s"},
        {"slow learning", &bgref::Parts::slowLearning, "a soft cast shadow on the floor"},
        {"guard", &bgref::Parts::guard, "a cut to another background"},
        {"capture", &bgref::Parts::capture, "Capture_Plate on an empty stage, then the walk"},
    };
    const std::vector<bgscenes::Scene> scenes = bgscenes::AllScenes(fx::kPlateMemoryDefaultSeconds);
    bgscenes::SceneRenderer renderer(kFieldWidth, kFieldHeight);
    std::printf("%-14s %-50s %-10s %-11s %-11s\n", "removed", "scene", "target", "background", "worst frame");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " without the " + c.removed);
        const auto scene =
            std::find_if(scenes.begin(), scenes.end(), [&](const bgscenes::Scene& s) { return s.name == c.scene; });
        ASSERT_NE(scene, scenes.end());
        bgref::Parts parts;
        parts.*c.part = false;
        const SceneResult result = RunScene(*scene, renderer, kFps, parts);
        const bool iou = scene->score == bgscenes::Score::IoU;
        std::printf("%-14s %-50s %s %-7.2f %-11.3f %-11.3f\n", c.removed, c.scene,
                    iou ? "IoU >=" : "flag <=", double(scene->target), result.background, result.worstFrame);
        EXPECT_FALSE(Meets(*scene, result.background)) << result.background << " against " << scene->target;
    }
}

} // namespace
