// The "Background" mask source and Show_Mask through plugMain, as a host runs the plug-in:
// Show_Mask draws the performer mask for each source, and whole scenes with exact ground
// truth (the host's built-in performer over a procedural stage, BackgroundScenes) are
// scored by the intersection over union of the shown mask with the performer's own
// coverage, where a luma key fails.
#include "BackgroundScenes.h"
#include "GlimboTest.h"
#include "HostFrames.h"

#include "fxbase/frame/BackgroundRules.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ffglhost;

constexpr uint32_t kW = 192, kH = 108;
// The field is 480 wide whatever the viewport; the scenes are drawn at its size and the
// plug-in stretches them over the viewport.
constexpr int kFieldW = 480, kFieldH = 270;

class BackgroundMask : public testsupport::GlimboTest {
protected:
    void SetUp() override
    {
        testsupport::GlimboTest::SetUp();
        if (HasFatalFailure())
            return;
        auto fb = Framebuffer::Create(kW, kH, PixelFormat::RGBA32F);
        ASSERT_TRUE(fb) << fb.Error();
        framebuffer = fb.Take();
    }
    void TearDown() override
    {
        instance.reset();
        testsupport::GlimboTest::TearDown();
    }

    void Start(const std::string& source)
    {
        instance.reset();
        auto created = PluginInstance::Create(*library, {0, 0, kW, kH});
        ASSERT_TRUE(created) << created.Error();
        instance.emplace(created.Take());
        ASSERT_TRUE(instance->SetParameter("Render_Scale", "Full"));
        ASSERT_TRUE(instance->SetParameter("Mask_Source", source));
        ASSERT_TRUE(instance->SetParameter("Show_Mask", 1.0f));
        ASSERT_TRUE(instance->SetParameter("Debris", 0.0f));
    }

    // A frame drawn into the framebuffer as a host draws it, not read back.
    void Advance(const Texture2D& picture, double seconds)
    {
        instance->SetTime(seconds);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Id());
        glViewport(0, 0, GLsizei(kW), GLsizei(kH));
        EXPECT_EQ(instance->ProcessFrame(InputTexture::Whole(picture), framebuffer.Id()), FF_SUCCESS);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    testsupport::Frame Draw(const Texture2D& picture, double seconds)
    {
        instance->SetTime(seconds);
        return testsupport::DrawHostFrame(framebuffer, {0, 0, kW, kH}, [&] {
            EXPECT_EQ(instance->ProcessFrame(InputTexture::Whole(picture), framebuffer.Id()), FF_SUCCESS);
        });
    }

    Framebuffer framebuffer;
    std::optional<PluginInstance> instance;
};

// Shown mask: alpha above one half.
std::vector<uint8_t> ShownMask(const testsupport::Frame& f)
{
    std::vector<uint8_t> mask(size_t(f.width) * f.height);
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x)
            mask[size_t(y) * f.width + x] = f.At(x, y)[3] > 0.5f ? 1 : 0;
    return mask;
}

// The truth of the field at each output pixel's centre.
std::vector<uint8_t> TruthAtOutput(const std::vector<uint8_t>& fieldTruth)
{
    std::vector<uint8_t> truth(size_t(kW) * kH);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const int fx = std::min(int((x + 0.5) * kFieldW / kW), kFieldW - 1);
            const int fy = std::min(int((y + 0.5) * kFieldH / kH), kFieldH - 1);
            truth[size_t(y) * kW + x] = fieldTruth[size_t(fy) * kFieldW + fx];
        }
    return truth;
}

double Score(bgscenes::Score kind, const std::vector<uint8_t>& mask, const std::vector<uint8_t>& truth)
{
    size_t both = 0, either = 0, flagged = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        both += mask[i] & truth[i];
        either += mask[i] | truth[i];
        flagged += mask[i];
    }
    if (kind == bgscenes::Score::Flagged)
        return double(flagged) / double(mask.size());
    return either == 0 ? 1.0 : double(both) / double(either);
}

bool Meets(const bgscenes::Scene& scene, double score)
{
    return scene.score == bgscenes::Score::IoU ? score >= scene.target : score <= scene.target;
}

// A scene frame into `picture`, a float texture of the field's size made once.
void Upload(Texture2D& picture, const bgref::FieldImage& image)
{
    picture.UploadPicture(uint32_t(image.width), uint32_t(image.height), bgref::OpaqueRgba(image).data());
}

