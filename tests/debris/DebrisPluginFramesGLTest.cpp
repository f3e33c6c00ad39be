// Debris through plugMain, on the host's walking performer, for every material: pieces
// show beside the drawing, they carry the effect's own colours, `Debris` 0 gives exactly
// the frames of an instance that never had debris, and switching it on again resumes the
// pool that was frozen, one step on.
//
// Three runs of one material share their start, debris on over a short walk; an instance
// without debris draws the same frames once for all materials. Then
//   A turns `Debris` to 0 for a few frames and back to 1 for one frame of an empty picture;
//   B goes straight to that empty picture, one frame after the walk;
//   C is B with the marks in another hue.
// An empty picture makes the rest of the frame exact: the effect draws nothing there, no
// piece can be born from it nor touch a body, so what the frame shows is the pool carried
// over from the walk, moved by one step, and the atlas tiles. A, whose pool was frozen over
// its pause, must therefore show exactly B's frame; C has the same pieces as B, torn from
// marks of another colour.
//
// The host time drives the effect's clock (FFGL_TIME_FROM_HOST=1, set before any instance
// is made) and advances by a power-of-two fraction of a second, so that every run sees
// bit-identical frame steps and frames repeat exactly.
#include "GlTest.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/Performer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/ProcessEnvironment.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ffglhost;

constexpr uint32_t kW = 160, kH = 90; // debris is the costliest stage on the software renderer
constexpr double kStart = 1.0;        // seconds into the walk: crossing the frame at speed
constexpr double kStep = 1.0 / 32;    // exact in binary: the same frame step in every run
constexpr int kWalkFrames = 6;        // debris on
constexpr int kPauseFrames = 2;       // A's frames with `Debris` 0

// Green marks for A and B, magenta for C: colours the performer (skin, red shirt, blue
// trousers, dark shoes) has nowhere.
constexpr float kGreen = 0.33f, kMagenta = 0.83f;

using Frame = std::vector<float>; // RGBA floats, rows bottom to top

struct Setting {
    const char* name;
    float value;
};

// The drawing as in a show, with every cell of the mark zone holding a star (so that many
// pieces are torn from marks), no dashes and no scribble (the scribble is drawn across the
// frame whatever the picture holds), and no temporal smoothing of the mask (so that the
// empty picture empties the mask field at once).
const std::vector<Setting> kCommon = {
    {"Render_Scale", 1.0f}, {"Edge_Smooth", 0.0f}, {"Stars", 1.0f}, {"Lines", 0.0f}, {"Scribble", 0.0f}};

class DebrisPluginFrames : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SetEnvironmentValue("FFGL_TIME_FROM_HOST", "1"));
        const char* path = std::getenv("VORGLIMBO_PLUGIN");
        auto loaded = PluginLibrary::Load(path ? path : "VorGlimbo.so");
        ASSERT_TRUE(loaded) << loaded.Error();
        library_ = loaded.Take();
        auto made = Framebuffer::Create(kW, kH, PixelFormat::RGBA32F);
        ASSERT_TRUE(made) << made.Error();
        output_ = made.Take();
        input_ = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
        empty_ = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
    }

    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    PluginInstance Start(const char* material, float debris, float hue)
    {
        auto created = PluginInstance::Create(*library_, {0, 0, kW, kH});
        EXPECT_TRUE(created) << created.Error();
        PluginInstance instance = created.Take();
        for (const Setting& s : kCommon)
            EXPECT_TRUE(instance.SetParameter(s.name, s.value)) << s.name;
        EXPECT_TRUE(instance.SetParameter("Material", std::string(material))) << material;
        EXPECT_TRUE(instance.SetParameter("Debris", debris));
        EXPECT_TRUE(instance.SetParameter("Hue", hue));
        return instance;
    }

    // Walk frame i at kStart + i kStep; the frames after the walk keep the same step.
    static double TimeOf(int frame) { return kStart + frame * kStep; }

    Frame Draw(PluginInstance& instance, int frame, bool emptyPicture = false)
    {
        if (!emptyPicture)
            input_.UploadPicture(kW, kH, PerformerPicture(TimeOf(frame), kW, kH).BottomUpRows().data());
        glBindFramebuffer(GL_FRAMEBUFFER, output_.Id());
        glViewport(0, 0, kW, kH);
        output_.Clear(0.3f, 0.0f, 0.6f, 1.0f); // anything the plug-in leaves shows
        instance.SetTime(TimeOf(frame));
        EXPECT_EQ(instance.ProcessFrame(InputTexture::Whole(emptyPicture ? empty_ : input_), output_.Id()), FF_SUCCESS);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ReadPixelsRGBAFloat(output_.Id(), {0, 0, kW, kH});
    }

    // The frames of an instance that never had debris, drawn once for all tests: with
    // `Debris` 0 the material makes no difference.
    const std::vector<Frame>& FramesWithout()
    {
        static std::vector<Frame> frames;
        if (frames.empty()) {
            PluginInstance plain = Start("Auto", 0.0f, kGreen);
            for (int frame = 0; frame < kWalkFrames + kPauseFrames; ++frame)
                frames.push_back(Draw(plain, frame));
        }
        return frames;
    }

    std::unique_ptr<PluginLibrary> library_;
    Framebuffer output_;
    Texture2D input_, empty_; // empty_ stays transparent black
};

const float* Pixel(const Frame& f, size_t i)
{
    return &f[i * 4];
}

