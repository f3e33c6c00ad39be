// The 3D looks (rimTube3, make3DPM), hudOver and the P-space physics on the GPU against
// CPU references, over the synthetic performer field.
#include "GlTest.h"
#include "GpuEval.h"
#include "TestFields.h"

#include <cmath>
#include <optional>

namespace {

using namespace shref;
using shtest::Compare;
using shtest::MakeTexture;

// Fixture whose SetUp builds the performer, physics and picture images and uploads each as a
// texture. Compile passes the shared uniforms from m_in, and Run binds the textures under their
// sampler names. Each test renders the GPU function and computes the shref CPU reference over the
// same m_in, pixel by pixel.
class Looks : public testsupport::GlTest {
protected:
    // The render size equals the field size, so each output pixel sits on one field texel centre;
    // the shaders divide gl_FragCoord by the literals 64 and 48, which must change together with
    // these.
    static constexpr int kW = 64, kH = 48;

    void SetUp() override
    {
        testsupport::GlTest::SetUp();
        // When the base SetUp fails or skips, for example without a GL context, nothing is built
        // and the test body never runs against half-made textures.
        if (HasFatalFailure() || IsSkipped())
            return;
        m_field = shtest::PerformerField(kW, kH);
        m_phys = shtest::SwirlPhysics(16, 12);
        m_picture = shtest::GradientPicture(32, 24);
        m_fieldTex = MakeTexture(m_field);
        m_physTex = MakeTexture(m_phys);
        m_pictureTex = MakeTexture(m_picture);
        // m_in points at the fixture's own images, the same data the textures were made from, so
        // the CPU references read exactly what the samplers read; the images must outlive m_in,
        // which as members they do.
        m_in.maskField = &m_field;
        m_in.physField = &m_phys;
        m_in.input = &m_picture;
        // The texel step of the 64 x 48 mask field; it is the same value Compile passes to the
        // shader as fieldTexel.
        m_in.fieldTexel = vec2(1.0f / kW, 1.0f / kH);
        m_in.resolution = vec2(640, 480);
        m_in.time = 1.7f;
    }

    // On a compile error the message is reported through EXPECT and nullopt comes back, so callers
    // stop with ASSERT_TRUE. Otherwise the uniforms are set from m_in, which keeps the GPU and CPU
    // time, resolution and fieldTexel identical.
    std::optional<testsupport::QuadProgram> Compile(const std::string& code)
    {
        auto program = shtest::CompileFunctionProgram(code);
        EXPECT_TRUE(program) << program.Error();
        if (!program)
            return std::nullopt;
        program->SetVec2("fieldTexel", m_in.fieldTexel.x, m_in.fieldTexel.y);
        program->SetVec2("resolution", m_in.resolution.x, m_in.resolution.y);
        program->SetFloat("time", m_in.time);
        // maxUV 1, 1 tells the prelude the input texture holds the picture with no padding.
        program->SetVec2("maxUV", 1.0f, 1.0f);
        return program.Take();
    }

    // Renders kW x kH with all three fixture textures bound; uniforms set on the program after
    // Compile stay in effect here.
    Image Run(const testsupport::QuadProgram& program)
    {
        return shtest::Render(
            program, kW, kH,
            {{"maskField", m_fieldTex.Id()}, {"physField", m_physTex.Id()}, {"inputTexture", m_pictureTex.Id()}});
    }

    // Texel centres of the field.
    static vec2 UV(int x, int y) { return vec2((float(x) + 0.5f) / kW, (float(y) + 0.5f) / kH); }