// White premultiplied by the mask: rgb equals alpha everywhere.
void ExpectWhitePremultiplied(const testsupport::Frame& f)
{
    int off = 0;
    for (size_t i = 0; i < f.rgba.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch)
            off += std::fabs(f.rgba[i + size_t(ch)] - f.rgba[i + 3]) > 1e-3f;
    EXPECT_EQ(off, 0);
}

TEST_F(BackgroundMask, ShowMaskDrawsTheMaskOfEachSource)
{
    // The built-in host performer: an opaque ellipse on a transparent background.
    const std::vector<uint8_t> bytes = testsupport::PerformerPicture(kW, kH, 0.5);
    Texture2D performer = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
    performer.UploadPicture(kW, kH, bytes.data());
    std::vector<uint8_t> alpha(size_t(kW) * kH);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = bytes[4 * i + 3] > 127 ? 1 : 0;

    {
        SCOPED_TRACE("alpha: the input's own alpha");
        Start("Alpha (VorAlpha)");
        const testsupport::Frame f = Draw(performer, 0.0);
        ExpectWhitePremultiplied(f);
        EXPECT_GE(Score(bgscenes::Score::IoU, ShownMask(f), alpha), 0.97);
    }
    {
        SCOPED_TRACE("luma key: the warm body is brighter than the key, the transparent rest is not");
        Start("Luma Key");
        const testsupport::Frame f = Draw(performer, 0.0);
        ExpectWhitePremultiplied(f);
        EXPECT_GE(Score(bgscenes::Score::IoU, ShownMask(f), alpha), 0.9);
    }
    {
        SCOPED_TRACE("background: an opaque stage, then the performer walks into it");
        Start("Background");
        bgscenes::SceneRenderer renderer(kFieldW, kFieldH);
        const bgscenes::Scene walk = bgscenes::AllScenes(60.0f).front();
        constexpr double kFps = 30.0;
        // The first frame makes the plate: an opaque input is not a full-frame mask.
        const bgscenes::SceneFrame first = renderer.Frame(walk, 0, kFps);
        Texture2D picture = Texture2D::Create(kFieldW, kFieldH, PixelFormat::RGBA32F);
        Upload(picture, first.image);
        const testsupport::Frame f0 = Draw(picture, 0.0);
        ExpectWhitePremultiplied(f0);
        EXPECT_LE(Score(bgscenes::Score::Flagged, ShownMask(f0), std::vector<uint8_t>(size_t(kW) * kH)), 0.01);
        double iou = 0.0;
        int scored = 0;
        for (int i = 1; i < int(3.0 * kFps); ++i) {
            const bgscenes::SceneFrame frame = renderer.Frame(walk, i, kFps);
            Upload(picture, frame.image);
            const testsupport::Frame f = Draw(picture, i / kFps);
            if (i / kFps >= walk.scoreFrom) {
                iou += Score(bgscenes::Score::IoU, ShownMask(f), TruthAtOutput(frame.truth));
                ++scored;
            }
        }
        ASSERT_GT(scored, 0);
        EXPECT_GE(iou / scored, 0.8);
    }
}

