// The prelude's texture accessors, mask, relighting and colour helpers on the GPU against
// CPU references.
#include "GlTest.h"
#include "GpuEval.h"
#include "TestFields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

namespace {

using namespace shref;
using shtest::Compare;
using shtest::MakeTexture;

// A texture whose r channel names it and whose g and b grow linearly with the texel
// position, so that filtered reads are exact linear functions of the coordinate.
Image Labelled(float id, int w, int h)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.set(x, y, vec4(id, 0.1f * float(x), 0.1f * float(y), 0.5f + 0.01f * float(x + y)));
    return img;
}

vec4 CellOf(const Image& img, vec2 p)
{
    // The texel under p: truncation, then clamping to the texture.
    return img.fetch(std::clamp(int(p.x * float(img.w)), 0, img.w - 1),
                     std::clamp(int(p.y * float(img.h)), 0, img.h - 1));
}

class Prelude : public testsupport::GlTest {
protected:
    std::optional<testsupport::QuadProgram> Compile(const std::string& code)
    {
        auto program = shtest::CompileFunctionProgram(code);
        EXPECT_TRUE(program) << program.Error();
        if (!program)
            return std::nullopt;
        return program.Take();
    }
};

// The argument row reading every program below starts with.
constexpr const char* kArgs = "uniform sampler2D argsA;\n"
                              "vec4 arg() { return texelFetch( argsA, ivec2( gl_FragCoord.xy ), 0 ); }\n";

TEST_F(Prelude, AccessorsClampAndReadTheirOwnTexture)
{
    // Every sampler gets its own labelled texture; each accessor must read its own, at the
    // coordinate clamped to 0..1 (so (-0.5, 1.5) reads the corner at (0, 1)).
    const char* samplers[] = {"inputTexture", "maskField", "motionField", "physField", "stateTex",
                              "preTex",       "echoTex0",  "echoTex1",    "echoTex2",  "echoTex3"};
    std::vector<Image> images;
    std::vector<ffglhost::Texture2D> textures;
    for (int i = 0; i < 10; ++i) {
        images.push_back(Labelled(float(i + 1), 4 + i % 3, 3 + i % 2));
        textures.push_back(MakeTexture(images.back()));
    }
    const std::vector<vec4> positions = {
        {-0.5f, 1.5f, 0, 0}, {1.5f, -0.5f, 0, 0}, {0.3f, 0.6f, 0, 0},    {0.125f, 0.5f, 0, 0}, {1.0f, 1.0f, 0, 0},
        {0.0f, 0.0f, 0, 0},  {0.7f, 0.2f, 0, 0},  {-0.01f, 0.99f, 0, 0}, {0.26f, 0.34f, 0, 0}, {0.5f, 0.5f, 0, 0}};
    const ffglhost::Texture2D args = MakeTexture(shtest::ArgumentRow(positions));
    std::vector<testsupport::SamplerInput> inputs = {{"argsA", args.Id()}};
    for (int i = 0; i < 10; ++i)
        inputs.push_back({samplers[i], textures[std::size_t(i)].Id()});

    const auto filtered = [&](int i) { return [&, i](vec2 p) { return images[std::size_t(i)].sample(clamp01(p)); }; };
    const auto cell = [&](int i) { return [&, i](vec2 p) { return CellOf(images[std::size_t(i)], clamp01(p)); }; };
    const struct {
        const char* expression;
        std::function<vec4(vec2)> reference;
    } accessors[] = {
        {"srcPM( p )", filtered(0)},     {"field( p )", filtered(1)},
        {"motionAt( p )", filtered(2)},  {"vec4( bodyVel( p ), inertiaD( p ) )", filtered(3)},
        {"stateAt( p )", filtered(4)},   {"stateCell( p )", cell(4)},
        {"preAt( p )", filtered(5)},     {"preCell( p )", cell(5)},
        {"echoAt( 0, p )", filtered(6)}, {"echoAt( 1, p )", filtered(7)},
        {"echoAt( 2, p )", filtered(8)}, {"echoAt( 3, p )", filtered(9)},
        {"echoAt( 7, p )", filtered(9)}, {"echoAt( -1, p )", filtered(9)},
    };
    for (const auto& a : accessors) {
        SCOPED_TRACE(a.expression);
        auto program =
            Compile(std::string(kArgs) + "void main() { vec2 p = arg().xy; fragColor = " + a.expression + "; }\n");
        ASSERT_TRUE(program);
        program->SetVec2("maxUV", 1.0f, 1.0f);
        const Image gpu = shtest::Render(*program, int(positions.size()), 1, inputs);
        Image cpu(int(positions.size()), 1);
        for (std::size_t k = 0; k < positions.size(); ++k)
            cpu.set(int(k), 0, a.reference(vec2(positions[k].x, positions[k].y)));
        const shtest::Difference d = Compare(gpu, cpu);
        EXPECT_LE(d.worst, 1e-4f) << d;
    }
    // The corner case spelled out: (-0.5, 1.5) reads the top-left texel, (1, 1) the last.
    EXPECT_EQ(images[1].sample(clamp01(vec2(-0.5f, 1.5f))).y, images[1].fetch(0, images[1].h - 1).y);
    EXPECT_EQ(CellOf(images[4], vec2(1.0f, 1.0f)).y, images[4].fetch(images[4].w - 1, images[4].h - 1).y);
}

