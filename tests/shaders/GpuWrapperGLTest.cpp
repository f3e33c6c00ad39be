// The real main pass (assembled with the real wrapper) on the GPU: where the effect samples,
// the studio 3D look and the motion reveal, against CPU references.
#include "GlTest.h"
#include "GpuEval.h"
#include "LibraryUsage.h"
#include "ShaderTexts.h"
#include "TestFields.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace {

using namespace shref;
using shtest::Compare;
using shtest::MakeTexture;

// Writes where it samples: fxUV (its i_uv after assembly) in xy and the undisplaced fxUV0
// in zw.
// Where the effect samples (rg, as 0.5 x + 0.25 so that displacements past the picture's
// edges stay positive) and the undisplaced x (b); alpha 1: the values pass the wrapper's
// final guard unchanged.
constexpr const char* kProbe = "void main() { fragColor = vec4( i_uv * 0.5 + 0.25, fxUV0.x, 1.0 ); }\n";
// The same in picture uv (0..1 over the picture, whatever maxUV), where SETUP reads.
constexpr const char* kPictureProbe = "void main() { fragColor = vec4( fxPictureUV * 0.5 + 0.25, fxUV0.x, 1.0 ); }\n";

class Wrapper : public testsupport::GlTest {
protected:
    static constexpr int kW = 40, kH = 24;
    static constexpr float kMaxU = 0.75f, kMaxV = 0.5f;

    std::optional<testsupport::QuadProgram> CompileMain(const fx::ShaderAssemblyInputs& in)
    {
        auto program = shtest::CompileProgramText(shtest::MainProgram(in));
        EXPECT_TRUE(program) << program.Error();
        if (!program)
            return std::nullopt;
        // The framework's defaults, with every look off.
        program->SetVec2("resolution", float(kW), float(kH));
        program->SetVec2("maxUV", kMaxU, kMaxV);
        program->SetFloat("Inertia", 1.0f);
        program->SetFloat("Studio_3D", 0.0f);
        program->SetFloat("Motion_Mode", 0.0f);
        program->SetFloat("Motion", 1.0f);
        program->SetFloat("Scope", 1.0f);
        return program.Take();
    }

    // uv0 and i_uv of a target texel, as the kit's vertex stage produces them.
    static vec2 UV0(int x, int y) { return vec2((float(x) + 0.5f) / kW, (float(y) + 0.5f) / kH); }
    static vec2 TexUV(int x, int y) { return UV0(x, y) * vec2(kMaxU, kMaxV); }
};

Image Uniform(int w, int h, vec4 v)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.set(x, y, v);
    return img;
}

