// Whole frames of the built plug-in, driven through plugMain like a host, on a synthetic
// performer: an opaque ellipse on a transparent background. Where the outcome is fixed it
// is predicted from the input and a CPU model of the mask field (the outline, the
// untouched body, the empty background, which cells hold a mark); where it is random per
// boil tick, regions are compared.
//
// Unless a test says otherwise the frames run with Boil 0 (the drawing then does not
// depend on the clock), debris off and no temporal smoothing of the mask, so that the
// mask field is the blurred mask of the current frame.
#include "GlTest.h"
#include "GlimboReference.h"
#include "MaskFieldReference.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace ffglhost;
using shref::vec2;
using shref::vec3;
using shref::vec4;

// 16:9, and no pixel centre on a cell border (at 90 rows, row 40 would be: 0.45 = 5 cells).
constexpr int kW = 192, kH = 108;
constexpr float kAspect = float(kW) / float(kH);

// ---- the performer ----------------------------------------------------------------------

// Signed distance to the body's outline in P units, negative inside: an upright ellipse
// standing clear of the frame's lower part, where the scribble goes.
float BodyDistance(vec2 uv)
{
    const float x = (uv.x - 0.5f) * kAspect / 0.16f, y = (uv.y - 0.58f) / 0.26f;
    return (std::sqrt(x * x + y * y) - 1.0f) * 0.2f;
}

vec2 PixelUV(int x, int y)
{
    return {(float(x) + 0.5f) / kW, (float(y) + 0.5f) / kH};
}

// Warm colours only, so that the mark colour (blue at the default hue) and the white of
// the outline stand out.
vec3 PerformerColour(vec2 uv)
{
    return {0.95f - 0.3f * uv.y, 0.35f + 0.4f * uv.x, 0.1f + 0.15f * uv.y};
}

// A body of the signed distance `pixels(x, y)` (pixels, negative inside), opaque inside
// with a one-pixel soft edge; premultiplied bytes, rows bottom to top.
template <typename D>
std::vector<uint8_t> BodyBytes(D pixels)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float a = shref::clampf(0.5f - pixels(x, y), 0.0f, 1.0f);
            const vec3 c = PerformerColour(PixelUV(x, y));
            for (float v : {c.x * a, c.y * a, c.z * a, a})
                rgba.push_back(uint8_t(std::lround(v * 255.0f)));
        }
    return rgba;
}

std::vector<uint8_t> PerformerBytes()
{
    return BodyBytes([](int x, int y) { return BodyDistance(PixelUV(x, y)) * kH; });
}

using Frame = std::vector<float>; // RGBA floats, rows bottom to top

vec4 At(const Frame& f, int x, int y)
{
    const float* t = &f[(std::size_t(y) * kW + x) * 4];
    return {t[0], t[1], t[2], t[3]};
}

// The mask field the framework builds from the picture (mask pass and both blurs), on the
// CPU. Its b channel, the large blur, places the outline and the ring of marks.
class FieldModel {
public:
    explicit FieldModel(const std::vector<uint8_t>& bytes)
    {
        maskref::Image input(kW, kH);
        for (std::size_t i = 0; i < input.texels.size(); ++i)
            input.texels[i] = {bytes[4 * i] / 255.0, bytes[4 * i + 1] / 255.0, bytes[4 * i + 2] / 255.0,
                               bytes[4 * i + 3] / 255.0};
        const int fw = 480, fh = std::max(16, int(std::lround(480.0 * kH / kW)));
        maskref::MaskParams p;
        p.pictureWidth = kW;
        p.pictureHeight = kH;
        p.fieldTexelX = 1.0 / fw;
        p.fieldTexelY = 1.0 / fh;
        const maskref::Image mask = maskref::MaskPass(input, p, fw, fh);
        const maskref::Image across = maskref::BlurPass(mask, 1.0 / fw, 0.0, true);
        field_ = maskref::BlurPass(across, 0.0, 1.0 / fh, false);
    }

    float Blur(vec2 uv) const
    {
        return float(maskref::SampleLinear(field_, shref::clampf(uv.x, 0, 1), shref::clampf(uv.y, 0, 1)).b);
    }