TEST_F(Prelude, InputIsReadInsideThePictureAndMadeStraight)
{
    // The picture is the lower-left 4 x 1 of an 8 x 2 texture, as hosts pad frames; maxUV
    // maps uv into it. Texel centres of the picture are texel centres of the texture.
    Image tex(8, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            tex.set(x, y, vec4(0.9f, 0.0f, 0.9f, 0.9f)); // padding: never read below
    tex.set(0, 0, vec4(0.2f, 0.1f, 0.05f, 0.5f));
    tex.set(1, 0, vec4(0.3f, 0.0f, 0.0f, 0.00005f)); // alpha below 1e-4: straight is black
    tex.set(2, 0, vec4(0.0004f, 0.0002f, 0.0f, 0.0002f));
    tex.set(3, 0, vec4(0.0f, 0.0f, 0.0f, 0.0f));
    const ffglhost::Texture2D input = MakeTexture(tex);
    auto program = Compile("void main() {\n"
                           "    vec2 p = vec2( ( floor( gl_FragCoord.x ) + 0.5 ) / 4.0, 0.5 );\n"
                           "    fragColor = gl_FragCoord.y < 1.0 ? srcPM( p ) : vec4( srcRGB( p ), 0.0 );\n"
                           "}\n");
    ASSERT_TRUE(program);
    program->SetVec2("maxUV", 0.5f, 0.5f);
    const Image gpu = shtest::Render(*program, 4, 2, {{"inputTexture", input.Id()}});
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        const vec4 pm = tex.fetch(x, 0);
        const vec3 straightColour = pm.w > 1e-4f ? pm.rgb() / pm.w : vec3(0.0f);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(gpu.fetch(x, 0)[c], pm[c], 1e-6f);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(gpu.fetch(x, 1)[c], straightColour[c], 1e-5f);
    }
    EXPECT_EQ(gpu.fetch(1, 1).x, 0.0f);
    EXPECT_NEAR(gpu.fetch(2, 1).x, 2.0f, 1e-4f);
}

// The single-precision steps a sampler takes: the texel coordinate of u on an axis of
// `texels` texels, and the 8-bit sub-texel step it is rounded to on the software renderer
// (nearest, ties to even: the default rounding mode).
float TexelCoordinate(float u, int texels)
{
    return u * float(texels);
}

float SubTexelStep(float texel)
{
    return std::nearbyint(texel * 256.0f);
}

float UlpsAway(float v, int ulps)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits = uint32_t(int64_t(bits) + ulps);
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