// Show_Mask hides the whole effect, debris too, and the effect draws again once it is off.
// A moving ellipse (the host performer) with busy sparks: while the mask is shown every
// frame is white premultiplied by it; afterwards the effect's outline and marks reach
// beyond the performer again.
TEST_F(BackgroundMask, ShowMaskHidesDebrisAndTheEffectReturnsAfterIt)
{
    Start("Alpha (VorAlpha)");
    ASSERT_TRUE(instance->SetParameter("Material", "Sparks"));
    ASSERT_TRUE(instance->SetParameter("Debris", 1.0f));
    constexpr double kFps = 24.0;
    int frame = 0;
    auto next = [&](std::vector<uint8_t>* alpha) {
        // Across the frame and back, fast enough to tear debris off the silhouette.
        const double centre = 0.3 + 0.4 * std::fabs(std::sin(frame / 6.0));
        const std::vector<uint8_t> bytes = testsupport::PerformerPicture(kW, kH, centre);
        Texture2D picture = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
        picture.UploadPicture(kW, kH, bytes.data());
        if (alpha) {
            alpha->resize(size_t(kW) * kH);
            for (size_t i = 0; i < alpha->size(); ++i)
                (*alpha)[i] = bytes[4 * i + 3] > 127 ? 1 : 0;
        }
        const testsupport::Frame f = Draw(picture, frame / kFps);
        ++frame;
        return f;
    };
    // Debris on screen first, then the mask over it.
    ASSERT_TRUE(instance->SetParameter("Show_Mask", 0.0f));
    for (int i = 0; i < 24; ++i)
        next(nullptr);
    ASSERT_TRUE(instance->SetParameter("Show_Mask", 1.0f));
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE("shown mask, frame " + std::to_string(i));
        std::vector<uint8_t> alpha;
        const testsupport::Frame f = next(&alpha);
        ExpectWhitePremultiplied(f);
        EXPECT_GE(Score(bgscenes::Score::IoU, ShownMask(f), alpha), 0.97);
    }
    ASSERT_TRUE(instance->SetParameter("Show_Mask", 0.0f));
    int beyond = 0;
    for (int i = 0; i < 6; ++i) {
        std::vector<uint8_t> alpha;
        const testsupport::Frame f = next(&alpha);
        const std::vector<uint8_t> shown = ShownMask(f);
        beyond = 0;
        for (size_t p = 0; p < shown.size(); ++p)
            beyond += shown[p] && !alpha[p];
    }
    // The outline alone is a ring of some hundred pixels around the ellipse at this size.
    EXPECT_GT(beyond, 100);
}

// The scenes of BackgroundScenes through plugMain at the default Plate_Memory, the shown
// mask compared with the performer's coverage. Frames run at 10 per second, the rate of many
// clips (the plate's rules follow the host clock, not the frame count); every
// kScoreEvery-th scored frame is read back and scored.
TEST_F(BackgroundMask, ScenesReachTheirTargetsWhereALumaKeyFails)
{
    const double fps =
        std::getenv("VORGLIMBO_BACKGROUND_FPS") ? std::atof(std::getenv("VORGLIMBO_BACKGROUND_FPS")) : 10.0;
    constexpr int kScoreEvery = 3;
    const std::vector<bgscenes::Scene> scenes = bgscenes::AllScenes(fx::kPlateMemoryDefaultSeconds);
    bgscenes::SceneRenderer renderer(kFieldW, kFieldH);
    Texture2D picture = Texture2D::Create(kFieldW, kFieldH, PixelFormat::RGBA32F);
    std::printf("%-50s %-12s %-11s %-11s\n", "scene", "target", "background", "luma key");
    const char* only = std::getenv("VORGLIMBO_BACKGROUND_SCENE"); // a part of a scene's name
    for (const bgscenes::Scene& scene : scenes) {
        if (only && scene.name.find(only) == std::string::npos)
            continue;
        SCOPED_TRACE(scene.name);
        double background = 0.0, luma = 0.0;
        int scored = 0;
        std::optional<PluginInstance> lumaInstance;
        Start("Background");
        const int frames = int(std::lround(scene.seconds * fps));
        for (int index = 0; index < frames; ++index) {
            const double t = index / fps;
            const bgscenes::SceneFrame frame = renderer.Frame(scene, index, fps);
            Upload(picture, frame.image);
            ASSERT_TRUE(instance->SetParameter("Capture_Plate", frame.capture ? 1.0f : 0.0f));
            const bool scoring = t >= scene.scoreFrom && index % kScoreEvery == 0;
            if (!scoring) {
                Advance(picture, t);
                continue;
            }
            const std::vector<uint8_t> truth = TruthAtOutput(frame.truth);
            background += Score(scene.score, ShownMask(Draw(picture, t)), truth);
            // A luma key needs no history: the same frame, keyed on its own.
            std::swap(instance, lumaInstance);
            if (!instance)
                Start("Luma Key");
            luma += Score(scene.score, ShownMask(Draw(picture, t)), truth);
            std::swap(instance, lumaInstance);
            ++scored;
        }
        ASSERT_GT(scored, 0);
        background /= scored;
        luma /= scored;
        std::printf("%-50s %s %-5.2f %-11.3f %-11.3f\n", scene.name.c_str(),
                    scene.score == bgscenes::Score::IoU ? "IoU >= " : "flag <=", double(scene.target), background,
                    luma);
        std::fflush(stdout);
        EXPECT_TRUE(Meets(scene, background)) << background << " against " << scene.target;
        EXPECT_FALSE(Meets(scene, luma)) << "a luma key reaches " << luma;
    }
}

} // namespace
