// The helper block that the effect source offers to the effects of its family (colour
// conversions, contrast, edge strength, soft blur, cellular noise, boil clock, grain), on
// the GPU against textbook CPU versions of the same functions.
#include "GlTest.h"
#include "GlimboPrograms.h"
#include "GlimboReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using shref::Image;
using shref::vec2;
using shref::vec3;
using shref::vec4;

// Texel (i, 0) of helperArgs holds the arguments of case i; `helper` picks the function.
constexpr const char* kHelperEntry = R"GLSL(
uniform sampler2D helperArgs;
uniform int helper;
void main()
{
    vec4 a = texelFetch( helperArgs, ivec2( gl_FragCoord.xy ), 0 );
    vec4 r = vec4( 0.0 );
    if( helper == 0 )
        r = vec4( rgb2hsv( a.rgb ), 0.0 );
    else if( helper == 1 )
        r = vec4( hsv2rgb( a.rgb ), 0.0 );
    else if( helper == 2 )
        r = vec4( hueRGB( a.x, a.y ), contrastF( a.z, a.w ) );
    else if( helper == 3 )
        r = vec4( edgeMag( a.xy, a.z ), blurR( a.xy, a.w ) );
    else if( helper == 4 )
        r = vec4( vor( a.xy ), tick( a.z ), grain( a.w ) );
    else
        r = vec4( S( a.xy ), LU( a.xy ) );
    fragColor = r;
}
)GLSL";

float Wrapped(float a, float b)
{
    const float d = std::fabs(shref::fract(a) - shref::fract(b));
    return std::min(d, 1.0f - d);
}

// Max and min based HSV, hue in turns.
vec3 TextbookHsv(vec3 c)
{
    const float mx = std::max(c.x, std::max(c.y, c.z)), mn = std::min(c.x, std::min(c.y, c.z)), d = mx - mn;
    float h = 0.0f;
    if (d > 0.0f) {
        if (mx == c.x)
            h = (c.y - c.z) / d / 6.0f;
        else if (mx == c.y)
            h = ((c.z - c.x) / d + 2.0f) / 6.0f;
        else
            h = ((c.x - c.y) / d + 4.0f) / 6.0f;
    }
    return {shref::fract(h), mx > 0.0f ? d / mx : 0.0f, mx};
}

// Six sectors of the hue circle.
vec3 TextbookRgb(vec3 hsv)
{
    const float h = shref::fract(hsv.x) * 6.0f, s = hsv.y, v = hsv.z;
    const int i = std::min(int(std::floor(h)), 5);
    const float f = h - float(i);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0:
        return {v, t, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, t};
    case 3:
        return {p, q, v};
    case 4:
        return {t, p, v};
    default:
        return {v, p, q};
    }
}

// A smooth premultiplied picture with coverage falling off to one side and a sharp
// diagonal step in brightness, for the edge and blur helpers.
Image HelperPicture(int w, int h)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            const float a = shref::clampf(1.3f - u, 0.1f, 1.0f);
            const float bright = u + v > 1.0f ? 0.9f : 0.2f;
            img.set(x, y, vec4(vec3(bright, 0.5f * bright + 0.3f * v, 0.4f + 0.3f * u) * a, a));
        }
    return img;
}

class GlimboHelpers : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        if (HasFatalFailure())
            return;
        auto compiled = glimbotest::CompileForQuad(glimbotest::EffectProgram(kHelperEntry));
        ASSERT_TRUE(compiled) << compiled.Error();
        program_.emplace(compiled.Take());
        picture_ = HelperPicture(24, 16);
        input_ = glimbotest::Upload(picture_);
        in_.input = &picture_;
        in_.resolution = vec2(320.0f, 180.0f);
        in_.time = 0.0f;
        program_->SetVec2("resolution", in_.resolution.x, in_.resolution.y);
        program_->SetVec2("maxUV", 1.0f, 1.0f);
    }

    // Runs one helper over the argument list; returns the GPU results, one per case.
    std::vector<vec4> Run(int helper, const std::vector<vec4>& args)
    {
        Image row(int(args.size()), 1);
        for (std::size_t i = 0; i < args.size(); ++i)
            row.set(int(i), 0, args[i]);
        const ffglhost::Texture2D argTexture = glimbotest::Upload(row);
        program_->SetInt("helper", helper);
        program_->SetFloat("time", in_.time);
        const Image out =
            glimbotest::Render(*program_, row.w, 1, {{"helperArgs", argTexture.Id()}, {"inputTexture", input_.Id()}});
        std::vector<vec4> results;
        for (int i = 0; i < row.w; ++i)
            results.push_back(out.fetch(i, 0));
        return results;
    }

    vec3 S(vec2 p) const { return shref::straight(shref::srcPM(in_, p)); }
    float LU(vec2 p) const { return shref::luma(S(p)); }

    std::optional<testsupport::QuadProgram> program_;
    Image picture_;
    ffglhost::Texture2D input_;
    shref::Inputs in_;
};