TEST_F(Prelude, PaddedTexturesAreReadAtTheTightTexelCoordinate)
{
    // Whatever the padding, the picture's point p must reach the sampler as the texel
    // coordinate p * picture size, the one a tight texture gives: bit for bit wherever some
    // float u has u * texture size equal to it, and on the same sub-texel step where none has
    // (which a texture size that is not a power of two makes common). A tight texture is read
    // at p itself.
    auto program = Compile(std::string(kArgs) + "uniform vec2 textureTexels;\n"
                                                "void main() { fragColor = vec4( pictureCoord( textureTexels, "
                                                "maxUV, arg().xy ), 0.0, 1.0 ); }\n");
    ASSERT_TRUE(program);
    const struct Axis {
        int picture, texture;
    } axes[] = {{160, 160}, {1080, 1080}, {160, 256}, {90, 128},  {641, 1024},  {361, 512},
                {160, 161}, {90, 91},     {641, 642}, {361, 700}, {1280, 1366}, {1080, 1088}};
    for (const Axis& axis : axes) {
        SCOPED_TRACE("picture " + std::to_string(axis.picture) + " in " + std::to_string(axis.texture) + " texels");
        // Pixel centres of outputs at the render scales and magnified, the ends and the
        // centre of the last texel, where reads stop.
        std::vector<float> points = {0.0f, 1.0f, 1.0f - 0.5f / float(axis.picture)};
        for (int pixels : {axis.picture, (3 * axis.picture + 3) / 4, axis.picture / 2, 2 * axis.picture})
            for (int i = 0; i < pixels; ++i)
                points.push_back((float(i) + 0.5f) / float(pixels));
        std::vector<vec4> args;
        for (std::size_t i = 0; i < points.size(); ++i)
            args.push_back(vec4(points[i], points[points.size() - 1 - i], 0.0f, 0.0f));

        // As the framework computes maxUV, on both axes.
        const float maxU = float(axis.picture) / float(axis.texture);
        program->SetVec2("maxUV", maxU, maxU);
        program->SetVec2("textureTexels", float(axis.texture), float(axis.texture));
        const ffglhost::Texture2D argTex = MakeTexture(shtest::ArgumentRow(args));
        const Image gpu = shtest::Render(*program, int(args.size()), 1, {{"argsA", argTex.Id()}});

        int unreachable = 0, failures = 0;
        for (std::size_t i = 0; i < args.size() && failures < 5; ++i)
            for (int c = 0; c < 2; ++c) {
                const float p = args[i][c], u = gpu.fetch(int(i), 0)[c];
                const float tight = TexelCoordinate(p, axis.picture);
                const float texel = TexelCoordinate(u, axis.texture);
                bool reachable = false;
                for (int k = -8; k <= 8; ++k)
                    reachable = reachable || TexelCoordinate(UlpsAway(u, k), axis.texture) == tight;
                unreachable += reachable ? 0 : 1;
                const bool ok = axis.picture == axis.texture ? std::memcmp(&u, &p, sizeof u) == 0
                                : reachable                  ? texel == tight
                                                             : SubTexelStep(texel) == SubTexelStep(tight) &&
                                                  std::fabs(texel - tight) <= std::fabs(UlpsAway(tight, 2) - tight);
                if (!ok)
                    ++failures;
                EXPECT_TRUE(ok) << "p " << p << ": u " << u << " gives texel coordinate " << texel << ", a tight "
                                << "texture " << tight << (reachable ? "" : " (no float reaches it)");
            }
        // Sizes that are not powers of two must exercise the texel coordinates no float reaches.
        const bool powerOfTwo = (axis.texture & (axis.texture - 1)) == 0;
        if (axis.picture != axis.texture && !powerOfTwo)
            EXPECT_GT(unreachable, 0);
        else
            EXPECT_EQ(unreachable, 0);
    }
}

