// The "Background" passes (gain, guard, learn) on a real GL context, run as Render runs
// them (RunBackgroundPasses on PlateTargets), compared frame by frame with the CPU
// reference of the same rules (BackgroundReference) on a small field: the gain the GPU
// keeps in its mipmap chain, the matte and the 16-bit plate.
#include "BackgroundReference.h"
#include "GlTest.h"

#include "fxbase/frame/BackgroundRules.h"
#include "fxbase/frame/PlateTargets.h"
#include "fxbase/passes/BackgroundPasses.h"
#include "fxbase/pipeline/PassRegistry.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"

#include "ffglhost/PixelReadBack.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace fx;

namespace {

constexpr int kWidth = 24;
constexpr int kHeight = 16;
constexpr float kDt = 1.0f / 60.0f;
// Short, so that a few frames move the plate by many 16-bit units.
constexpr float kMemory = 5.0f;

uint32_t Hash(int x, int y, int salt)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Noise(int x, int y, int salt) // -1..1
{
    return float(Hash(x, y, salt) & 0xFFFF) / 32767.5f - 1.0f;
}

// A textured stage, colours well inside 0..1.
bgref::Rgb Stage(int x, int y)
{
    const float grain = 0.08f * Noise(x, y, 7);
    return {0.45f + grain, 0.35f + 0.5f * grain + 0.05f * float(y % 3), 0.25f + 0.1f * float((x / 4) % 2)};
}

// One frame of a case: the stage times `light`, with camera noise of frame `index`, and a
// patch of the frame changed by `patch` (which returns false for texels it leaves alone).
using Patch = std::function<bool(int x, int y, int index, bgref::Rgb& colour)>;

bgref::FieldImage Frame(int index, float light, const Patch& patch)
{
    bgref::FieldImage image(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bgref::Rgb c = Stage(x, y);
            for (int ch = 0; ch < 3; ++ch)
                c[size_t(ch)] = c[size_t(ch)] * light + 0.012f * Noise(x, y, 100 * index + ch);
            if (patch)
                patch(x, y, index, c);
            image.At(x, y) = c;
        }
    }
    return image;
}