    Image m_field, m_phys, m_picture;
    ffglhost::Texture2D m_fieldTex, m_physTex, m_pictureTex;
    Inputs m_in;
};

// The effect colour make3DPM is applied to: hue across x, coverage across y, transparent in
// the bottom rows and in a band where the tint comes from the input instead.
constexpr const char* kEffectColour = "vec4 effectColour( vec2 uv ) {\n"
                                      "    float a = clamp( 1.4 * uv.y - 0.2, 0.0, 1.0 );\n"
                                      "    return vec4( vec3( 0.9 - 0.7 * uv.x, 0.3 + 0.5 * uv.x, 0.25 ) * a, a );\n"
                                      "}\n";
vec4 EffectColour(vec2 uv)
{
    const float a = clampf(1.4f * uv.y - 0.2f, 0.0f, 1.0f);
    return vec4(vec3(0.9f - 0.7f * uv.x, 0.3f + 0.5f * uv.x, 0.25f) * a, a);
}

TEST_F(Looks, RimTubeFollowsTheSilhouette)
{
    auto program = Compile("uniform vec4 shape;\n" // width, gloss, inset, lumpy
                           "void main() {\n"
                           "    vec2 uv = gl_FragCoord.xy / vec2( 64.0, 48.0 );\n"
                           "    fragColor = rimTube3( uv, shape.x, vec3( 0.1, 0.2, 0.3 ), vec3( 0.9, 0.7, 0.4 ),\n"
                           "                          vec3( 1.0 ), shape.y, shape.z, shape.w );\n"
                           "}\n");
    ASSERT_TRUE(program);
    // The first two widths sit at and just under the 0.001 cut below, where the tube must vanish;
    // the others vary gloss, a negative inset and lumpiness on or off.
    const vec4 shapes[] = {{0.0f, 0.9f, 0.35f, 0.55f}, {0.0009f, 0.9f, 0.35f, 0.55f}, {0.6f, 0.9f, 0.35f, 0.55f},
                           {1.0f, 0.2f, -0.5f, 0.0f},  {0.4f, 0.5f, 0.35f, 0.0f},     {0.3f, 0.0f, 1.0f, 1.0f}};
    for (const vec4& s : shapes) {
        SCOPED_TRACE("width " + std::to_string(s.x) + " gloss " + std::to_string(s.y) + " inset " +
                     std::to_string(s.z) + " lumpy " + std::to_string(s.w));
        program->SetVec4("shape", s.x, s.y, s.z, s.w);
        const Image gpu = Run(*program);
        Image cpu(kW, kH);
        int covered = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const vec4 r = rimTube3(m_in, UV(x, y), s.x, vec3(0.1f, 0.2f, 0.3f), vec3(0.9f, 0.7f, 0.4f), vec3(1.0f),
                                        s.y, s.z, s.w);
                cpu.set(x, y, r);
                // Counts CPU pixels that are more than half covered, to check the tube's footprint
                // independently of the GPU comparison.
                covered += r.w > 0.5f;
            }
        const shtest::Difference d = Compare(gpu, cpu);
        // Widths up to 0.001 must give transparent black everywhere, so an exact match and zero
        // coverage are required.
        if (s.x <= 0.001f) {
            EXPECT_EQ(d.worst, 0.0f) << d; // transparent black, whatever the rest
            EXPECT_EQ(covered, 0);
        } else {
            // Without lumps the tube is plain arithmetic on exact field samples. The lumps
            // come from fbm2, whose hashes differ by up to 0.006 between CPU and GPU (see
            // the noise tests); the coverage ramp multiplies that by up to 10.
            EXPECT_LE(d.worst, s.w == 0.0f ? 1e-4f : 2e-2f) << d;
            EXPECT_GT(covered, 50);
            // Fewer than half of the 3072 pixels, that is 1536, may be covered.
            EXPECT_LT(covered, kW * kH / 2); // a ring, not a fill
        }
    }
}