    // The zone of a mark centred at P (the ring just outside the body).
    float Zone(vec2 P) const
    {
        const float near = Blur(vec2(P.x / kAspect, P.y));
        return shref::fxSmoothstep(0.03f, 0.2f, near) * (1.0f - shref::fxSmoothstep(0.45f, 0.6f, near));
    }

    // The largest blur over the middle half of a cell, where its mark's centre can be.
    float MostBlurAroundCentres(vec2 cid) const
    {
        float most = 0.0f;
        for (int j = 0; j <= 4; ++j)
            for (int i = 0; i <= 4; ++i) {
                const vec2 P = (cid + vec2(0.25f + 0.125f * i, 0.25f + 0.125f * j)) * glref::kCell;
                most = std::max(most, Blur(vec2(P.x / kAspect, P.y)));
            }
        return most;
    }

private:
    maskref::Image field_;
};

// ---- the host side ------------------------------------------------------------------------

std::string GlimboPath()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    return path ? path : "VorGlimbo.so";
}

class GlimboFrames : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        auto loaded = PluginLibrary::Load(GlimboPath());
        ASSERT_TRUE(loaded) << loaded.Error();
        library_ = loaded.Take();
        auto fb = Framebuffer::Create(kW, kH, PixelFormat::RGBA32F);
        ASSERT_TRUE(fb) << fb.Error();
        framebuffer_ = fb.Take();
        bytes_ = PerformerBytes();
        picture_ = Texture2D::Create(kW, kH, PixelFormat::RGBA8);
        picture_.UploadPicture(kW, kH, bytes_.data());
    }

    void TearDown() override
    {
        instance_.reset();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // A new instance with the drawing isolated from the other features; `settings` on top.
    void Start(const std::vector<std::pair<const char*, float>>& settings = {})
    {
        instance_.reset();
        auto created = PluginInstance::Create(*library_, {0, 0, kW, kH});
        ASSERT_TRUE(created) << created.Error();
        instance_.emplace(created.Take());
        ASSERT_TRUE(instance_->SetParameter("Render_Scale", "Full"));
        Set({{"Debris", 0.0f}, {"Edge_Smooth", 0.0f}, {"Boil", 0.0f}});
        Set(settings);
    }

    void Set(const std::vector<std::pair<const char*, float>>& settings)
    {
        for (const auto& [name, value] : settings) {
            const Status set = instance_->SetParameter(name, value);
            ASSERT_TRUE(set) << name << ": " << set.Error();
        }
    }

    // Draws a frame of `input` into the host framebuffer and reads it back. Every frame
    // the plug-in hands out must be valid premultiplied colour.
    Frame Draw(const InputTexture& input)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Id());
        glViewport(0, 0, kW, kH);
        framebuffer_.Clear(0.3f, 0.0f, 0.6f, 1.0f); // anything the plug-in leaves shows
        EXPECT_EQ(instance_->ProcessFrame(input, framebuffer_.Id()), FF_SUCCESS);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        Frame f = ReadPixelsRGBAFloat(framebuffer_.Id(), {0, 0, kW, kH});
        ExpectValidPremultiplied(f);
        return f;
    }
    Frame Draw() { return Draw(InputTexture::Picture(picture_, kW, kH)); }

    static void ExpectValidPremultiplied(const Frame& f)
    {
        int bad = 0;
        for (std::size_t i = 0; i < f.size(); i += 4) {
            const float a = f[i + 3];
            bool ok = std::isfinite(a) && a >= 0.0f && a <= 1.0f;
            for (int c = 0; c < 3; ++c)
                ok = ok && std::isfinite(f[i + c]) && f[i + c] >= 0.0f && f[i + c] <= a;
            if (!ok && ++bad <= 3)
                ADD_FAILURE() << "pixel " << i / 4 % kW << ", " << i / 4 / kW << " is (" << f[i] << ", " << f[i + 1]
                              << ", " << f[i + 2] << ", " << a << ")";
        }
        EXPECT_EQ(bad, 0) << "pixels that are not valid premultiplied colour";
    }

    vec4 Input(int x, int y) const
    {
        const uint8_t* t = &bytes_[(std::size_t(y) * kW + x) * 4];
        return vec4(t[0], t[1], t[2], t[3]) / 255.0f;
    }

    std::unique_ptr<PluginLibrary> library_;
    Framebuffer framebuffer_;
    std::vector<uint8_t> bytes_;
    Texture2D picture_;
    std::optional<PluginInstance> instance_;
};