TEST_F(Prelude, PaddedTexturesFilterLikeTightOnes)
{
    // What the sampler makes of those coordinates: an 8-bit picture of noise, tight and in
    // the lower-left of a larger texture, read at the same points must give the same
    // filtered colour to the bit, wherever the points fall between texels.
    auto program = Compile(std::string(kArgs) + "uniform sampler2D tightTex;\n"
                                                "uniform sampler2D paddedTex;\n"
                                                "uniform int padded;\n"
                                                "void main() {\n"
                                                "    vec2 p = arg().xy;\n"
                                                "    fragColor = padded == 0 ? texture( tightTex, p ) : texture( "
                                                "paddedTex, pictureCoord( vec2( textureSize( paddedTex, 0 ) ), maxUV, "
                                                "p ) );\n"
                                                "}\n");
    ASSERT_TRUE(program);
    const struct Case {
        int w, h, textureW, textureH;
    } cases[] = {{160, 90, 256, 128}, {160, 90, 161, 91}, {640, 360, 641, 361}, {641, 361, 1024, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " + std::to_string(c.textureW) + "x" +
                     std::to_string(c.textureH));
        uint32_t state = 12345u;
        const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
        std::vector<uint8_t> picture(std::size_t(c.w) * c.h * 4);
        for (uint8_t& b : picture)
            b = uint8_t(next() >> 24);
        std::vector<uint8_t> padding(std::size_t(c.textureW) * c.textureH * 4, 255);
        auto tight = ffglhost::Texture2D::Create(uint32_t(c.w), uint32_t(c.h), ffglhost::PixelFormat::RGBA8);
        tight.UploadPicture(uint32_t(c.w), uint32_t(c.h), picture.data());
        auto padded =
            ffglhost::Texture2D::Create(uint32_t(c.textureW), uint32_t(c.textureH), ffglhost::PixelFormat::RGBA8);
        padded.UploadPicture(uint32_t(c.textureW), uint32_t(c.textureH), padding.data());
        padded.UploadPicture(uint32_t(c.w), uint32_t(c.h), picture.data());

        // Pixel centres of outputs at the render scales (x and y running over different
        // ones), and points anywhere, all between the picture's first and last texel
        // centres, where pictureAt keeps its reads.
        const vec2 first(0.5f / float(c.w), 0.5f / float(c.h));
        const auto inside = [&](vec2 p) {
            return vec2(std::clamp(p.x, first.x, 1.0f - first.x), std::clamp(p.y, first.y, 1.0f - first.y));
        };
        std::vector<vec4> args;
        for (int pixels : {c.w, (3 * c.w + 3) / 4, c.w / 2, 2 * c.w})
            for (int i = 0; i < pixels; ++i) {
                const int rows = pixels * c.h / c.w;
                const vec2 p((float(i) + 0.5f) / float(pixels), (float(i % rows) + 0.5f) / float(rows));
                args.push_back(vec4(inside(p), 0, 0));
            }
        for (int i = 0; i < 4096; ++i) {
            const vec2 p(float(next() >> 8) / 16777216.0f, float(next() >> 8) / 16777216.0f);
            args.push_back(vec4(inside(p), 0, 0));
        }
        const ffglhost::Texture2D argTex = MakeTexture(shtest::ArgumentRow(args));
        program->SetVec2("maxUV", float(c.w) / float(c.textureW), float(c.h) / float(c.textureH));
        const std::vector<testsupport::SamplerInput> inputs = {
            {"argsA", argTex.Id()}, {"tightTex", tight.Id()}, {"paddedTex", padded.Id()}};
        program->SetInt("padded", 0);
        const Image fromTight = shtest::Render(*program, int(args.size()), 1, inputs);
        program->SetInt("padded", 1);
        const Image fromPadded = shtest::Render(*program, int(args.size()), 1, inputs);
        int differ = 0;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const vec4 a = fromTight.fetch(int(i), 0), b = fromPadded.fetch(int(i), 0);
            if (std::memcmp(&a, &b, sizeof a) == 0)
                continue;
            if (++differ <= 4)
                ADD_FAILURE() << "at (" << args[i].x << ", " << args[i].y << "), texel coordinate ("
                              << args[i].x * float(c.w) << ", " << args[i].y * float(c.h) << "): tight " << a.x << " "
                              << a.y << " " << a.z << " " << a.w << ", padded " << b.x << " " << b.y << " " << b.z
                              << " " << b.w;
        }
        EXPECT_EQ(differ, 0) << "of " << args.size() << " points";
    }
}