TEST_F(Looks, Make3DRelightsTheEffect)
{
    auto program = Compile(std::string(kEffectColour) +
                           "uniform vec4 amounts;\n" // relief, edge, shadow
                           "void main() {\n"
                           "    vec2 uv = gl_FragCoord.xy / vec2( 64.0, 48.0 );\n"
                           "    fragColor = make3DPM( effectColour( uv ), uv, amounts.x, amounts.y, amounts.z );\n"
                           "}\n");
    ASSERT_TRUE(program);
    // The last entry turns every amount off.
    const vec3 amounts[] = {{0.9f, 0.6f, 0.7f}, {0.3f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    for (const vec3& a : amounts) {
        SCOPED_TRACE("relief " + std::to_string(a.x) + " edge " + std::to_string(a.y) + " shadow " +
                     std::to_string(a.z));
        program->SetVec4("amounts", a.x, a.y, a.z, 0.0f);
        const Image gpu = Run(*program);
        Image cpu(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                cpu.set(x, y, make3DPM(m_in, EffectColour(UV(x, y)), UV(x, y), a.x, a.y, a.z));
        const shtest::Difference d = Compare(gpu, cpu);
        // 2e-3 allows for rounding in the filtered field samples the relighting reads.
        EXPECT_LE(d.worst, 2e-3f) << d;
    }
}

TEST_F(Looks, Make3DLeavesEmptySpaceEmpty)
{
    // Far from the performer (mask field r, g and b zero around the pixel) a transparent
    // pixel stays transparent: no rim, no shadow.
    auto program = Compile("void main() {\n"
                           "    vec2 uv = gl_FragCoord.xy / vec2( 64.0, 48.0 );\n"
                           "    fragColor = make3DPM( vec4( 0.0 ), uv, 0.9, 0.6, 0.7 );\n"
                           "}\n");
    ASSERT_TRUE(program);
    const Image gpu = Run(*program);
    int empty = 0, shaded = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Each pixel is classified by the CPU result: where the reference alpha is exactly
            // zero the GPU must give exactly zero in all four channels, not merely a small value.
            const vec4 expected = make3DPM(m_in, vec4(0.0f), UV(x, y), 0.9f, 0.6f, 0.7f);
            const vec4 got = gpu.fetch(x, y);
            if (expected.w == 0.0f) {
                ++empty;
                EXPECT_EQ(length(got), 0.0f) << x << ", " << y;
            } else {
                ++shaded;
                EXPECT_NEAR(got.w, expected.w, 2e-3f) << x << ", " << y;
            }
        }
    // Both counts above 100 make sure the field really has empty space and shaded space, so
    // neither branch passes vacuously.
    EXPECT_GT(empty, 100);
    EXPECT_GT(shaded, 100);
}

TEST_F(Looks, HudOverComposites)
{
    struct Case {
        vec3 col;
        float alpha;
        vec4 hud;
    };
    const Case cases[] = {
        {{0.2f, 0.4f, 0.6f}, 0.7f, {0.3f, 0.1f, 0.0f, 1.0f}},  // opaque hud: its colour, alpha 1
        {{0.2f, 0.4f, 0.6f}, 0.7f, {0.0f, 0.0f, 0.0f, 0.0f}},  // transparent hud: unchanged
        {{1.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.25f, 0.0f, 0.5f}}, // soft hud over nothing: straight hud colour
        {{0.5f, 0.5f, 0.5f}, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},  // nothing over nothing: colour kept
        {{0.8f, 0.2f, 0.4f}, 0.5f, {0.1f, 0.2f, 0.05f, 0.4f}},
    };
    // One texel per case in each argument row; pixel i of the 5 x 1 render reads case i with
    // texelFetch at its own fragment coordinate.
    std::vector<vec4> a, b;
    for (const Case& c : cases)
        a.push_back(vec4(c.col, c.alpha)), b.push_back(c.hud);
    const ffglhost::Texture2D ta = MakeTexture(shtest::ArgumentRow(a)), tb = MakeTexture(shtest::ArgumentRow(b));
    auto program = Compile("uniform sampler2D argsA, argsB;\n"
                           "void main() {\n"
                           "    vec4 s = texelFetch( argsA, ivec2( gl_FragCoord.xy ), 0 );\n"
                           "    vec3 col = s.rgb;\n"
                           "    float alpha = s.a;\n"
                           "    hudOver( col, alpha, texelFetch( argsB, ivec2( gl_FragCoord.xy ), 0 ) );\n"
                           "    fragColor = vec4( col, alpha );\n"
                           "}\n");
    ASSERT_TRUE(program);
    // Renders one pixel per case, without the fixture textures, since hudOver reads only its
    // arguments.
    const Image gpu = shtest::Render(*program, int(a.size()), 1, {{"argsA", ta.Id()}, {"argsB", tb.Id()}});
    Image cpu(int(a.size()), 1);
    for (std::size_t i = 0; i < a.size(); ++i) {
        vec3 col = cases[i].col;
        float alpha = cases[i].alpha;
        hudOver(col, alpha, cases[i].hud);
        cpu.set(int(i), 0, vec4(col, alpha));
    }
    const shtest::Difference d = Compare(gpu, cpu);
    EXPECT_LE(d.worst, 1e-6f) << d;
    // The documented cases.
    EXPECT_EQ(cpu.fetch(0, 0).w, 1.0f);
    EXPECT_NEAR(cpu.fetch(0, 0).x, 0.3f, 1e-7f);
    EXPECT_EQ(cpu.fetch(1, 0).y, 0.4f);
    EXPECT_EQ(cpu.fetch(1, 0).w, 0.7f);
    EXPECT_NEAR(cpu.fetch(2, 0).y, 0.5f, 1e-7f);
}

TEST_F(Looks, PhysicsInPSpace)
{
    auto program = Compile("void main() {\n"
                           "    vec2 uv = gl_FragCoord.xy / vec2( 64.0, 48.0 );\n"
                           "    fragColor = vec4( bodyVelP( uv ), inertiaP( uv ) );\n"
                           "}\n");
    ASSERT_TRUE(program);
    // This overrides the resolution after Compile while m_in keeps 640 x 480, so the CPU side
    // applies the 1280/720 aspect, about 1.778, itself instead of through m_in.
    program->SetVec2("resolution", 1280.0f, 720.0f);
    const float aspect = 1280.0f / 720.0f;
    for (float inertia : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE("Inertia " + std::to_string(inertia));
        program->SetFloat("Inertia", inertia);
        const Image gpu = Run(*program);
        Image cpu(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The P-space velocity is bodyVel scaled by 1.6 with x stretched by the aspect.
                // For example, v = (0.1, 0.2) becomes (0.1 * 1.6 * 1.778, 0.32) = (0.284, 0.32).
                // The inertia pair is scaled by the aspect and Inertia, so at Inertia 0 it is
                // zero.
                const vec2 v = bodyVel(m_in, UV(x, y)) * 1.6f, d = inertiaD(m_in, UV(x, y));
                cpu.set(x, y, vec4(v.x * aspect, v.y, d.x * aspect * inertia, d.y * inertia));
            }
        const shtest::Difference d = Compare(gpu, cpu);
        EXPECT_LE(d.worst, 1e-5f) << d;
    }
}

} // namespace