// Pixels where two frames differ by more than a rounding error.
std::vector<std::pair<int, int>> Changed(const Frame& a, const Frame& b, float by = 1e-4f)
{
    std::vector<std::pair<int, int>> changed;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::fabs(a[(std::size_t(y) * kW + x) * 4 + c] - b[(std::size_t(y) * kW + x) * 4 + c]) > by) {
                    changed.emplace_back(x, y);
                    break;
                }
    return changed;
}

vec2 CellOf(int x, int y)
{
    const vec2 uv = PixelUV(x, y);
    return shref::floorv(vec2(uv.x * kAspect, uv.y) / glref::kCell);
}

// ---- outline, body and background ---------------------------------------------------------

TEST_F(GlimboFrames, WithoutMarksTheBodyShowsThroughInsideAWhiteOutline)
{
    // Stars, Lines and Scribble at 0: every pixel is the input under the outline band
    // outside the body, as the model has it from the large blur.
    const FieldModel field(bytes_);
    const vec2 jitter = (shref::hash22(vec2(0.0f, 1.0f)) - 0.5f) * 0.002f; // boil tick 0
    for (float outline : {0.6f, 1.0f, 0.3f, 0.12f, 0.05f, 0.0f}) {
        SCOPED_TRACE("Outline " + std::to_string(outline));
        Start({{"Outline", outline}, {"Stars", 0.0f}, {"Lines", 0.0f}, {"Scribble", 0.0f}});
        const Frame f = Draw();
        const float outer = glref::OutlineOuterLevel(outline);
        int bad = 0, band = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const vec4 in = Input(x, y);
                const float b = field.Blur(PixelUV(x, y) + jitter);
                if (outline <= glref::kOutlineMeet && std::fabs(b - outer) < 0.01f)
                    continue; // the band's hard edge
                const auto expectedAt = [&](float blur) {
                    const float ol = glref::OutlineBand(outline, blur) * (1.0f - in.w);
                    const float aa = std::max(in.w, ol);
                    return shref::safePM(vec4(shref::mixv(shref::straight(in), vec3(1.0f), ol) * aa, aa));
                };
                // The body itself comes through untouched; the band within the blur's
                // half-float rounding (1e-3), which the ramp of a narrow band multiplies.
                const vec4 lo = expectedAt(b - 1e-3f), hi = expectedAt(b + 1e-3f), got = At(f, x, y);
                const float slack = in.w == 1.0f ? 1e-6f : 2e-3f;
                bool ok = true;
                for (int c = 0; c < 4; ++c)
                    ok = ok && got[c] >= std::min(lo[c], hi[c]) - slack && got[c] <= std::max(lo[c], hi[c]) + slack;
                if (!ok && ++bad <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " blur " << b << ": got (" << got.x << ", " << got.y
                                  << ", " << got.z << ", " << got.w << "), expected (" << lo.x << ", " << lo.y << ", "
                                  << lo.z << ", " << lo.w << ") to (" << hi.x << ", " << hi.y << ", " << hi.z << ", "
                                  << hi.w << ")";
                band += in.w == 0.0f && got.w > 0.05f;
            }
        EXPECT_EQ(bad, 0);
        if (outline >= 0.6f) {
            EXPECT_GT(band, 60) << "an outline all around the body";
        }
    }
}