TEST_F(Prelude, MaskFollowsScopeAndSource)
{
    // One texel per kind of input pixel.
    Image tex(5, 1);
    tex.set(0, 0, vec4(0.0f));                              // transparent black
    tex.set(1, 0, vec4(0.9f, 0.9f, 0.9f, 0.00005f) * 1.0f); // almost transparent, bright
    tex.set(2, 0, vec4(0.05f, 0.05f, 0.05f, 1.0f));         // dark, opaque
    tex.set(3, 0, vec4(0.8f, 0.7f, 0.6f, 1.0f));            // bright, opaque
    tex.set(4, 0, vec4(0.06f, 0.06f, 0.06f, 0.5f));         // straight luma 0.12, half coverage
    const ffglhost::Texture2D input = MakeTexture(tex);
    auto program = Compile("void main() { fragColor = vec4( maskAt( vec2( gl_FragCoord.x / 5.0, 0.5 ) ) ); }\n");
    ASSERT_TRUE(program);
    program->SetVec2("maxUV", 1.0f, 1.0f);

    Inputs in;
    in.input = &tex;
    const struct {
        float scope, source, key;
    } settings[] = {
        {0.0f, 0.0f, 0.12f},                      // full frame: 1 even on transparent input
        {0.0f, 1.0f, 0.12f}, {1.0f, 0.0f, 0.12f}, // alpha
        {1.0f, 1.0f, 0.12f},                      // luma key
        {1.0f, 1.0f, 0.5f},  {1.0f, 1.0f, 0.0f},  // black would key in at half strength: transparent must not
        {1.0f, 0.6f, 0.12f},                      // rounds to the luma key
        {1.0f, 1.4f, 0.12f}, {1.0f, 0.4f, 0.12f}, // rounds to alpha
    };
    for (const auto& s : settings) {
        SCOPED_TRACE("Scope " + std::to_string(s.scope) + " Mask_Source " + std::to_string(s.source) + " Luma_Key " +
                     std::to_string(s.key));
        program->SetFloat("Scope", s.scope);
        program->SetFloat("Mask_Source", s.source);
        program->SetFloat("Luma_Key", s.key);
        in.Scope = s.scope, in.Mask_Source = s.source, in.Luma_Key = s.key;
        const Image gpu = shtest::Render(*program, 5, 1, {{"inputTexture", input.Id()}});
        for (int x = 0; x < 5; ++x)
            EXPECT_NEAR(gpu.fetch(x, 0).x, maskAt(in, vec2((float(x) + 0.5f) / 5.0f, 0.5f)), 1e-5f) << "texel " << x;
        if (s.scope < 0.5f) {
            EXPECT_EQ(gpu.fetch(0, 0).x, 1.0f);
        } else if (int(s.source + 0.5f) == 1) {
            EXPECT_EQ(gpu.fetch(0, 0).x, 0.0f); // transparent input is never keyed in
            EXPECT_EQ(gpu.fetch(1, 0).x, 0.0f);
        }
    }
}

class PreludeOnField : public Prelude {
protected:
    static constexpr int kW = 64, kH = 48;
    void SetUp() override
    {
        Prelude::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_field = shtest::PerformerField(kW, kH);
        m_fieldTex = MakeTexture(m_field);
        m_in.maskField = &m_field;
        m_in.fieldTexel = vec2(1.0f / kW, 1.0f / kH);
    }
    void Uniforms(const testsupport::QuadProgram& program) const
    {
        program.SetVec2("fieldTexel", m_in.fieldTexel.x, m_in.fieldTexel.y);
    }
    // Texel centres of the field: the 2-texel and 1.5-texel steps of vol3D and fieldGrad
    // then land on centres and midpoints, where filtering is exact.
    static vec2 UV(int x, int y) { return vec2((float(x) + 0.5f) / kW, (float(y) + 0.5f) / kH); }
    static vec3 Colour(vec2 uv) { return vec3(0.3f + 0.5f * uv.x, 0.6f, 0.9f - 0.6f * uv.y); }
    static constexpr const char* kColour =
        "vec3 colourAt( vec2 uv ) { return vec3( 0.3 + 0.5 * uv.x, 0.6, 0.9 - 0.6 * uv.y ); }\n";

    Image m_field;
    ffglhost::Texture2D m_fieldTex;
    Inputs m_in;
};