class BackgroundPassesTest : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(quad.Initialise());
        ASSERT_TRUE(gain.Compile(FrameworkProgramRowOf(FrameworkProgram::BackgroundGain).text));
        ASSERT_TRUE(guard.Compile(FrameworkProgramRowOf(FrameworkProgram::BackgroundGuard).text));
        ASSERT_TRUE(learn.Compile(FrameworkProgramRowOf(FrameworkProgram::BackgroundLearn).text));
        ASSERT_EQ(targets.Ensure({kWidth, kHeight}), Ensured::Made);
        input = ffglhost::Texture2D::Create(kWidth, kHeight, ffglhost::PixelFormat::RGBA32F);
    }
    void TearDown() override
    {
        targets.Release();
        gain.Release();
        guard.Release();
        learn.Release();
        quad.Release();
    }

    // A new plate: the next frame makes it again.
    void Restart()
    {
        targets.Release();
        ASSERT_EQ(targets.Ensure({kWidth, kHeight}), Ensured::Made);
        schedule.Reset();
        reference.Reset();
    }

    // One frame through the GPU passes, with the plate's rules advanced as Render does.
    // Returns what the rules gave the frame (its steps and dither).
    PlateFrame RunGpu(const bgref::FieldImage& frame, bool capture, float memory = kMemory, float dt = kDt)
    {
        input.UploadPicture(kWidth, kHeight, bgref::OpaqueRgba(frame).data());
        BackgroundFrameInputs in;
        in.inputTexture = input.Id();
        in.maxUV = {1.0f, 1.0f};
        in.frame = AdvancePlate(schedule, memory, dt, capture);
        in.dt = dt;
        RunBackgroundPasses(in, {gain, guard, learn}, quad, targets);
        return in.frame;
    }

    // The software renderer, with several framebuffers' clears and draws still queued,
    // now and then hands a read-back the target's older contents (about one run in
    // twenty on two cores, seen only on read-backs). Reads wait for the queue to drain
    // first.
    static void DrainQueue() { glFinish(); }

    float GpuGain() const
    {
        DrainQueue();
        const int level = targets.GainLevel();
        float sums[4] = {};
        glBindTexture(GL_TEXTURE_2D, targets.gain.GetTextureID());
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, sums);
        glBindTexture(GL_TEXTURE_2D, 0);
        return sums[3] > 0.0f ? ExposureGain(sums[0] / sums[3], sums[1] / sums[3]) : 1.0f;
    }
    std::vector<float> Read(const ffglex::FFGLFBO& target) const
    {
        DrainQueue();
        return ffglhost::ReadPixelsRGBAFloat(target.GetGLID(), {0, 0, uint32_t(kWidth), uint32_t(kHeight)});
    }

    // This frame's matte, one value a texel: the alpha of the plate the learn pass wrote.
    std::vector<float> ReadMatte() const
    {
        const std::vector<float> plate = Read(targets.plate.Current());
        std::vector<float> matte(plate.size() / 4);
        for (size_t t = 0; t < matte.size(); ++t)
            matte[t] = plate[4 * t + 3];
        return matte;
    }

    // Runs `frames` frames of a case on both and compares after each. Returns the last
    // reference mask. The capture on the empty stage of frame 1 ends the warm-up, which
    // would otherwise take in whatever changes during the first frames.
    std::vector<uint8_t> RunAndCompare(int frames, const std::function<float(int)>& light, const Patch& patch,
                                       int captureAt = 1)
    {
        std::vector<uint8_t> mask;
        for (int i = 0; i < frames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const bgref::FieldImage frame = Frame(i, light(i), patch);
            mask = reference.Process(frame, kMemory, kDt, i == captureAt);
            RunGpu(frame, i == captureAt);
            if (i > 0 && i != captureAt) {
                EXPECT_NEAR(GpuGain(), reference.Gain(), 2e-4f);
            }
            const std::vector<float> matte = ReadMatte();
            const std::vector<float> plate = Read(targets.plate.Current());
            int matteMismatches = 0;
            int plateOff = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const size_t t = size_t(y) * kWidth + x;
                    matteMismatches += (matte[t] > 0.5f) != (mask[t] != 0);
                    const bgref::Rgb expected = reference.PlateAt(x, y);
                    for (int ch = 0; ch < 3; ++ch)
                        plateOff += std::fabs(plate[4 * t + size_t(ch)] - expected[size_t(ch)]) > 2.5f / kPlateUnits;
                }
            }
            // Float rounding may flip a texel sitting on a threshold, never more.
            EXPECT_LE(matteMismatches, 1);
            EXPECT_LE(plateOff, 3);
        }
        return mask;
    }

    // A texel of a read-back plate in 16-bit units.
    static PlateColour UnitsAt(const std::vector<float>& plate, int x, int y)
    {
        const size_t t = size_t(y) * kWidth + x;
        return {PlateChannelFromValue(plate[4 * t]), PlateChannelFromValue(plate[4 * t + 1]),
                PlateChannelFromValue(plate[4 * t + 2])};
    }

    float Share(const std::vector<uint8_t>& mask, int x0, int x1, int y0, int y1) const
    {
        int on = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                on += mask[size_t(y) * kWidth + x];
        return float(on) / float((x1 - x0) * (y1 - y0));
    }

    ffglex::FFGLScreenQuad quad;
    fx::PassProgram gain, guard, learn;
    PlateTargets targets;
    ffglhost::Texture2D input;
    PlateSchedule schedule;
    bgref::BackgroundReference reference{kWidth, kHeight};
};

const auto kSteady = [](int) { return 1.0f; };

// A block of texels at brightness ratio `ratio` to the stage (a shadow or a highlight),
// from frame 3 on.
Patch Scaled(float ratio)
{
    return [ratio](int x, int y, int index, bgref::Rgb& c) {
        if (index < 3 || x < 8 || x >= 16 || y < 4 || y >= 12)
            return false;
        for (float& v : c)
            v *= ratio;
        return true;
    };
}

