// Pictures for a person to judge the look of every material: a performer sways across the
// frame for 1.5 s of debris frames and the output is captured four times. Each material
// gets one PNG (2 x 2 frames, composited over a dark grey) in debris-review/ of this test's
// build folder. The test itself checks only that pieces appeared and that the output is
// valid; the judging is done by eye.
#include "DebrisRig.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <png.h>

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace fx;

namespace {

using debristest::Image;

// The debris output is 192 x 108, while the field inputs are half that size. kAspect is about
// 1.778 and turns u into frame heights.
constexpr int kWidth = 192, kHeight = 108;
constexpr double kAspect = double(kWidth) / kHeight;
constexpr int kFieldWidth = 96, kFieldHeight = 54;
// The step is 30 frames a second, so the captures fall at 0.4, 0.8, 1.2 and 1.5 s.
constexpr float kDt = 1.0f / 30;
// The values must rise: the capture index only moves on when the frame matches. The loop ends at
// the last entry.
constexpr int kCaptureFrames[4] = {12, 24, 36, 45};

double Smooth(double e0, double e1, double x)
{
    // When e0 > e1 the edge falls instead of rising. For example, Smooth(0.005, -0.005, d) is 1
    // for d <= -0.005, 0.5 at d = 0 and 0 for d >= 0.005.
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Distance in frame heights from p to the segment a-b.
double Segment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    // t is the projection of p onto the segment, clamped so the nearest point stays between a and
    // b.
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The performer at time t: torso, head and two arms, swaying sideways and bobbing.
struct Performer {
    double x, y;   // hip position, P space
    double vx, vy; // uv per second
    double arm;    // arm angle

    static Performer At(double t)
    {
        Performer p;
        // The hip sways ±0.14 of the frame width around the centre and is scaled into frame
        // heights. vx and vy are the time derivatives of the uv motion, with no aspect factor.
        p.x = (0.5 + 0.14 * std::sin(2.2 * t)) * kAspect;
        p.y = 0.3 + 0.04 * std::sin(4.4 * t);
        p.vx = 0.14 * 2.2 * std::cos(2.2 * t);
        p.vy = 0.04 * 4.4 * std::cos(4.4 * t);
        p.arm = 0.9 * std::sin(3.1 * t);
        return p;
    }

    // Signed distance (negative inside), frame heights.
    double Distance(double u, double v) const
    {
        // Only u is scaled, so distances in both directions are measured in frame heights.
        const double px = u * kAspect, py = v;
        // The torso is a capsule of radius 0.09 running 0.28 up from the hip. The head is a circle
        // of radius 0.07 whose centre is 0.4 above the hip.
        double d = Segment(px, py, x, y, x, y + 0.28) - 0.09;     // torso
        d = std::min(d, std::hypot(px - x, py - y - 0.4) - 0.07); // head
        // The shoulders sit 0.24 above the hip. Each arm is 0.22 long, and side -1 mirrors both
        // the x reach and the angle.
        const double sx = x, sy = y + 0.24;
        for (double side : {-1.0, 1.0}) // arms
            d = std::min(
                d, Segment(px, py, sx, sy, sx + side * 0.22 * std::cos(arm), sy + 0.22 * std::sin(side * arm)) - 0.035);
        // The legs run from ±0.05 beside the hip down to ±0.08 at the bottom edge, v = 0.
        d = std::min(d, Segment(px, py, x - 0.05, y, x - 0.08, 0.0) - 0.04); // legs
        d = std::min(d, Segment(px, py, x + 0.05, y, x + 0.08, 0.0) - 0.04);
        return d;
    }
};

struct Fields {
    Image mask, phys, motion, fx;
};

Fields FieldsAt(double t)
{
    const Performer p = Performer::At(t);
    Fields f;
    // Red has a hard edge of ±0.005 and green a softer ±0.02. Blue ramps from 1 at d = -0.06 to 0
    // at d = 0.06, and alpha stays at 0.5.
    f.mask = debristest::MakeImage(kFieldWidth, kFieldHeight, [&](double u, double v) {
        const double d = p.Distance(u, v);
        return std::array<float, 4>{float(Smooth(0.005, -0.005, d)), float(Smooth(0.02, -0.02, d)),
                                    float(std::clamp(0.5 - d / 0.12, 0.0, 1.0)), 0.5f};
    });
    f.phys = debristest::MakeImage(kFieldWidth, kFieldHeight, [&](double u, double v) {
        // near is 1 inside the body and fades to 0 at 0.1 outside, so the velocity only appears on
        // and around the performer.
        const double near = Smooth(0.1, 0.0, p.Distance(u, v));
        return std::array<float, 4>{float(p.vx * near), float(p.vy * near), 0.0f, 0.0f};
    });
    f.motion = debristest::MakeImage(kFieldWidth, kFieldHeight, [&](double u, double v) {
        // This is 1 on the silhouette's edge and fades over 0.12 on both sides.
        return std::array<float, 4>{float(Smooth(0.12, 0.0, std::abs(p.Distance(u, v)))), 0.0f, 0.0f, 0.0f};
    });
    // The effect: the performer filled with coloured stripes inside a white outline.
    f.fx = debristest::QuantiseToBytes(debristest::MakeImage(kWidth, kHeight, [&](double u, double v) {
        const double d = p.Distance(u, v);
        const double inside = Smooth(0.004, -0.004, d);
        // The outline is centred on d = -0.004, stays full within 0.006 of it and is gone beyond
        // 0.012.
        const double outline = Smooth(0.012, 0.006, std::abs(d + 0.004));
        const double stripe = 0.5 + 0.5 * std::sin(40 * (u * kAspect + v) - 6 * t);
        const double r = 0.9 * stripe + 0.1, g = 0.3 + 0.5 * (1 - stripe), b = 0.8 - 0.6 * stripe;
        const double a = std::max(inside, outline);
        // Colour is premultiplied, with the outline added as white. With inside = 1 and outline =
        // 0 the result is c; with outline = 1 it is 1.
        auto mix = [&](double c) { return float((c * inside * (1 - outline) + outline) * 1.0); };
        return std::array<float, 4>{mix(r), mix(g), mix(b), float(a)};
    }));
    return f;
}

// For example, "Leaf Paper" becomes "leaf-paper.png".
std::string FileName(const char* material)
{
    std::string name(material);
    for (char& c : name)
        c = c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return name + ".png";
}

// Writes an opaque RGB PNG; rows of `rgb` bottom to top, as GL reads them.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // If libpng fails, it jumps back to setjmp, which then returns non-zero, so ok is false and
    // the cleanup below still runs.
    bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Writing from the last row down flips GL's bottom-up rows into PNG's top-down order.
        for (int y = height - 1; y >= 0; --y)
            png_write_row(png, rgb.data() + size_t(y) * size_t(width) * 3);
        png_write_end(png, nullptr);
    }
    // The libpng structures and the file are released whether the write worked or not.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

class DebrisReviewTest : public debristest::DebrisGlTest {};

TEST_F(DebrisReviewTest, EveryMaterialLeavesAPictureForReview)
{
    const std::filesystem::path folder = DEBRIS_REVIEW_DIR;
    std::filesystem::create_directories(folder);
    for (int row = 0; row < kDebrisMaterialCount; ++row) {
        const DebrisMaterial& material = DebrisMaterials()[size_t(row)];
        SCOPED_TRACE(material.name);
        // Each material gets its own targets, host buffer, parameters and clock, so nothing
        // carries over from the previous material.
        DebrisTargets targets;
        ASSERT_TRUE(targets.Ensure({kWidth, kHeight}));
        ffglhost::Framebuffer host =
            ffglhost::Framebuffer::Create(kWidth, kHeight, ffglhost::PixelFormat::RGBA32F).Take();
        const GLint viewport[4] = {0, 0, kWidth, kHeight};
        DebrisParams params;
        // The option value is the row offset by kMaterialOptionFirstRow, which selects that row
        // directly.
        params.material = float(row + kMaterialOptionFirstRow);
        params.debris = 0.6f;
        DebrisClock clock;

        // 2 x 2 frames, composited over dark grey.
        std::vector<uint8_t> montage(size_t(kWidth) * 2 * size_t(kHeight) * 2 * 3);
        int capture = 0, drawn = 0;
        double maxAlphaOverEffect = 0;
        // The simulation runs every frame, including frames that are not captured, so the pieces
        // build up over time.
        for (int frame = 1; frame <= kCaptureFrames[3]; ++frame) {
            const Fields f = FieldsAt(frame * kDt);
            const ffglhost::Texture2D mask = debristest::UploadFloat(f.mask), phys = debristest::UploadFloat(f.phys),
                                      motion = debristest::UploadFloat(f.motion);
            debristest::WriteBytes(targets.Fx(), f.fx);
            DebrisFieldInputs fields;
            fields.maskField = mask.Id();
            fields.physicsField = phys.Id();
            fields.motionField = motion.Id();
            const DebrisFrameValues values = StartDebrisFrame(params, 2, kDt, kWidth, kHeight, clock);
            RunDebrisSimulation(values, fields, programs().simulation, programs().quad, targets);
            RunAtlasCapture(values, programs().atlasCapture, programs().quad, targets);
            // Flip swaps the current and next state after simulation and capture. Culling and
            // rendering run after the flip.
            targets.Flip();
            if (frame != kCaptureFrames[capture])
                continue;

            // Cull and render draw into the float host framebuffer, and the default framebuffer is
            // bound again before read-back.
            glBindFramebuffer(GL_FRAMEBUFFER, host.Id());
            CullDebris(values, programs().cull, programs().quad, targets);
            RenderDebris(values, programs().renderVariants, programs().quad, targets, viewport);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            const std::vector<float> out = ffglhost::ReadPixelsRGBAFloat(host.Id(), {0, 0, kWidth, kHeight});
            // Frames 1 and 2 on top, 3 and 4 below (rows run bottom to top).
            const int ox = (capture % 2) * kWidth, oy = (1 - capture / 2) * kHeight;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const float* o = &out[(size_t(y) * kWidth + size_t(x)) * 4];
                    // The output is premultiplied, so alpha is at most 1 and each colour is at
                    // most alpha.
                    ASSERT_LE(o[3], 1.0f);
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_LE(o[ch], o[3]);
                    const float* e = f.fx.at(x, y);
                    maxAlphaOverEffect = std::max(maxAlphaOverEffect, double(o[3] - e[3]));
                    // A pixel counts when its alpha exceeds the effect's own alpha by more than
                    // 0.05, meaning debris shows beyond the effect. The count covers all four
                    // captures.
                    drawn += o[3] > e[3] + 0.05f ? 1 : 0;
                    const float background[3] = {0.12f, 0.12f, 0.14f};
                    uint8_t* px = &montage[((size_t(oy + y) * kWidth * 2) + size_t(ox + x)) * 3];
                    for (int ch = 0; ch < 3; ++ch)
                        px[ch] =
                            uint8_t(std::lround(std::clamp(o[ch] + background[ch] * (1 - o[3]), 0.0f, 1.0f) * 255));
                }
            ++capture;
        }
        const std::string path = (folder / FileName(material.name)).string();
        EXPECT_TRUE(WritePng(path, kWidth * 2, kHeight * 2, montage)) << path;
        EXPECT_GT(drawn, 20) << "pieces must show beside the performer";
        std::printf("[ note ] %s: %d pixels covered by debris, review %s\n", material.name, drawn, path.c_str());
    }
}

} // namespace