TEST_F(PreludeOnField, Vol3DRelightsOnlyThePerson)
{
    auto program = Compile(std::string(kColour) + "uniform float amt;\n"
                                                  "void main() {\n"
                                                  "    vec2 uv = gl_FragCoord.xy / vec2( 64.0, 48.0 );\n"
                                                  "    vec3 c = colourAt( uv );\n"
                                                  "    vec3 r = vol3D( c, uv, amt );\n"
                                                  "    fragColor = vec4( r, all( equal( r, c ) ) ? 1.0 : 0.0 );\n"
                                                  "}\n");
    ASSERT_TRUE(program);
    Uniforms(*program);
    for (float amt : {0.0005f, 0.001f, 0.35f, 1.0f}) {
        SCOPED_TRACE("amt " + std::to_string(amt));
        program->SetFloat("amt", amt);
        const Image gpu = shtest::Render(*program, kW, kH, {{"maskField", m_fieldTex.Id()}});
        Image cpu(kW, kH);
        int changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const vec2 uv = UV(x, y);
                const vec3 c = vol3D(m_in, Colour(uv), uv, amt);
                changed += length(c - Colour(uv)) > 1e-3f;
                // Up to 0.001 and outside the person the colour passes through bit for bit
                // (a: 1 when the GPU's result equals its input).
                const vec4 F = m_field.fetch(x, y);
                const bool untouched = amt <= 0.001f || (F.x == 0.0f && F.y == 0.0f);
                cpu.set(x, y, vec4(c, untouched ? 1.0f : gpu.fetch(x, y).w));
            }
        const shtest::Difference d = Compare(gpu, cpu);
        EXPECT_LE(d.worst, 2e-5f) << d;
        if (amt > 0.001f) {
            EXPECT_GT(changed, kW * kH / 10); // the fixture does exercise the lighting
        }
    }
}

TEST_F(PreludeOnField, Vol3DPMKeepsCoverage)
{
    auto program = Compile(std::string(kColour) + "void main() {\n"
                                                  "    vec2 uv = gl_FragCoord.xy / vec2( 64.0, 48.0 );\n"
                                                  "    float a = clamp( 2.0 * uv.x - 0.5, 0.0, 1.0 );\n"
                                                  "    fragColor = vol3DPM( vec4( colourAt( uv ) * a, a ), uv, 0.8 );\n"
                                                  "}\n");
    ASSERT_TRUE(program);
    Uniforms(*program);
    const Image gpu = shtest::Render(*program, kW, kH, {{"maskField", m_fieldTex.Id()}});
    Image cpu(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const vec2 uv = UV(x, y);
            const float a = clampf(2.0f * uv.x - 0.5f, 0.0f, 1.0f);
            cpu.set(x, y, vec4(vol3D(m_in, straight(vec4(Colour(uv) * a, a)), uv, 0.8f) * a, a));
            if (a == 0.0f) {
                EXPECT_EQ(length(gpu.fetch(x, y)), 0.0f); // transparent stays (0, 0, 0, 0)
            }
        }
    const shtest::Difference d = Compare(gpu, cpu);
    EXPECT_LE(d.worst, 2e-5f) << d;
}