TEST_F(BackgroundPassesTest, ShadowsAndHighlightsInsideTheBandAreBackground)
{
    const struct {
        const char* what;
        float ratio;
        bool foreground;
    } cases[] = {
        {"a cast shadow, a = 0.55", 0.55f, false},
        {"much darker than a shadow, a = 0.40", 0.40f, true},
        {"a highlight, a = 1.25", 1.25f, false},
        {"brighter than a highlight, a = 1.5", 1.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        if (HasFatalFailure())
            return;
        const std::vector<uint8_t> mask = RunAndCompare(6, kSteady, Scaled(c.ratio));
        EXPECT_EQ(Share(mask, 9, 15, 5, 11), c.foreground ? 1.0f : 0.0f);
    }
}

TEST_F(BackgroundPassesTest, TheGainFollowsAnExposureStepAndNothingIsFlagged)
{
    // The frame of the step: the gain takes it whole (the plate then takes it in at the
    // learning rates, and the gain returns towards 1).
    const std::vector<uint8_t> mask = RunAndCompare(
        5, [](int i) { return i < 4 ? 1.0f : 0.8f; }, nullptr);
    EXPECT_NEAR(GpuGain(), 0.8f, 0.02f);
    EXPECT_EQ(Share(mask, 0, kWidth, 0, kHeight), 0.0f);
}

TEST_F(BackgroundPassesTest, APerformerOfAnotherColourIsForegroundAndLearnedSlowly)
{
    const Patch performer = [](int x, int y, int index, bgref::Rgb& c) {
        if (index < 2 || x < 6 || x >= 12 || y < 3 || y >= 13)
            return false;
        c = {0.15f, 0.55f, 0.75f};
        return true;
    };
    const std::vector<uint8_t> mask = RunAndCompare(30, kSteady, performer);
    EXPECT_EQ(Share(mask, 7, 11, 4, 12), 1.0f);
    EXPECT_EQ(Share(mask, 14, kWidth, 0, kHeight), 0.0f);
}

TEST_F(BackgroundPassesTest, AfterACutTheGuardRelearnsTheNewStage)
{
    // From frame 3 on, another stage: every texel differs in colour, far beyond the band.
    const Patch cut = [](int x, int y, int index, bgref::Rgb& c) {
        if (index < 3)
            return false;
        c = {0.2f + 0.05f * float((x + y) % 4), 0.6f, 0.7f - 0.1f * float(y % 2)};
        return true;
    };
    // 1.2 s: the guard fires after kGuardSeconds crowded, then relearns at the warm-up rate.
    const std::vector<uint8_t> mask = RunAndCompare(72, kSteady, cut);
    EXPECT_LE(Share(mask, 0, kWidth, 0, kHeight), 0.01f);
}

TEST_F(BackgroundPassesTest, CaptureTakesTheFrameAsThePlate)
{
    // Someone stands there when the plate is made, leaves at frame 4; capture at frame 6
    // takes the empty stage at once.
    const Patch early = [](int x, int y, int index, bgref::Rgb& c) {
        if (index >= 4 || x < 6 || x >= 12 || y < 3 || y >= 13)
            return false;
        c = {0.8f, 0.2f, 0.2f};
        return true;
    };
    const std::vector<uint8_t> mask = RunAndCompare(9, kSteady, early, 6);
    EXPECT_EQ(Share(mask, 0, kWidth, 0, kHeight), 0.0f);
}

// Plate_Memory on the GPU, as the CPU model measures it: a full-scale change where the
// plate learns slowly is taken in within the memory, at any frame rate. A performer in red
// stands still from frame 2 on a stage mark with no red: red changes from 0 to 1 and the
// block reads as foreground, learned at the slow rate, until the plate is so close to the
// red that the block reads as background (about 94 % of the way here) and the full rate
// takes in the rest. So the memory is measured as the time the plate takes to take in a
// share of the change short of that; the whole change must still be in within the memory.
TEST_F(BackgroundPassesTest, MemoryTimeDoesNotDependOnTheFrameRate)
{
    constexpr int kChangeAt = 2; // after the capture of the empty stage at frame 1
    constexpr float kShare = 0.75f;
    // The block's inside, whose 3 x 3 box is all block: its edges are shaped by the filter.
    constexpr int kX0 = 8, kX1 = 16, kY0 = 4, kY1 = 12;
    const bgref::Rgb mark{0.0f, 0.6f, 0.5f};
    const bgref::Rgb costume{1.0f, 0.2f, 0.15f};
    const Patch performer = [&](int x, int y, int index, bgref::Rgb& c) {
        if (x < kX0 || x >= kX1 || y < kY0 || y >= kY1)
            return false;
        c = index < kChangeAt ? mark : costume;
        return true;
    };
    std::vector<double> memoryTimes;
    for (double fps : {60.0, 144.0, 240.0}) {
        SCOPED_TRACE(::testing::Message() << fps << " fps");
        Restart();
        if (HasFatalFailure())
            return;
        const float dt = float(1.0 / fps);
        for (int i = 0; i < kChangeAt; ++i)
            RunGpu(Frame(i, 1.0f, performer), i == kChangeAt - 1, kMemory, dt);
        // Read back every tenth of a second of the change: the share of red taken in by the
        // texel that has taken in least, interpolated between read-backs (the slow step is
        // the same every frame, give or take the dither's unit).
        std::optional<double> shareSeconds;
        std::optional<double> wholeSeconds;
        double lastSeconds = 0.0;
        float lastTakenIn = 0.0f;
        int readTenths = 0;
        for (int n = 1; !wholeSeconds && n <= int(1.2 * kMemory * fps); ++n) {
            RunGpu(Frame(kChangeAt + n - 1, 1.0f, performer), false, kMemory, dt);
            const double seconds = n / fps; // after n steps
            const int tenths = int(seconds * 10.0 + 1e-6);
            if (tenths == readTenths)
                continue;
            readTenths = tenths;
            const std::vector<float> plate = Read(targets.plate.Current());
            const std::vector<float> matte = ReadMatte();
            uint16_t leastRed = 65535;
            int background = 0;
            for (int y = kY0 + 1; y < kY1 - 1; ++y) {
                for (int x = kX0 + 1; x < kX1 - 1; ++x) {
                    leastRed = std::min(leastRed, UnitsAt(plate, x, y)[0]);
                    background += matte[size_t(y) * kWidth + x] < 0.5f;
                }
            }
            const float takenIn = float(leastRed) / kPlateUnits;
            if (!shareSeconds) {
                // Foreground all the way to the share: the slow rate is what is measured.
                EXPECT_EQ(background, 0) << "at " << seconds << " s";
                if (takenIn >= kShare)
                    shareSeconds =
                        lastSeconds + (kShare - lastTakenIn) / (takenIn - lastTakenIn) * (seconds - lastSeconds);
            }
            if (leastRed == 65535)
                wholeSeconds = seconds;
            lastSeconds = seconds;
            lastTakenIn = takenIn;
        }
        ASSERT_TRUE(shareSeconds.has_value());
        ASSERT_TRUE(wholeSeconds.has_value());
        const double memoryTime = *shareSeconds / kShare;
        std::printf("%5.0f fps: %.0f %% of the change in %.3f s, a full-scale change in %.3f s at the slow rate "
                    "(Plate_Memory %.1f s); all of it within %.1f s\n",
                    fps, 100.0 * kShare, *shareSeconds, memoryTime, kMemory, *wholeSeconds);
        EXPECT_NEAR(memoryTime, kMemory, 0.05 * kMemory);
        EXPECT_LE(*wholeSeconds, 1.05 * kMemory);
        memoryTimes.push_back(memoryTime);
    }
    ASSERT_EQ(memoryTimes.size(), 3u);
    const auto [fastest, slowest] = std::minmax_element(memoryTimes.begin(), memoryTimes.end());
    EXPECT_LE(*slowest - *fastest, 0.01 * kMemory);
}

// The slowest learning there is, the longest memory short of the lock at 240 fps, steps a
// plate channel by less than a unit a frame where it learns slowly, and the plate is 16-bit:
// the dither must make those steps add up on the GPU as fx::StepPlate says, so that small
// steady differences are taken in, each channel the right way, to its target and no further.
// Probes that show the plate plus a few units or about one unit, steady, learn slowly inside
// a foreground block (their 3 x 3 box reads foreground) or at the full rate on the open
// stage; the block's own texels take in a colour far from the plate, a step of 0.91 unit a
// frame.
TEST_F(BackgroundPassesTest, SixteenBitStepsAreNeverLost)
{
    constexpr float kLongest = kPlateMemoryMaxSeconds - 1.0f;
    constexpr float kDt240 = 1.0f / 240.0f;
    const PlateSteps steps = PlateLearnSteps(kLongest, kDt240, false);
    ASSERT_LT(steps.slow * kPlateUnits, 1.0f);
    constexpr int kChangeAt = 2; // after the capture of the empty stage at frame 1
    constexpr int kFrames = 1200;
    // The plate the probes are captured on, in whole units.
    const PlateColour probePlate{30000, 20000, 15000};
    // The block: rows 2..4, from x = 1 to 21; its probes sit in row 3, each between two
    // block texels, the open stage's probes in row 11.
    const bgref::Rgb costume{0.15f, 0.55f, 0.75f};
    const auto inBlock = [](int x, int y) { return y >= 2 && y <= 4 && x >= 1 && x <= 21; };
    const struct {
        const char* what;
        bool slow;
        std::array<float, 3> difference; // units, frame minus plate
    } cases[] = {
        {"a few units, slowly", true, {4.0f, -3.0f, 2.0f}},
        {"about one unit, slowly", true, {1.0f, -0.6f, 0.4f}},
        {"one unit in one channel, slowly", true, {0.0f, 1.0f, 0.0f}},
        {"a few units, at the full rate", false, {4.0f, -3.0f, 2.0f}},
        {"about one unit, at the full rate", false, {1.0f, -0.6f, 0.4f}},
    };
    struct Probe {
        int x, y;
        std::array<float, 3> target;
        PlateColour expected;
    };
    std::vector<Probe> probes;
    int slowX = 2, fullX = 2;
    for (const auto& c : cases) {
        int& x = c.slow ? slowX : fullX;
        Probe probe{x, c.slow ? 3 : 11, {}, probePlate};
        for (size_t ch = 0; ch < 3; ++ch)
            probe.target[ch] = (float(probePlate[ch]) + c.difference[ch]) / kPlateUnits;
        probes.push_back(probe);
        x += 3;
    }
    ASSERT_LE(slowX, 21);
    const Patch scene = [&](int x, int y, int index, bgref::Rgb& c) {
        for (const Probe& probe : probes) {
            if (x == probe.x && y == probe.y) {
                for (size_t ch = 0; ch < 3; ++ch)
                    c[ch] = index < kChangeAt ? PlateChannelValue(probePlate[ch]) : probe.target[ch];
                return true;
            }
        }
        if (index < kChangeAt || !inBlock(x, y))
            return false;
        c = costume;
        return true;
    };

    for (int i = 0; i < kChangeAt; ++i)
        RunGpu(Frame(i, 1.0f, scene), i == kChangeAt - 1, kLongest, kDt240);
    const std::vector<float> captured = Read(targets.plate.Current());
    for (const Probe& probe : probes)
        ASSERT_EQ(UnitsAt(captured, probe.x, probe.y), probePlate);
    // A block texel away from the probes: its colour is far from the plate.
    constexpr int kFarX = 20, kFarY = 2;
    PlateColour far = UnitsAt(captured, kFarX, kFarY);
    const PlateColour farStart = far;

    for (int n = 1; n <= kFrames; ++n) {
        const PlateFrame frame = RunGpu(Frame(kChangeAt + n - 1, 1.0f, scene), false, kLongest, kDt240);
        for (size_t p = 0; p < probes.size(); ++p)
            probes[p].expected = StepPlate(probes[p].expected, probes[p].target,
                                           cases[p].slow ? frame.steps.slow : frame.steps.full, frame.dither);
        far = StepPlate(far, costume, frame.steps.slow, frame.dither);
        if (n > 8 && n != kFrames)
            continue;
        // Frame by frame while the probes take in their differences, then at the end. The
        // GPU's float may land a step on the other side of a whole unit: one unit off.
        SCOPED_TRACE(::testing::Message() << "after " << n << " frames");
        const std::vector<float> plate = Read(targets.plate.Current());
        const std::vector<float> matte = ReadMatte();
        for (size_t p = 0; p < probes.size(); ++p) {
            SCOPED_TRACE(cases[p].what);
            EXPECT_EQ(matte[size_t(probes[p].y) * kWidth + probes[p].x] > 0.5f, cases[p].slow);
            const PlateColour gpu = UnitsAt(plate, probes[p].x, probes[p].y);
            for (size_t ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(gpu[ch], probes[p].expected[ch], 1.0f) << "channel " << ch;
        }
        const PlateColour gpuFar = UnitsAt(plate, kFarX, kFarY);
        for (size_t ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(gpuFar[ch], far[ch], 1.0f) << "far colour, channel " << ch;
    }

    // In the end every probe holds its target as closely as 16 bits can: moved by the
    // difference rounded, the right way.
    const std::vector<float> plate = Read(targets.plate.Current());
    for (size_t p = 0; p < probes.size(); ++p) {
        SCOPED_TRACE(cases[p].what);
        const PlateColour gpu = UnitsAt(plate, probes[p].x, probes[p].y);
        for (size_t ch = 0; ch < 3; ++ch)
            EXPECT_EQ(int(gpu[ch]) - int(probePlate[ch]), int(std::lround(cases[p].difference[ch])))
                << "channel " << ch;
    }
    // The far colour: its leading channel moved by the slow step a frame, on average.
    const PlateColour gpuFar = UnitsAt(plate, kFarX, kFarY);
    size_t leading = 0;
    float leadingDistance = 0.0f;
    for (size_t ch = 0; ch < 3; ++ch) {
        const float distance = std::fabs(costume[ch] - PlateChannelValue(farStart[ch]));
        if (distance > leadingDistance) {
            leading = ch;
            leadingDistance = distance;
        }
    }
    const float moved = float(int(gpuFar[leading]) - int(farStart[leading]));
    const float towards = costume[leading] > PlateChannelValue(farStart[leading]) ? 1.0f : -1.0f;
    const float expected = steps.slow * kPlateUnits * kFrames;
    std::printf("slowest step %.4f unit a frame: the far colour's leading channel moved %.0f units in %d frames "
                "(%.1f expected)\n",
                steps.slow * kPlateUnits, moved, kFrames, towards * expected);
    EXPECT_NEAR(moved * towards, expected, 0.005f * expected);
}

} // namespace