TEST_F(GlimboHelpers, HsvConversionsAgreeWithTheTextbook)
{
    const std::vector<vec4> colours = {{1, 0, 0, 0},           {0, 1, 0, 0},          {0, 0, 1, 0},
                                       {1, 0, 0.2f, 0},        {0.3f, 0.3f, 0.3f, 0}, {0, 0, 0, 0},
                                       {1, 1, 1, 0},           {0.9f, 0.6f, 0.1f, 0}, {0.2f, 0.8f, 0.5f, 0},
                                       {0.25f, 0.1f, 0.7f, 0}, {0.6f, 0.6f, 0.1f, 0}};
    const std::vector<vec4> hsv = Run(0, colours);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE("colour " + std::to_string(i));
        const vec3 expected = TextbookHsv(colours[i].rgb());
        EXPECT_LE(Wrapped(hsv[i].x, expected.x), 1e-5f) << hsv[i].x << " vs " << expected.x;
        EXPECT_NEAR(hsv[i].y, expected.y, 1e-5f);
        EXPECT_NEAR(hsv[i].z, expected.z, 1e-6f);
    }

    // Back: hues around the circle, beyond it, washed out and dark.
    std::vector<vec4> args;
    for (float h : {0.0f, 0.1f, 0.2f, 1.0f / 3.0f, 0.45f, 0.5f, 0.66f, 0.8f, 0.95f, 1.25f, -0.3f})
        for (vec2 sv : {vec2(1.0f, 1.0f), vec2(0.8f, 1.0f), vec2(0.3f, 0.6f), vec2(0.0f, 0.5f)})
            args.push_back(vec4(h, sv.x, sv.y, 0.0f));
    const std::vector<vec4> rgb = Run(1, args);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const vec3 expected = TextbookRgb(args[i].rgb());
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[i][c], expected[c], 1e-5f)
                << "hsv (" << args[i].x << ", " << args[i].y << ", " << args[i].z << ") channel " << c;
    }
}

TEST_F(GlimboHelpers, HueColourAndContrast)
{
    const std::vector<vec4> args = {{0.66f, 0.8f, 0.5f, 0.0f},
                                    {0.0f, 1.0f, 0.2f, 1.0f},
                                    {1.4f, 0.5f, 0.9f, 0.5f},
                                    {-0.25f, 0.3f, 0.75f, 2.0f},
                                    {0.5f, 0.0f, 0.45f, -0.25f}};
    const std::vector<vec4> got = Run(2, args);
    for (std::size_t i = 0; i < args.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // Fully bright, hue wrapping around.
        const vec3 hue = TextbookRgb(vec3(args[i].x, args[i].y, 1.0f));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[i][c], hue[c], 1e-5f);
        // Contrast pivots on 0.5 with slope 1 + 2c, clamped to 0..1.
        const float v = args[i].z, k = args[i].w;
        EXPECT_NEAR(got[i].w, shref::clampf((v - 0.5f) * (1.0f + 2.0f * k) + 0.5f, 0.0f, 1.0f), 1e-6f);
    }
}