TEST_F(PreludeOnField, FieldGradientPointsIntoThePerson)
{
    for (int ch = 0; ch < 4; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        auto program = Compile("void main() {\n"
                               "    vec2 uv = gl_FragCoord.xy / vec2( 64.0, 48.0 );\n"
                               "    fragColor = vec4( fieldGrad( uv, " +
                               std::to_string(ch) +
                               " ), 0.0, 0.0 );\n"
                               "}\n");
        ASSERT_TRUE(program);
        Uniforms(*program);
        const Image gpu = shtest::Render(*program, kW, kH, {{"maskField", m_fieldTex.Id()}});
        Image cpu(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                cpu.set(x, y, vec4(fieldGrad(m_in, UV(x, y), ch), 0.0f, 0.0f));
        // Gradients are differences over 3 texels divided by 3 texels: rounding in the
        // filtered samples is scaled up by 1 / (3 texels) = about 21.
        const shtest::Difference d = Compare(gpu, cpu);
        EXPECT_LE(d.worst, 1e-4f) << d;
        if (ch == 2) {
            // Left of the body centre the large blur grows to the right: into the person.
            EXPECT_GT(gpu.fetch(20, 21).x, 0.5f);
            EXPECT_LT(gpu.fetch(44, 21).x, -0.5f);
        }
    }
}

TEST_F(Prelude, ColourAndOutputHelpers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* expression;
        std::vector<vec4> args;
        std::function<vec4(vec4)> reference;
    } cases[] = {
        {"safePM( arg() )",
         {{0.8f, 0.2f, 0.1f, 0.5f},
          {nan, 0.2f, 0.1f, 0.5f},
          {0.1f, 0.2f, 0.1f, nan},
          {inf, 0, 0, 1},
          {0.2f, 0.2f, 0.2f, -inf},
          {-0.5f, 2.0f, 0.3f, 1.5f},
          {0.3f, 0.3f, 0.3f, 0.0f},
          {3e38f, 0.0f, 0.0f, 1.0f}},
         [](vec4 a) { return safePM(a); }},
        {"outPM( arg().rgb, arg().a )",
         {{1.5f, -0.2f, 0.5f, 0.6f}, {0.5f, 0.5f, 0.5f, 1.5f}, {0.5f, 0.5f, 0.5f, -1.0f}, {0.2f, 0.4f, 0.6f, 0.25f}},
         [](vec4 a) { return outPM(a.rgb(), a.w); }},
        {"over( vec4( arg().rgb * arg().a, arg().a ), vec4( 0.1, 0.2, 0.3, 0.6 ) )",
         {{1, 0, 0, 1}, {1, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.0f, 0.25f}},
         [](vec4 a) { return over(vec4(a.rgb() * a.w, a.w), vec4(0.1f, 0.2f, 0.3f, 0.6f)); }},
        {"vec4( grad4( arg().x, vec3( 1, 0, 0 ), vec3( 0, 1, 0 ), vec3( 0, 0, 1 ), vec3( 1, 1, 1 ) ), 0.0 )",
         {{-1, 0, 0, 0},
          {0, 0, 0, 0},
          {0.2f, 0, 0, 0},
          {0.34f, 0, 0, 0},
          {0.5f, 0, 0, 0},
          {0.7f, 0, 0, 0},
          {1, 0, 0, 0},
          {2, 0, 0, 0}},
         [](vec4 a) { return vec4(grad4(a.x, vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 1, 1)), 0.0f); }},
        {"vec4( hex( int( arg().x ) ), 0.0 )",
         {{float(0xFF8000), 0, 0, 0}, {0, 0, 0, 0}, {float(0x123456), 0, 0, 0}, {float(0xFFFFFF), 0, 0, 0}},
         [](vec4 a) { return vec4(hex(std::int32_t(a.x)), 0.0f); }},
        {"vec4( luma( arg().rgb ) )",
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0.5f, 0}},
         [](vec4 a) { return vec4(luma(a.rgb())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const ffglhost::Texture2D args = MakeTexture(shtest::ArgumentRow(c.args));
        auto program = Compile(std::string(kArgs) + "void main() { fragColor = " + c.expression + "; }\n");
        ASSERT_TRUE(program);
        const Image gpu = shtest::Render(*program, int(c.args.size()), 1, {{"argsA", args.Id()}});
        Image cpu(int(c.args.size()), 1);
        for (std::size_t k = 0; k < c.args.size(); ++k)
            cpu.set(int(k), 0, c.reference(c.args[k]));
        const shtest::Difference d = Compare(gpu, cpu);
        EXPECT_LE(d.worst, 1e-6f) << d;
    }
    // The documented values.
    EXPECT_EQ(safePM(vec4(0.8f, 0.2f, 0.1f, 0.5f)).x, 0.5f);
    EXPECT_EQ(length(safePM(vec4(nan, 0, 0, 1))), 0.0f);
    EXPECT_NEAR(hex(0xFF8000).y, 128.0f / 255.0f, 1e-7f);
}

} // namespace
