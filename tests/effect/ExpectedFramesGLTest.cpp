// Whole frames of the plug-in kept as expected results, so that work on its speed or on
// the layout of the code cannot change what a show looks like. Short sequences of the
// host's walking performer run through plugMain at 192x108 on a fixed 30 frames/s host
// clock (the effect animates by it, FFGL_TIME_FROM_HOST=1), each from its first frame so
// that every temporal state (smoothing, motion history, inertia, the debris pool) builds up
// as in a show; three frames of each sequence, the last one among them, are compared with
// PNG files in expected-frames/ beside this file.
//
// A frame matches when at least 99.9 % of its pixels lie within one level (1/255) of the
// expected frame in every channel and no channel of any pixel is more than four levels
// off: what float rounding in another order of the same arithmetic gives, and nothing a
// changed weight, edge or constant gives. On a mismatch the test prints each frame's
// figures and where it is worst, and writes the frame it got and a picture of the
// differences into expected-frames-failures/ in the build folder.
//
// The expected frames change only on purpose, after a change that is meant to change the
// picture: run this test with VORGLIMBO_UPDATE_EXPECTED_FRAMES=1 and it renders every
// sequence and writes its frames into the source folder, compares nothing and says so.
// The files hold the host framebuffer's bytes as read back: premultiplied RGBA, 8 bits.
#include "GlimboTest.h"
#include "HostFrames.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/Performer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/PngFile.h"
#include "ffglhost/RgbaImage.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ffglhost;
namespace fs = std::filesystem;

constexpr uint32_t kW = 192, kH = 108;
constexpr double kFramesPerSecond = 30.0;

constexpr int kCloseLevels = 1;
constexpr double kRequiredCloseShare = 0.999;
constexpr int kLargestAllowedLevels = 4;

constexpr const char* kUpdateVariable = "VORGLIMBO_UPDATE_EXPECTED_FRAMES";

struct Setting {
    const char* name;
    float value;
    const char* label; // an option's label; null for a number
};

struct Sequence {
    const char* name; // file names start with it
    std::vector<Setting> settings;
    int frames;
};