TEST_F(GlimboHelpers, EdgeStrengthAndSoftBlurOfTheInput)
{
    // Points on the picture's brightness step, in flat parts, at its border (taps clamp)
    // and on the fading coverage; radii in pixels of the 320 x 180 frame.
    const std::vector<vec4> args = {{0.5f, 0.5f, 1.0f, 3.0f},   {0.3f, 0.7f, 2.0f, 6.0f},  {0.2f, 0.2f, 1.5f, 2.0f},
                                    {0.02f, 0.5f, 4.0f, 10.0f}, {0.97f, 0.9f, 3.0f, 4.0f}, {0.61f, 0.4f, 0.5f, 1.0f}};
    const std::vector<vec4> got = Run(3, args);
    for (std::size_t i = 0; i < args.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const vec2 uv(args[i].x, args[i].y);
        // Sobel: rows t (+o.y), m, b (-o.y); columns l (-o.x), c, r (+o.x).
        const vec2 o = vec2(args[i].z) / in_.resolution;
        const auto L = [&](float dx, float dy) { return LU(uv + vec2(dx * o.x, dy * o.y)); };
        const float gx = (L(1, 1) + 2 * L(1, 0) + L(1, -1)) - (L(-1, 1) + 2 * L(-1, 0) + L(-1, -1));
        const float gy = (L(-1, 1) + 2 * L(0, 1) + L(1, 1)) - (L(-1, -1) + 2 * L(0, -1) + L(1, -1));
        EXPECT_NEAR(got[i].x, std::sqrt(gx * gx + gy * gy), 2e-4f);
        // Centre twice, then eight directions at r (weight 1) and r / 2 (weight 1.5).
        const vec2 ob = vec2(args[i].w) / in_.resolution;
        vec3 sum = 2.0f * S(uv);
        for (int k = 0; k < 8; ++k) {
            const float an = float(k) * 0.785398f + 0.39f;
            const vec2 d(std::cos(an) * ob.x, std::sin(an) * ob.y);
            sum = sum + S(uv + d) + 1.5f * S(uv + 0.5f * d);
        }
        const vec3 blur = sum / 22.0f;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[i][c + 1], blur[c], 1e-4f) << "blur channel " << c;
    }
    // S and LU are the straight colour and its luma.
    const std::vector<vec4> plain = Run(5, args);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const vec3 s = S(vec2(args[i].x, args[i].y));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(plain[i][c], s[c], 1e-5f);
        EXPECT_NEAR(plain[i].w, shref::luma(s), 1e-5f);
    }
}

TEST_F(GlimboHelpers, CellularNoiseBoilClockAndGrain)
{
    // vor: nearest and second-nearest feature point over the 3 x 3 cells around q, one
    // point per cell at cell + hash22(cell). Hash rounding moves points by up to ~0.006
    // (see the shader library tests), hence the tolerance. tick: whole steps of r per
    // second. grain: hash21 of the pixel, shifted each frame, around 0.
    in_.time = 2.19f; // fract(13.7 t) is small: grain hashes small arguments, where rounding stays small
    const std::vector<vec4> args = {{0.5f, 0.5f, 8.0f, 1.0f}, {2.3f, -1.7f, 24.0f, 0.2f}, {-3.1f, 4.9f, 0.0f, 0.5f},
                                    {5.0f, 5.0f, 1.0f, 2.0f}, {0.99f, 0.01f, 7.5f, 1.0f}, {-0.5f, -6.25f, 3.0f, 0.0f}};
    const std::vector<vec4> got = Run(4, args);
    for (std::size_t i = 0; i < args.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const vec2 q(args[i].x, args[i].y);
        const vec2 cell = shref::floorv(q);
        float d1 = 9.0f, d2 = 9.0f;
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x) {
                const vec2 c = cell + vec2(float(x), float(y));
                const float d = shref::length(q - (c + shref::hash22(c)));
                if (d < d1)
                    d2 = d1, d1 = d;
                else if (d < d2)
                    d2 = d;
            }
        EXPECT_NEAR(got[i].x, d1, 0.01f);
        EXPECT_NEAR(got[i].y, d2, 0.01f);
        EXPECT_LE(got[i].x, got[i].y);
        EXPECT_EQ(got[i].z, std::floor(2.19f * args[i].z));
        const float amt = args[i].w;
        const vec2 fragCoord(float(i) + 0.5f, 0.5f);
        const float g = shref::hash21(fragCoord + shref::fract(2.19f * 13.7f) * 97.0f);
        if (amt > 0.0f) {
            // Compared as hash values, modulo 1: rounding may carry 0.9999 over to 0.0001.
            EXPECT_LE(Wrapped(got[i].w / amt + 0.5f, g), 0.02f);
            EXPECT_LE(std::fabs(got[i].w), 0.5f * amt);
        } else {
            EXPECT_EQ(got[i].w, 0.0f);
        }
    }
}

} // namespace