TEST_F(GlimboFrames, OutlineBandNarrowsSteadilyToNothing)
{
    // A wide body with a slot cut into its edge: along the straight edge the large blur is
    // 0.5 on the silhouette, inside the slot it is higher than that although the input
    // there is transparent, which is where a band that only narrows would never vanish.
    // The marks are off, so only the band adds white (the body's colours are warm).
    const float edgeX = 0.5f * kW, slotX = 0.35f * kW, slotY = 0.5f * kH, slotHalf = 0.08f * kH;
    const auto distance = [&](int x, int y) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        const float inSlot = std::max(slotX - px, std::fabs(py - slotY) - slotHalf);
        return std::max(px - edgeX, -inSlot);
    };
    bytes_ = BodyBytes(distance);
    picture_.UploadPicture(kW, kH, bytes_.data());
    int ring = 0; // body pixels next to outside ones: one ring of pixels around the body
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ring += distance(x, y) < 0.0f && (distance(x - 1, y) >= 0.0f || distance(x + 1, y) >= 0.0f ||
                                              distance(x, y - 1) >= 0.0f || distance(x, y + 1) >= 0.0f);
    const float ringShare = float(ring) / float(kW * kH);

    // How much of the frame the band paints white: per pixel the rise of its darkest
    // premultiplied channel, so that a transparent pixel turned opaque white counts 1.
    const auto whiteShare = [&](const Frame& f) {
        double sum = 0.0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const vec4 p = At(f, x, y), in = Input(x, y);
                sum += std::min(p.x, std::min(p.y, p.z)) - std::min(in.x, std::min(in.y, in.z));
            }
        return float(sum / double(kW * kH));
    };

    const float outlines[] = {0.0f,    0.02f, 0.04f,   0.06f, 0.08f, 0.1f, 0.11f,
                              0.1199f, 0.12f, 0.1201f, 0.2f,  0.3f,  0.6f, 1.0f};
    std::vector<float> shares;
    std::string table = "white share of the frame:";
    for (float outline : outlines) {
        Start({{"Outline", outline}, {"Stars", 0.0f}, {"Lines", 0.0f}, {"Scribble", 0.0f}});
        const Frame f = Draw();
        shares.push_back(whiteShare(f));
        table += "\n  Outline " + std::to_string(outline) + ": " + std::to_string(shares.back());
        if (outline == 0.0f) {
            // No band at all: the frame is the input.
            int touched = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    for (int c = 0; c < 4; ++c)
                        touched += std::fabs(At(f, x, y)[c] - Input(x, y)[c]) > 1e-5f;
            EXPECT_EQ(touched, 0) << "channels changed at Outline 0";
        }
    }
    SCOPED_TRACE(table + "\n  one ring of pixels: " + std::to_string(ringShare));

    // Moving Outline by 0.02 moves the band's outer level by 0.005 of the large blur, a
    // fraction of a pixel where the blur falls off the silhouette, and below 0.12 changes
    // its strength by a sixth: neither adds a ring of pixels around the body. A jump
    // (the whole background turning white) is hundreds of rings.
    constexpr float kOutlineStep = 0.02f;
    constexpr float kRounding = 1e-6f;
    for (std::size_t i = 1; i < shares.size(); ++i) {
        SCOPED_TRACE("Outline " + std::to_string(outlines[i - 1]) + " to " + std::to_string(outlines[i]));
        EXPECT_GE(shares[i], shares[i - 1] - kRounding) << "the band shrank as Outline grew";
        const float allowed = ringShare * std::max(1.0f, (outlines[i] - outlines[i - 1]) / kOutlineStep);
        EXPECT_LE(shares[i] - shares[i - 1], allowed);
    }
    EXPECT_GT(
        shares.back(),
        2.0f * shares[std::size_t(std::find(std::begin(outlines), std::end(outlines), 0.1201f) - std::begin(outlines))])
        << "the band keeps widening above 0.12";
}

TEST_F(GlimboFrames, MarksStayInTheRingAndKeepTheBodyAndBackground)
{
    // With every mark on, the body's core (large blur above 0.98, out of reach of any
    // mark) is the input, and so is the background far from the ring: cells whose
    // possible mark centres all have a blur below 0.03 hold no mark, pixels with a blur
    // below 0.25 have no outline, and the scribble stays low.
    const FieldModel field(bytes_);
    Start({{"Stars", 1.0f}, {"Lines", 0.5f}, {"Scribble", 1.0f}});
    const Frame f = Draw();
    int core = 0, background = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const vec2 uv = PixelUV(x, y);
            const vec4 got = At(f, x, y), in = Input(x, y);
            if (field.Blur(uv) > 0.98f) {
                ++core;
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(got[c], in[c], 1e-6f) << "core pixel " << x << ", " << y;
            } else if (uv.y > 0.35f && field.Blur(uv) < 0.25f && field.MostBlurAroundCentres(CellOf(x, y)) < 0.025f) {
                ++background;
                ASSERT_EQ(got.w, 0.0f) << "background pixel " << x << ", " << y;
            }
        }
    EXPECT_GT(core, 200);
    EXPECT_GT(background, 1500);
}