void PrintTo(const Sequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

// The walk starts from standing at the left edge and is at full speed after a second, so
// one second holds the start (inertia drags behind), steady motion (the motion history
// fills) and, for debris, a full pool of 96 pieces (about 15 frames at `Debris` 1) with
// pieces in flight, bouncing off the body and lying on the ground.
constexpr int kFrames = 30;

const std::vector<Sequence> kLooks = {
    {"defaults", {}, kFrames},
    {"motion-mode-motion", {{"Motion Mode", 0.0f, "Motion"}}, kFrames},
    {"studio-3d-1", {{"Studio 3D", 1.0f, nullptr}}, kFrames},
    {"inertia-2", {{"Inertia", 2.0f, nullptr}}, kFrames},
    {"render-scale-50", {{"Render Scale", 0.0f, "50%"}}, kFrames},
};

Sequence DebrisSequence(const char* name, const char* material)
{
    return {name,
            {{"Material", 0.0f, material},
             {"Debris", 1.0f, nullptr},
             {"Collide", 1.0f, nullptr},
             {"Ground", 1.0f, nullptr}},
            kFrames};
}

const std::vector<Sequence> kDebris = {
    DebrisSequence("debris-fragment", "Fragment"),     DebrisSequence("debris-solid", "Solid"),
    DebrisSequence("debris-leaf-paper", "Leaf Paper"), DebrisSequence("debris-water", "Water"),
    DebrisSequence("debris-viscous", "Viscous"),       DebrisSequence("debris-gas-fire", "Gas Fire"),
    DebrisSequence("debris-light", "Light"),           DebrisSequence("debris-sparks", "Sparks"),
    DebrisSequence("debris-sand-dust", "Sand Dust"),   DebrisSequence("debris-digital", "Digital"),
};

// A third of the way, two thirds and the last frame.
std::vector<int> KeptFrames(int frames)
{
    return {frames / 3 - 1, 2 * frames / 3 - 1, frames - 1};
}

std::string FileName(const Sequence& sequence, int frame, const char* suffix = "")
{
    char number[16];
    std::snprintf(number, sizeof number, "%02d", frame);
    return std::string(sequence.name) + "-" + number + suffix + ".png";
}

bool Updating()
{
    const char* value = std::getenv(kUpdateVariable);
    return value != nullptr && std::string(value) == "1";
}

// ---- the comparison ----------------------------------------------------------------------

struct Comparison {
    double closeShare = 0.0; // pixels with every channel within kCloseLevels
    int largest = 0;         // levels
    uint32_t worstX = 0, worstY = 0;
    bool sizesDiffer = false;

    bool Passes() const
    {
        return !sizesDiffer && closeShare >= kRequiredCloseShare && largest <= kLargestAllowedLevels;
    }
};

int PixelDifference(const RgbaImage& a, const RgbaImage& b, uint32_t x, uint32_t y)
{
    const uint8_t* p = a.Pixel(x, y);
    const uint8_t* q = b.Pixel(x, y);
    int largest = 0;
    for (int c = 0; c < 4; ++c)
        largest = std::max(largest, std::abs(int(p[c]) - int(q[c])));
    return largest;
}

Comparison Compare(const RgbaImage& actual, const RgbaImage& expected)
{
    Comparison result;
    if (actual.width != expected.width || actual.height != expected.height) {
        result.sizesDiffer = true;
        return result;
    }
    size_t close = 0;
    for (uint32_t y = 0; y < actual.height; ++y) {
        for (uint32_t x = 0; x < actual.width; ++x) {
            const int difference = PixelDifference(actual, expected, x, y);
            close += difference <= kCloseLevels ? 1 : 0;
            if (difference > result.largest) {
                result.largest = difference;
                result.worstX = x;
                result.worstY = y;
            }
        }
    }
    result.closeShare = double(close) / (double(actual.width) * actual.height);
    return result;
}

// Black where the frames agree, dark grey within one level, yellow within the allowed
// largest difference, red beyond it: opaque, so that any viewer shows it as it is.
RgbaImage DifferencePicture(const RgbaImage& actual, const RgbaImage& expected)
{
    RgbaImage picture = RgbaImage::Blank(actual.width, actual.height);
    for (uint32_t y = 0; y < actual.height; ++y) {
        for (uint32_t x = 0; x < actual.width; ++x) {
            const int difference = PixelDifference(actual, expected, x, y);
            uint8_t* out = picture.Pixel(x, y);
            out[3] = 255;
            if (difference == 0)
                continue;
            if (difference <= kCloseLevels) {
                out[0] = out[1] = out[2] = 96;
            } else if (difference <= kLargestAllowedLevels) {
                out[0] = out[1] = 255;
            } else {
                out[0] = 255;
            }
        }
    }
    return picture;
}

std::string Describe(const Comparison& c, const RgbaImage& actual, const RgbaImage& expected)
{
    if (c.sizesDiffer)
        return "the expected frame is " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
    char text[256];
    std::snprintf(text, sizeof text,
                  "%.3f %% of pixels within %d/255 (%.1f %% needed), largest difference %d/255 (%d allowed)",
                  100.0 * c.closeShare, kCloseLevels, 100.0 * kRequiredCloseShare, c.largest, kLargestAllowedLevels);
    std::string description = text;
    if (c.largest == 0)
        return description;
    const uint8_t* got = actual.Pixel(c.worstX, c.worstY);
    const uint8_t* want = expected.Pixel(c.worstX, c.worstY);
    std::snprintf(text, sizeof text, " at x %u, y %u from the top: RGBA %d %d %d %d, expected %d %d %d %d", c.worstX,
                  c.worstY, got[0], got[1], got[2], got[3], want[0], want[1], want[2], want[3]);
    return description + text;
}

// ---- the frames --------------------------------------------------------------------------

class ExpectedFrames : public testsupport::GlimboTest, public ::testing::WithParamInterface<Sequence> {
protected:
    void SetUp() override
    {
        testsupport::GlimboTest::SetUp();
        if (HasFatalFailure())
            return;
        auto made = Framebuffer::Create(kW, kH, PixelFormat::RGBA8);
        ASSERT_TRUE(made) << made.Error();
        output_ = made.Take();
        input_ = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
    }

    // The kept frames of the sequence, in order, each rendered after every frame before it.
    std::vector<RgbaImage> Render(const Sequence& sequence)
    {
        std::vector<RgbaImage> kept;
        auto created = PluginInstance::Create(*library, {0, 0, kW, kH});
        EXPECT_TRUE(created) << created.Error();
        if (!created)
            return kept;
        PluginInstance instance = created.Take();
        for (const Setting& setting : sequence.settings) {
            const Status set = setting.label != nullptr
                                   ? instance.SetParameter(setting.name, std::string(setting.label))
                                   : instance.SetParameter(setting.name, setting.value);
            EXPECT_TRUE(set) << set.Error();
        }
        const std::vector<int> keep = KeptFrames(sequence.frames);
        for (int frame = 0; frame < sequence.frames; ++frame) {
            const double seconds = frame / kFramesPerSecond;
            input_.UploadPicture(kW, kH, PerformerPicture(seconds, kW, kH).BottomUpRows().data());
            glBindFramebuffer(GL_FRAMEBUFFER, output_.Id());
            glViewport(0, 0, kW, kH);
            // A pixel the plug-in leaves undrawn keeps this colour and shows.
            output_.Clear(testsupport::kMarker[0], testsupport::kMarker[1], testsupport::kMarker[2],
                          testsupport::kMarker[3]);
            instance.SetTime(seconds);
            EXPECT_EQ(instance.ProcessFrame(InputTexture::Whole(input_), output_.Id()), FF_SUCCESS)
                << "frame " << frame;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            if (std::find(keep.begin(), keep.end(), frame) != keep.end())
                kept.push_back(RgbaImage::FromBottomUpRows(kW, kH, ReadPixelsRGBA8(output_.Id(), {0, 0, kW, kH})));
        }
        return kept;
    }

    Framebuffer output_;
    Texture2D input_;
};

TEST_P(ExpectedFrames, MatchWithinRounding)
{
    const Sequence& sequence = GetParam();
    const fs::path expectedFolder = EXPECTED_FRAMES_DIR;
    const fs::path failureFolder = EXPECTED_FRAMES_FAILURE_DIR;
    const std::vector<int> keep = KeptFrames(sequence.frames);
    const std::vector<RgbaImage> frames = Render(sequence);
    ASSERT_EQ(frames.size(), keep.size());

    if (Updating()) {
        fs::create_directories(expectedFolder);
        for (size_t i = 0; i < keep.size(); ++i) {
            const fs::path path = expectedFolder / FileName(sequence, keep[i]);
            const Status written = WritePng(path.string(), frames[i]);
            ASSERT_TRUE(written) << written.Error();
        }
        GTEST_SKIP() << kUpdateVariable << "=1: wrote " << keep.size() << " expected frames of " << sequence.name
                     << " into " << expectedFolder.string() << ", compared nothing";
    }

    // Pictures of an earlier failure would mislead.
    for (int frame : keep) {
        fs::remove(failureFolder / FileName(sequence, frame, "-actual"));
        fs::remove(failureFolder / FileName(sequence, frame, "-difference"));
    }
    std::ostringstream report;
    bool allPass = true;
    for (size_t i = 0; i < keep.size(); ++i) {
        const std::string name = FileName(sequence, keep[i]);
        auto expected = ReadPng((expectedFolder / name).string());
        ASSERT_TRUE(expected) << expected.Error() << "\nrender the expected frames with " << kUpdateVariable
                              << "=1 (on purpose only)";
        const Comparison comparison = Compare(frames[i], *expected);
        report << "  frame " << keep[i] << ": " << Describe(comparison, frames[i], *expected) << "\n";
        if (comparison.Passes())
            continue;
        allPass = false;
        fs::create_directories(failureFolder);
        const fs::path actualPath = failureFolder / FileName(sequence, keep[i], "-actual");
        EXPECT_TRUE(WritePng(actualPath.string(), frames[i]));
        if (!comparison.sizesDiffer) {
            const fs::path differencePath = failureFolder / FileName(sequence, keep[i], "-difference");
            EXPECT_TRUE(WritePng(differencePath.string(), DifferencePicture(frames[i], *expected)));
        }
    }
    // The figures also when they pass: how close a changed pass comes to the limits.
    if (allPass)
        std::printf("[ note ] %s\n%s", sequence.name, report.str().c_str());
    EXPECT_TRUE(allPass) << sequence.name << " no longer draws its expected frames:\n"
                         << report.str() << "the frames it drew and pictures of the differences (grey: 1 level, "
                         << "yellow: up to " << kLargestAllowedLevels << ", red: more) are in "
                         << failureFolder.string();
}

std::string SequenceName(const ::testing::TestParamInfo<Sequence>& info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Looks, ExpectedFrames, ::testing::ValuesIn(kLooks), SequenceName);
INSTANTIATE_TEST_SUITE_P(Debris, ExpectedFrames, ::testing::ValuesIn(kDebris), SequenceName);

} // namespace