TEST_F(Wrapper, InertiaDisplacesWhereTheEffectSamples)
{
    auto program = CompileMain(shtest::RealInputs(kProbe));
    auto pictureProgram = CompileMain(shtest::RealInputs(kPictureProbe));
    ASSERT_TRUE(program && pictureProgram);
    const Image swirl = shtest::SwirlPhysics(16, 12);
    Image weakSwirl = swirl; // mostly between 0.0015 and 0.005: the fade-in zone
    for (float& v : weakSwirl.rgba)
        v *= 0.3f;
    const struct {
        const char* name;
        Image phys;
        float inertia;
    } cases[] = {
        {"at rest", Uniform(8, 8, vec4(0.0f)), 1.0f},
        {"below 0.0015: no jitter", Uniform(8, 8, vec4(0, 0, 0.001f, 0.0008f)), 1.0f},
        {"fading in", Uniform(8, 8, vec4(0, 0, 0.003f, 0.002f)), 1.0f},
        {"0.05 is shortened to 0.02 and applied in full", Uniform(8, 8, vec4(0, 0, 0.05f, 0.0f)), 1.0f},
        {"Inertia 0", Uniform(8, 8, vec4(0, 0, 0.01f, -0.01f)), 0.0f},
        {"Inertia 2", Uniform(8, 8, vec4(0, 0, 0.01f, -0.01f)), 2.0f},
        {"averaged over the disc", swirl, 1.0f},
        {"averaged, fading in", weakSwirl, 0.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ffglhost::Texture2D phys = MakeTexture(c.phys);
        program->SetFloat("Inertia", c.inertia);
        pictureProgram->SetFloat("Inertia", c.inertia);
        const Image gpu = shtest::Render(*program, kW, kH, {{"physField", phys.Id()}});
        const Image gpuPicture = shtest::Render(*pictureProgram, kW, kH, {{"physField", phys.Id()}});
        Inputs in;
        in.physField = &c.phys;
        in.resolution = vec2(float(kW), float(kH));
        Image cpu(kW, kH), cpuPicture(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const vec2 Dm = wrapperDisplacement(in, UV0(x, y));
                const vec2 fxUV = TexUV(x, y) - Dm * c.inertia * vec2(kMaxU, kMaxV);
                cpu.set(x, y, vec4(fxUV.x * 0.5f + 0.25f, fxUV.y * 0.5f + 0.25f, TexUV(x, y).x, 1.0f));
                const vec2 pictureUV = UV0(x, y) - Dm * c.inertia;
                cpuPicture.set(x, y, vec4(pictureUV.x * 0.5f + 0.25f, pictureUV.y * 0.5f + 0.25f, TexUV(x, y).x, 1.0f));
            }
        const shtest::Difference d = Compare(gpu, cpu);
        EXPECT_LE(d.worst, 2e-6f) << d;
        const shtest::Difference dPicture = Compare(gpuPicture, cpuPicture);
        EXPECT_LE(dPicture.worst, 2e-6f) << "in picture uv: " << dPicture;
    }
}

TEST_F(Wrapper, EffectsThatHandleInertiaAreNotDisplaced)
{
    // Mentioning inertia, even in a comment, switches the generic displacement off.
    auto program = CompileMain(shtest::RealInputs(std::string("// follows the inertia spring itself\n") + kProbe));
    ASSERT_TRUE(program);
    const Image phys = Uniform(8, 8, vec4(0, 0, 0.05f, 0.03f));
    const ffglhost::Texture2D physTex = MakeTexture(phys);
    const Image gpu = shtest::Render(*program, kW, kH, {{"physField", physTex.Id()}});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const vec4 v = gpu.fetch(x, y);
            EXPECT_NEAR((v.x - 0.25f) * 2.0f, v.z, 1e-6f);
            EXPECT_NEAR((v.y - 0.25f) * 2.0f, TexUV(x, y).y, 1e-6f);
        }
}

// A colour pattern with an invalid premultiplied corner (rgb above alpha, a negative
// channel), so that "unchanged" cannot pass by accident through a clamp.
constexpr const char* kPattern = "void main() {\n"
                                 "    vec2 uv = i_uv / maxUV;\n"
                                 "    float a = clamp( 1.4 * uv.y - 0.2, 0.0, 1.0 );\n"
                                 "    fragColor = vec4( vec3( 0.9 - 0.7 * uv.x, 0.3 + 0.5 * uv.x, 0.25 ) * a, a );\n"
                                 "    if( uv.x > 0.9 ) fragColor = vec4( 1.5, -0.2, 0.3, 0.5 );\n"
                                 "}\n";
vec4 Pattern(vec2 uv)
{
    const float a = clampf(1.4f * uv.y - 0.2f, 0.0f, 1.0f);
    if (uv.x > 0.9f)
        return vec4(1.5f, -0.2f, 0.3f, 0.5f);
    return vec4(vec3(0.9f - 0.7f * uv.x, 0.3f + 0.5f * uv.x, 0.25f) * a, a);
}