// Pixels where the frames differ by more than `by` in some channel.
int Differing(const Frame& a, const Frame& b, float by)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(a[i + c] - b[i + c]) > by) {
                ++n;
                break;
            }
    return n;
}

size_t FirstDifference(const Frame& a, const Frame& b)
{
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin());
    return size_t(left - a.begin()) / 4;
}

// How much greener than red and blue a pixel's straight colour is.
double Greenness(const float* p)
{
    return (p[1] - 0.5 * (p[0] + p[2])) / std::max(p[3], 1e-6f);
}

class EveryMaterial : public DebrisPluginFrames, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryMaterial, PiecesShowInTheEffectsColoursStopExactlyAndResumeFromTheFrozenPool)
{
    const char* material = GetParam();
    const std::vector<Frame>& without = FramesWithout();
    PluginInstance a = Start(material, 1.0f, kGreen);
    PluginInstance b = Start(material, 1.0f, kGreen);
    PluginInstance c = Start(material, 1.0f, kMagenta);

    // The walk with debris on: pieces show beside the drawing. The three debris runs are
    // the same until they part.
    Frame walked;
    for (int frame = 0; frame < kWalkFrames; ++frame) {
        walked = Draw(a, frame);
        ASSERT_TRUE(Draw(b, frame) == walked) << "frame " << frame << ": two runs of the same frames differ";
        Draw(c, frame);
    }
    const int shown = Differing(walked, without[kWalkFrames - 1], 0.05f);
    std::printf("[ note ] %s: %d pixels show debris at the end of the walk\n", material, shown);
    EXPECT_GT(shown, 30) << "debris hardly shows";

    // `Debris` 0: A's frames are the frames of the instance that never had debris, bit for bit.
    ASSERT_TRUE(a.SetParameter("Debris", 0.0f));
    for (int frame = kWalkFrames; frame < kWalkFrames + kPauseFrames; ++frame) {
        const Frame paused = Draw(a, frame);
        const Frame& expected = without[size_t(frame)];
        EXPECT_TRUE(paused == expected) << "frame " << frame << ": " << Differing(paused, expected, 0.0f)
                                        << " pixels differ from the frames without debris, the first at pixel "
                                        << FirstDifference(paused, expected);
    }

    // Back on: the frozen pool, one step on, over an empty picture, is what B shows one
    // step after its walk. A reset pool would show nothing; one that kept moving or ageing
    // while off, or a particle clock or seed that kept running, other pieces.
    ASSERT_TRUE(a.SetParameter("Debris", 1.0f));
    const Frame resumed = Draw(a, kWalkFrames + kPauseFrames, true);
    const Frame carried = Draw(b, kWalkFrames, true);
    int covered = 0;
    for (size_t i = 0; i < carried.size() / 4; ++i)
        covered += Pixel(carried, i)[3] > 0.05f ? 1 : 0;
    EXPECT_GT(covered, 20) << "the pool carried over from the walk must show";
    EXPECT_TRUE(resumed == carried) << Differing(resumed, carried, 0.0f)
                                    << " pixels differ from the pool that never paused, the first at pixel "
                                    << FirstDifference(resumed, carried);

    // C has the same pieces as B: wherever one shows something so does the other. Their
    // colours differ where the tiles hold marks, greener where B tore green marks. Pieces
    // drawn from anything but the effect's output would look the same in both.
    const Frame otherHue = Draw(c, kWalkFrames, true);
    int elsewhere = 0, recoloured = 0;
    double greener = 0;
    for (size_t i = 0; i < carried.size() / 4; ++i) {
        const float *g = Pixel(carried, i), *m = Pixel(otherHue, i);
        elsewhere += (g[3] > 0.0f) != (m[3] > 0.0f) ? 1 : 0;
        bool differs = false;
        for (int ch = 0; ch < 3; ++ch)
            differs = differs || std::abs(g[ch] - m[ch]) > 2.0f / 255;
        if (differs && g[3] > 0.05f && m[3] > 0.05f) {
            ++recoloured;
            greener += Greenness(g) - Greenness(m);
        }
    }
    std::printf("[ note ] %s: %d pixels of carried pieces, %d recoloured by the marks' hue, on average %.2f greener\n",
                material, covered, recoloured, recoloured ? greener / recoloured : 0.0);
    EXPECT_EQ(elsewhere, 0) << "pixels covered in one run and not in the other";
    EXPECT_GT(recoloured, 5) << "the pieces do not take the colours the effect drew";
    EXPECT_GT(greener, 0.1 * recoloured) << "pieces torn from green marks are not greener";
}

// "Auto" is the effect's own material, Leaf Paper: the same frames, bit for bit.
TEST_F(DebrisPluginFrames, AutoDrawsTheEffectsOwnMaterial)
{
    const std::vector<Frame>& without = FramesWithout();
    PluginInstance automatic = Start("Auto", 1.0f, kGreen);
    PluginInstance leaves = Start("Leaf Paper", 1.0f, kGreen);
    Frame last;
    for (int frame = 0; frame < kWalkFrames; ++frame) {
        last = Draw(automatic, frame);
        ASSERT_TRUE(last == Draw(leaves, frame)) << "frame " << frame;
    }
    EXPECT_GT(Differing(last, without[kWalkFrames - 1], 0.05f), 30) << "debris hardly shows";
}

INSTANTIATE_TEST_SUITE_P(Debris, EveryMaterial,
                         ::testing::Values("Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light",
                                           "Sparks", "Sand Dust", "Digital"),
                         [](const ::testing::TestParamInfo<const char*>& paramInfo) {
                             std::string name = paramInfo.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

} // namespace