// ---- cell marks ----------------------------------------------------------------------------

TEST_F(GlimboFrames, CellsHoldTheMarksTheirZoneAndChancesGive)
{
    // Compared with the frame without marks, a cell changes exactly when its mark is drawn:
    // h.z < (Stars + Lines) * zone, with h = hash32(cell) at tick 0 and the zone taken at
    // the mark's centre. Cells within 0.02 of the threshold are left out (CPU hashes and
    // the half-float field round differently from the GPU's).
    const FieldModel field(bytes_);
    const vec3 dc = glref::HueRGB(0.66f, 0.8f);
    Start({{"Stars", 0.0f}, {"Lines", 0.0f}, {"Scribble", 0.0f}});
    const Frame none = Draw();

    const struct {
        float stars, lines;
    } cases[] = {{0.5f, 0.5f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {0.35f, 0.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("Stars " + std::to_string(c.stars) + ", Lines " + std::to_string(c.lines));
        Start({{"Stars", c.stars}, {"Lines", c.lines}, {"Scribble", 0.0f}});
        const Frame marked = Draw();

        const int cellsX = int(kAspect / glref::kCell) + 1, cellsY = int(1.0f / glref::kCell) + 1;
        std::vector<int> changedIn(std::size_t(cellsX * cellsY), 0);
        for (const auto& [x, y] : Changed(none, marked)) {
            const vec2 cid = CellOf(x, y);
            ++changedIn[std::size_t(cid.y * cellsX + cid.x)];
        }
        int stars = 0, dashes = 0;
        for (int cy = 0; cy < cellsY; ++cy)
            for (int cx = 0; cx < cellsX; ++cx) {
                const vec2 cid{float(cx), float(cy)};
                const vec3 h = shref::hash32(cid);
                const vec2 centre = (cid + 0.25f + 0.5f * vec2(h.x, h.y)) * glref::kCell;
                const float zone = field.Zone(centre);
                const float starLimit = c.stars * zone, markLimit = (c.stars + c.lines) * zone;
                const int n = changedIn[std::size_t(cy * cellsX + cx)];
                SCOPED_TRACE("cell " + std::to_string(cx) + ", " + std::to_string(cy) + " zone " +
                             std::to_string(zone) + " h.z " + std::to_string(h.z));
                if (h.z > markLimit + 0.02f) {
                    EXPECT_EQ(n, 0) << "no mark expected";
                    continue;
                }
                if (h.z >= markLimit - 0.02f || std::fabs(h.z - starLimit) < 0.02f)
                    continue;
                EXPECT_GT(n, 0) << "a mark expected";
                const bool star = h.z < starLimit;
                stars += star;
                dashes += !star;
                // The pixel nearest the mark's centre, if it lies in the frame and the cell.
                const int px = int(centre.x * kH), py = int(centre.y * kH);
                if (px >= kW || py >= kH || CellOf(px, py).x != cid.x || CellOf(px, py).y != cid.y)
                    continue;
                int colouredInCell = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        const vec4 p = At(marked, x, y);
                        const vec2 in = CellOf(x, y);
                        colouredInCell += in.x == cid.x && in.y == cid.y && p.w > 0.999f &&
                                          std::fabs(p.x - dc.x) < 0.01f && std::fabs(p.z - dc.z) < 0.01f;
                    }
                if (star) {
                    // The stroke is three pixels wide at full strength: a coloured star shows
                    // the mark colour, a white one none of it.
                    if (std::fabs(h.x - 0.5f) > 0.02f) {
                        if (h.x >= 0.5f)
                            EXPECT_GT(colouredInCell, 0) << "a star in the mark colour";
                        else
                            EXPECT_EQ(colouredInCell, 0) << "a white star";
                    }
                } else {
                    // A dash runs through its centre at full strength, white.
                    const vec4 p = At(marked, px, py);
                    EXPECT_GT(p.w, 0.999f) << "dash centre";
                    EXPECT_GT(std::min(p.x, std::min(p.y, p.z)), 0.999f) << "dash centre is white";
                    EXPECT_EQ(colouredInCell, 0);
                }
            }
        EXPECT_EQ(stars > 0, c.stars > 0.0f) << stars << " stars";
        EXPECT_EQ(dashes > 0, c.lines > 0.0f) << dashes << " dashes";
    }
}

// ---- scribble -------------------------------------------------------------------------------

TEST_F(GlimboFrames, ScribbleSitsLowInTheMarkColourAndGrowsWithScribble)
{
    Start({{"Stars", 0.0f}, {"Lines", 0.0f}, {"Scribble", 0.0f}});
    const Frame none = Draw();
    const vec3 dc = glref::HueRGB(0.66f, 0.8f);
    // Tick 0's place along the frame, in P units.
    const float centreX = (0.2f + 0.6f * shref::hash11(2.0f)) * kAspect;

    float widths[2] = {0.0f, 0.0f};
    const float lengths[2] = {0.4f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("Scribble " + std::to_string(lengths[i]));
        Start({{"Stars", 0.0f}, {"Lines", 0.0f}, {"Scribble", lengths[i]}});
        const Frame f = Draw();
        const auto changed = Changed(none, f);
        ASSERT_GT(changed.size(), 30u);
        float minX = 1e9f, maxX = -1e9f, sumX = 0.0f, sumY = 0.0f;
        int strong = 0;
        for (const auto& [x, y] : changed) {
            const vec2 uv = PixelUV(x, y);
            const vec2 P(uv.x * kAspect, uv.y);
            // Four strokes, the lowest 0.105 under the zigzag, turned by 0.3 radians.
            EXPECT_TRUE(P.y > 0.15f - 0.25f && P.y < 0.15f + 0.12f) << "pixel " << x << ", " << y;
            minX = std::min(minX, P.x), maxX = std::max(maxX, P.x);
            sumX += P.x, sumY += P.y;
            // Over transparent input the stroke's colour is the mark colour times its
            // coverage, then premultiplied: rgb / a^2 is the mark colour.
            const vec4 p = At(f, x, y);
            if (p.w > 0.3f) {
                ++strong;
                EXPECT_NEAR(p.x / (p.w * p.w), dc.x, 0.02f) << "pixel " << x << ", " << y;
                EXPECT_NEAR(p.y / (p.w * p.w), dc.y, 0.02f) << "pixel " << x << ", " << y;
                EXPECT_NEAR(p.z / (p.w * p.w), dc.z, 0.02f) << "pixel " << x << ", " << y;
            }
        }
        EXPECT_GT(strong, 20);
        EXPECT_NEAR(sumX / float(changed.size()), centreX, 0.03f);
        // The strokes' mean sits about 0.05 under the zigzag's centre line.
        EXPECT_NEAR(sumY / float(changed.size()), 0.15f - 0.05f, 0.015f);
        widths[i] = maxX - minX;
    }
    // Half-length 0.12 Scribble along the 0.3-radian tilt: the width grows by
    // 2 * 0.12 * 0.6 * cos(0.3) from Scribble 0.4 to 1.
    EXPECT_NEAR(widths[1] - widths[0], 0.144f * std::cos(0.3f), 0.015f);
}

// ---- boil ------------------------------------------------------------------------------------

TEST_F(GlimboFrames, BoilZeroFreezesTheDrawingAndBoilRedrawsItEveryTick)
{
    // Boil 0: frames apart in host time and on the clock are identical.
    Start({{"Boil", 0.0f}});
    instance_->SetTime(1.0);
    const Frame first = Draw();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    instance_->SetTime(7.3);
    const Frame later = Draw();
    EXPECT_TRUE(Changed(first, later, 0.0f).empty());

    // Boil 24: more than a 24th of a second later it is a different tick, and the marks,
    // their jitter and the scribble's place are drawn anew. The body's core stays.
    const FieldModel field(bytes_);
    Start({{"Boil", 24.0f}});
    const Frame a = Draw();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const Frame b = Draw();
    const auto changed = Changed(a, b);
    EXPECT_GT(changed.size(), 50u);
    for (const auto& [x, y] : changed)
        EXPECT_LT(field.Blur(PixelUV(x, y)), 0.98f) << "pixel " << x << ", " << y;
}

// ---- mix and validity --------------------------------------------------------------------------

TEST_F(GlimboFrames, MixZeroGivesBackTheInput)
{
    Start({{"Mix", 0.0f}, {"Stars", 1.0f}, {"Lines", 1.0f}, {"Scribble", 1.0f}, {"Volume_3D", 1.0f}});
    const Frame f = Draw();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(At(f, x, y)[c], Input(x, y)[c], 1e-5f) << "pixel " << x << ", " << y;
}

TEST_F(GlimboFrames, EveryFrameIsValidPremultipliedColour)
{
    // Draw() checks every frame; these push the colour arithmetic hardest: relighting
    // twice over, extreme hues, half mixes, the reversed outline, the framework defaults.
    const std::vector<std::vector<std::pair<const char*, float>>> settings = {
        {{"Volume_3D", 1.0f}, {"Studio_3D", 1.0f}, {"Hue", 0.0f}},
        {{"Volume_3D", 0.7f}, {"Mix", 0.5f}, {"Hue", 1.0f}, {"Outline", 0.0f}, {"Boil", 24.0f}},
        {{"Stars", 1.0f}, {"Lines", 1.0f}, {"Scribble", 1.0f}, {"Outline", 1.0f}, {"Studio_3D", 0.4f}},
    };
    for (const auto& s : settings) {
        Start(s);
        Draw();
        Draw();
    }
    // The plug-in's own defaults, debris and mask smoothing included.
    instance_.reset();
    auto created = PluginInstance::Create(*library_, {0, 0, kW, kH});
    ASSERT_TRUE(created) << created.Error();
    instance_.emplace(created.Take());
    for (int i = 0; i < 3; ++i)
        Draw();
}

// ---- looks switched off ------------------------------------------------------------------------

// While Studio 3D, Volume 3D and Motion Mode are all 0 the main pass runs a program built
// without the looks they switch on. A switch just above 0 where its look still does
// nothing brings the full program back: nobody may see which one drew a frame, also when
// the switch goes back and forth between frames. The marks are all on, with some relief
// of the mask field's temporal smoothing, so that every part of the effect shows.
TEST_F(GlimboFrames, SwitchedOffLooksDrawTheSameWhicheverProgramRuns)
{
    const std::vector<std::pair<const char*, float>> marks = {
        {"Stars", 1.0f}, {"Lines", 1.0f}, {"Scribble", 1.0f}, {"Edge_Smooth", 0.5f}};
    constexpr int kFrames = 6;
    Start(marks);
    std::vector<Frame> resting;
    for (int i = 0; i < kFrames; ++i)
        resting.push_back(Draw());

    // The looks start above 0.001; Motion Mode "Motion" with Motion 0 reveals nothing.
    const struct {
        const char* name;
        float onValue;
        std::vector<std::pair<const char*, float>> also;
    } switches[] = {
        {"Studio_3D", 0.0005f, {}},
        {"Volume_3D", 0.0005f, {}},
        {"Motion_Mode", 1.0f, {{"Motion", 0.0f}}},
    };
    for (const auto& sw : switches) {
        Start(marks);
        Set(sw.also);
        for (int i = 0; i < kFrames; ++i) {
            Set({{sw.name, i % 2 == 0 ? sw.onValue : 0.0f}});
            const std::vector<std::pair<int, int>> changed = Changed(Draw(), resting[i]);
            EXPECT_TRUE(changed.empty()) << sw.name << " " << (i % 2 == 0 ? "just on" : "0") << ", frame " << i << ": "
                                         << changed.size() << " pixels differ, the first at " << changed.front().first
                                         << ", " << changed.front().second;
        }
    }
}

// ---- picture inside a larger texture --------------------------------------------------------------

TEST_F(GlimboFrames, PictureInALargerTextureDrawsAsATightOne)
{
    // The same picture in the lower-left corner of a 256 x 256 texture whose remainder is
    // padding: nothing of the padding may show, and everything must line up with the tight
    // texture, at every render scale, with the stabilised copy (the default Edge_Smooth)
    // and without it (the host's texture read directly). The picture comes at the
    // viewport's size and at half of it, stretched over the viewport: a magnified picture's
    // last rows and columns fall between its edge texels and the padding.
    constexpr int kPaddedSide = 256;
    struct Padding {
        const char* what;
        uint8_t rgba[4];
    };
    const Padding paddings[] = {{"opaque red", {255, 0, 0, 255}}, {"transparent", {0, 0, 0, 0}}};
    struct Picture {
        int width, height;
        std::vector<uint8_t> bytes;
    };
    std::vector<Picture> pictures{{kW, kH, bytes_}, {kW / 2, kH / 2, {}}};
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW / 2; ++x)
            for (int c = 0; c < 4; ++c)
                pictures[1].bytes.push_back(bytes_[(std::size_t(2 * y) * kW + 2 * x) * 4 + c]);

    for (const Picture& picture : pictures) {
        SCOPED_TRACE("picture " + std::to_string(picture.width) + " x " + std::to_string(picture.height));
        Texture2D tightTexture = Texture2D::Create(picture.width, picture.height, PixelFormat::RGBA8);
        tightTexture.UploadPicture(picture.width, picture.height, picture.bytes.data());
        std::vector<Texture2D> padded;
        for (const Padding& padding : paddings) {
            std::vector<uint8_t> texels(std::size_t(kPaddedSide) * kPaddedSide * 4);
            for (std::size_t i = 0; i < texels.size(); i += 4)
                std::copy_n(padding.rgba, 4, &texels[i]);
            for (int y = 0; y < picture.height; ++y)
                std::copy_n(&picture.bytes[std::size_t(y) * picture.width * 4], picture.width * 4,
                            &texels[std::size_t(y) * kPaddedSide * 4]);
            padded.push_back(Texture2D::Create(kPaddedSide, kPaddedSide, PixelFormat::RGBA8));
            padded.back().UploadPicture(kPaddedSide, kPaddedSide, texels.data());
        }

        struct Smoothing {
            float edgeSmooth;
            int frames; // the stabiliser's two cold frames, then one that blends with the last
        };
        for (const Smoothing smoothing : {Smoothing{0.8f, 3}, Smoothing{0.0f, 1}}) {
            for (const char* scale : {"Full", "75%", "50%"}) {
                SCOPED_TRACE(std::string("Render_Scale ") + scale + ", Edge_Smooth " +
                             std::to_string(smoothing.edgeSmooth));
                const auto drawn = [&](const InputTexture& input) {
                    Start({{"Edge_Smooth", smoothing.edgeSmooth}});
                    EXPECT_TRUE(instance_->SetParameter("Render_Scale", scale));
                    Frame f;
                    for (int i = 0; i < smoothing.frames; ++i)
                        f = Draw(input);
                    return f;
                };
                const Frame tight = drawn(InputTexture::Picture(tightTexture, picture.width, picture.height));
                for (std::size_t p = 0; p < padded.size(); ++p) {
                    SCOPED_TRACE(std::string("padding ") + paddings[p].what);
                    const Frame inBig = drawn(InputTexture::Picture(padded[p], picture.width, picture.height));
                    // Both reach the sampler at the same texel coordinates: not a bit differs.
                    const auto changed = Changed(tight, inBig, 0.0f);
                    float worst = 0.0f;
                    for (std::size_t i = 0; i < tight.size(); ++i)
                        worst = std::max(worst, std::fabs(tight[i] - inBig[i]));
                    EXPECT_TRUE(changed.empty()) << changed.size() << " pixels differ by up to " << worst
                                                 << ", the first at " << changed[0].first << ", " << changed[0].second;
                }
            }
        }
    }
}

} // namespace