TEST_F(Wrapper, Studio3DIsOffUpTo0001AndRelightsAbove)
{
    auto with3D = CompileMain(shtest::RealInputs(kPattern));
    auto without3D = CompileMain(shtest::RealInputs(kPattern, /*studio3D=*/false));
    ASSERT_TRUE(with3D && without3D);
    const Image field = shtest::PerformerField(kW, kH);
    const Image phys = Uniform(4, 4, vec4(0.05f, -0.1f, 0.0f, 0.0f)); // moving, no displacement
    const Image picture = shtest::GradientPicture(kW * 4 / 3, kH * 2);
    const ffglhost::Texture2D fieldTex = MakeTexture(field), physTex = MakeTexture(phys),
                              pictureTex = MakeTexture(picture);
    const std::vector<testsupport::SamplerInput> inputs = {
        {"maskField", fieldTex.Id()}, {"physField", physTex.Id()}, {"inputTexture", pictureTex.Id()}};
    for (auto* p : {&*with3D, &*without3D})
        p->SetVec2("fieldTexel", 1.0f / kW, 1.0f / kH);

    const Image plain = shtest::Render(*without3D, kW, kH, inputs);
    for (float studio : {0.0f, 0.001f}) {
        with3D->SetFloat("Studio_3D", studio);
        const Image out = shtest::Render(*with3D, kW, kH, inputs);
        EXPECT_EQ(0, std::memcmp(out.rgba.data(), plain.rgba.data(), out.rgba.size() * sizeof(float)))
            << "Studio_3D " << studio << " changed the effect's output";
    }
    Image effect(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            effect.set(x, y, safePM(Pattern(UV0(x, y)))); // the wrapper's final guard
    EXPECT_LE(Compare(plain, effect).worst, 1e-6f) << Compare(plain, effect);

    // Above 0.001 the output is make3DPM of the effect at 0.9, 0.6 and 0.7 times Studio_3D,
    // through the output guard.
    Inputs in;
    in.maskField = &field;
    in.physField = &phys;
    in.input = &picture;
    in.maxUV = vec2(kMaxU, kMaxV);
    in.fieldTexel = vec2(1.0f / kW, 1.0f / kH);
    in.resolution = vec2(float(kW), float(kH));
    for (float studio : {0.5f, 1.0f}) {
        SCOPED_TRACE("Studio_3D " + std::to_string(studio));
        with3D->SetFloat("Studio_3D", studio);
        const Image gpu = shtest::Render(*with3D, kW, kH, inputs);
        Image cpu(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                cpu.set(
                    x, y,
                    safePM(make3DPM(in, Pattern(UV0(x, y)), UV0(x, y), 0.9f * studio, 0.6f * studio, 0.7f * studio)));
        const shtest::Difference d = Compare(gpu, cpu);
        EXPECT_LE(d.worst, 2e-3f) << d;
    }
}

TEST_F(Wrapper, MotionRevealShowsTheInputWhereNothingMoved)
{
    constexpr const char* kFlat = "void main() { fragColor = vec4( 0.1, 0.6, 0.3, 0.8 ); }\n";
    auto program = CompileMain(shtest::RealInputs(kFlat));
    ASSERT_TRUE(program);
    const vec4 effect(0.1f, 0.6f, 0.3f, 0.8f);

    // Input and reveal field share the texture layout (picture in the lower-left maxUV part);
    // the reveal grows along x and y of the texture, so reading it at uv0 instead of i_uv
    // would give other values.
    const int tw = 32, th = 48;
    const Image picture = shtest::GradientPicture(tw, th);
    Image reveal(tw, th), still(tw, th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            reveal.set(x, y, vec4(0.7f * (float(x) + 0.5f) / tw + 0.5f * (float(y) + 0.5f) / th - 0.1f, 0, 0, 0));
    const ffglhost::Texture2D pictureTex = MakeTexture(picture), revealTex = MakeTexture(reveal),
                              stillTex = MakeTexture(still);
    Inputs in;
    in.input = &picture;
    in.maxUV = vec2(kMaxU, kMaxV);

    const struct {
        float mode, motion;
        const Image* field;
        GLuint texture;
    } cases[] = {
        {0.0f, 1.0f, &reveal, revealTex.Id()},    // "No Motion": the effect everywhere
        {1.0f, 0.0f, &reveal, revealTex.Id()},    // Motion 0: no reveal
        {1.0f, 0.0009f, &reveal, revealTex.Id()}, // at most 0.001: no reveal
        {1.0f, 0.5f, &reveal, revealTex.Id()},    {1.0f, 1.0f, &reveal, revealTex.Id()},
        {1.0f, 1.0f, &still, stillTex.Id()}, // a still picture: the input everywhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("Motion_Mode " + std::to_string(c.mode) + " Motion " + std::to_string(c.motion) +
                     (c.field == &still ? " still" : ""));
        program->SetFloat("Motion_Mode", c.mode);
        program->SetFloat("Motion", c.motion);
        const Image gpu =
            shtest::Render(*program, kW, kH, {{"inputTexture", pictureTex.Id()}, {"revealField", c.texture}});
        Image cpu(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                vec4 expected = effect;
                if (c.mode > 0.5f && c.motion > 0.001f) {
                    const float mv = fxSmoothstep(0.02f, 0.5f, c.field->sample(TexUV(x, y)).x);
                    expected = mixv(srcPM(in, UV0(x, y)), effect, mixf(1.0f, mv, c.motion));
                }
                cpu.set(x, y, expected);
            }
        const shtest::Difference d = Compare(gpu, cpu);
        EXPECT_LE(d.worst, 1e-5f) << d;
    }
}

TEST_F(Wrapper, WholeInterfaceCompilesOnTheDriver)
{
    // glslangValidator checks the language; this checks that the driver takes the same texts.
    fx::ShaderAssemblyInputs in = shtest::RealInputs(shtest::kUseEverything);
    in.prePassEnabled = in.statePassEnabled = true;
    const std::string header = shtest::KitHeaderAndParams();
    for (const std::string& text :
         {shtest::MainProgram(in), header + fx::PrePassText(in), header + fx::StatePassText(in)}) {
        auto program = shtest::CompileProgramText(text);
        EXPECT_TRUE(program) << program.Error();
    }
    in.brandingEnabled = true;
    auto branded = shtest::CompileProgramText(shtest::MainProgram(in));
    EXPECT_TRUE(branded) << branded.Error();
}

TEST_F(Wrapper, BrandLogoIsPlacedInTheChosenCorner)
{
    // Only built when an effect enables branding (none in this plug-in does); the hook
    // must still place the logo as documented when it is.
    auto program = CompileMain(shtest::RealInputs("void main() { fragColor = vec4( 0.0 ); }\n", true, true, true));
    ASSERT_TRUE(program);
    constexpr int w = 160, h = 90;
    const float A = float(w) / float(h);
    program->SetVec2("resolution", float(w), float(h));
    program->SetVec2("maxUV", 1.0f, 1.0f);
    const ffglhost::Texture2D logo = MakeTexture(Uniform(8, 4, vec4(1, 0, 0, 1)));

    const struct {
        float loaded, aspect, place, opacity;
        vec2 offset;
    } cases[] = {
        {0.0f, 2.0f, 2.0f, 1.0f, {0, 0}},         // no logo: nothing drawn
        {1.0f, 2.0f, 1.0f, 1.0f, {0, 0}},         // placement below 2: nothing drawn
        {1.0f, 2.0f, 2.0f, 1.0f, {0, 0}},         // top left
        {1.0f, 2.0f, 3.0f, 1.0f, {0, 0}},         // top right
        {1.0f, 2.0f, 4.2f, 0.5f, {0, 0}},         // bottom left (rounded), half opacity
        {1.0f, 2.0f, 4.6f, 1.0f, {0.1f, -0.05f}}, // bottom right (rounded), moved
        {1.0f, 20.0f, 6.0f, 1.0f, {0, 0}},        // centred, too wide: shrunk to 0.92 of the width
        {1.0f, 0.01f, 2.0f, 1.0f, {0, 0}},        // aspect raised to 0.05
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("loaded " + std::to_string(c.loaded) + " aspect " + std::to_string(c.aspect) + " place " +
                     std::to_string(c.place));
        program->SetVec4("brandLogoInfo", c.loaded, c.aspect, c.place, c.opacity);
        program->SetVec4("brandLogoPos", c.offset.x, c.offset.y, 1.0f, 0.0f);
        const Image gpu = shtest::Render(*program, w, h, {{"brandLogo", logo.Id()}});

        // The box in P space.
        const int place = int(std::floor(c.place + 0.5f));
        const bool drawn = c.loaded > 0.5f && place >= 2;
        float bh = 0.16f, bw = bh * std::max(c.aspect, 0.05f);
        if (bw > 0.92f * A)
            bh *= 0.92f * A / bw, bw = 0.92f * A;
        const float m = 0.045f;
        vec2 o = place == 2   ? vec2(m, 1 - m - bh)
                 : place == 3 ? vec2(A - m - bw, 1 - m - bh)
                 : place == 4 ? vec2(m, m)
                 : place == 5 ? vec2(A - m - bw, m)
                              : vec2(0.5f * (A - bw), 0.5f * (1 - bh));
        o = o + c.offset * vec2(A, 1.0f);
        int inside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const vec2 P((float(x) + 0.5f) / float(h), (float(y) + 0.5f) / float(h));
                const vec2 q = (P - o) / vec2(bw, bh);
                const float edge = std::min(std::min(std::fabs(q.x), std::fabs(q.x - 1)),
                                            std::min(std::fabs(q.y), std::fabs(q.y - 1)));
                if (edge < 1e-3f)
                    continue; // on the box outline either answer is right
                const bool in = drawn && q.x > 0 && q.x < 1 && q.y > 0 && q.y < 1;
                inside += in;
                const vec4 expected = in ? vec4(1, 0, 0, 1) * c.opacity : vec4(0.0f);
                const vec4 got = gpu.fetch(x, y);
                ASSERT_NEAR(got.x, expected.x, 1e-5f) << x << ", " << y;
                ASSERT_NEAR(got.w, expected.w, 1e-5f) << x << ", " << y;
            }
        if (drawn) {
            EXPECT_GT(inside, 0);
        }
    }
}

} // namespace
