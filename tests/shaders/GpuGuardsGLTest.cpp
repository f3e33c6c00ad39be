// The numeric guards on the GPU against CPU references, on the inputs where the built-ins
// would go wrong (zero, negative, equal or swapped edges, zero vectors) and on ordinary ones.
#include "GlTest.h"
#include "GpuEval.h"

#include <functional>
#include <limits>

namespace {

using namespace shref;
using shtest::Compare;

// An expression over the argument vectors a, b and c (texels of three argument rows) and
// its CPU counterpart.
struct GuardCase {
    const char* expression;
    std::function<vec4(vec4, vec4, vec4)> reference;
};

struct Args {
    Args(vec4 a_, vec4 b_ = vec4(0.0f), vec4 c_ = vec4(0.0f)) : a(a_), b(b_), c(c_) {}
    vec4 a, b, c;
};

class Guards : public testsupport::GlTest {
protected:
    // Runs every case over every argument triple; one program per case.
    void Check(const std::vector<GuardCase>& cases, const std::vector<Args>& args, float tolerance)
    {
        std::vector<vec4> as, bs, cs;
        for (const Args& x : args)
            as.push_back(x.a), bs.push_back(x.b), cs.push_back(x.c);
        const ffglhost::Texture2D ta = shtest::MakeTexture(shtest::ArgumentRow(as));
        const ffglhost::Texture2D tb = shtest::MakeTexture(shtest::ArgumentRow(bs));
        const ffglhost::Texture2D tc = shtest::MakeTexture(shtest::ArgumentRow(cs));
        for (const GuardCase& gc : cases) {
            SCOPED_TRACE(gc.expression);
            const std::string code = std::string("uniform sampler2D argsA, argsB, argsC;\n"
                                                 "void main() {\n"
                                                 "    ivec2 t = ivec2( gl_FragCoord.xy );\n"
                                                 "    vec4 a = texelFetch( argsA, t, 0 );\n"
                                                 "    vec4 b = texelFetch( argsB, t, 0 );\n"
                                                 "    vec4 c = texelFetch( argsC, t, 0 );\n"
                                                 "    fragColor = ") +
                                     gc.expression + ";\n}\n";
            auto program = shtest::CompileFunctionProgram(code);
            ASSERT_TRUE(program) << program.Error();
            const Image gpu = shtest::Render(*program, int(args.size()), 1,
                                             {{"argsA", ta.Id()}, {"argsB", tb.Id()}, {"argsC", tc.Id()}});
            Image cpu(int(args.size()), 1);
            for (std::size_t i = 0; i < args.size(); ++i)
                cpu.set(int(i), 0, gc.reference(args[i].a, args[i].b, args[i].c));
            const shtest::Difference d = Compare(gpu, cpu);
            EXPECT_LE(d.worst, tolerance) << d;
        }
    }
};

TEST_F(Guards, PowSqrtLogOnEveryBase)
{
    // x, y in a.xy. Zero and negative bases are where the built-ins give NaN or -inf.
    const std::vector<Args> args = {
        {{0.0f, 2.0f, 0, 0}},   {{-2.0f, 2.0f, 0, 0}},  {{-2.0f, 0.5f, 0, 0}}, {{0.0f, -1.0f, 0, 0}},
        {{0.0f, 0.5f, 0, 0}},   {{1e-35f, 1.0f, 0, 0}}, {{0.25f, 0.5f, 0, 0}}, {{2.0f, 10.0f, 0, 0}},
        {{10.0f, -2.0f, 0, 0}}, {{0.9f, 110.0f, 0, 0}}, {{-0.0f, 1.6f, 0, 0}}, {{1e30f, 0.5f, 0, 0}},
    };
    Check({{"vec4( fxPow( a.x, a.y ), fxSqrt( a.x ), fxLog( a.x ), fxLog2( a.x ) )",
            [](vec4 a, vec4, vec4) { return vec4(fxPow(a.x, a.y), fxSqrt(a.x), fxLog(a.x), fxLog2(a.x)); }}},
          args, 2e-5f);
}

TEST_F(Guards, AtanOfTheOriginIsZero)
{
    // (y, x) in a.xy.
    const std::vector<Args> args = {
        {{0.0f, 0.0f, 0, 0}},   {{1e-21f, -1e-21f, 0, 0}}, {{0.0f, -1.0f, 0, 0}},  {{1.0f, 0.0f, 0, 0}},
        {{-1.0f, -1.0f, 0, 0}}, {{3.0f, 4.0f, 0, 0}},      {{1e-19f, 0.0f, 0, 0}}, {{-2.0f, 1e-25f, 0, 0}},
    };
    Check({{"vec4( fxAtan( a.x, a.y ), fxAtan( a.x ), fxAtan( a.y ), 0.0 )",
            [](vec4 a, vec4, vec4) { return vec4(fxAtan(a.x, a.y), fxAtan(a.x), fxAtan(a.y), 0.0f); }}},
          args, 1e-5f); // GLSL leaves atan's precision open; llvmpipe is within 4e-6 rad
}

TEST_F(Guards, SmoothstepHandlesEqualAndSwappedEdges)
{
    // (edge a, edge b, x) in a.xyz.
    const std::vector<Args> args = {
        {{0.0f, 1.0f, 0.25f, 0}},  {{0.0f, 1.0f, -5.0f, 0}},   {{0.0f, 1.0f, 7.0f, 0}},  {{0.5f, 0.47f, 0.46f, 0}},
        {{0.5f, 0.47f, 0.47f, 0}}, {{0.5f, 0.47f, 0.485f, 0}}, {{0.5f, 0.47f, 0.5f, 0}}, {{0.5f, 0.47f, 0.6f, 0}},
        {{0.3f, 0.3f, 0.29f, 0}},  {{0.3f, 0.3f, 0.3f, 0}},    {{0.3f, 0.3f, 0.9f, 0}},  {{-1.0f, -1.0f, -1.5f, 0}},
    };
    Check({{"vec4( fxSmoothstep( a.x, a.y, a.z ), 0.0, 0.0, 0.0 )",
            [](vec4 a, vec4, vec4) { return vec4(fxSmoothstep(a.x, a.y, a.z), 0, 0, 0); }}},
          args, 1e-6f);

    // The reversed ramp and the hard step, spelled out.
    EXPECT_EQ(fxSmoothstep(0.5f, 0.47f, 0.47f), 1.0f);
    EXPECT_EQ(fxSmoothstep(0.5f, 0.47f, 0.5f), 0.0f);
    EXPECT_NEAR(fxSmoothstep(0.5f, 0.47f, 0.485f), 0.5f, 1e-6f);
    EXPECT_EQ(fxSmoothstep(0.3f, 0.3f, 0.3f), 1.0f);
    EXPECT_EQ(fxSmoothstep(0.3f, 0.3f, 0.29f), 0.0f);
}

TEST_F(Guards, NormalizeFallsBackOnZeroVectors)
{
    const std::vector<Args> args = {
        {{0, 0, 0, 0}},   {{3, 4, 0, 0}}, {{1e-21f, 0, 0, 0}}, {{1e-15f, 0, 0, 0}},
        {{-1, 2, -2, 4}}, {{0, 0, 0, 5}}, {{0, 0, 1e-25f, 0}}, {{2, -2, 1, 0}},
    };
    Check(
        {
            {"vec4( fxNormalize( a.xy ), 0.0, 0.0 )",
             [](vec4 a, vec4, vec4) { return vec4(fxNormalize(vec2(a.x, a.y)), 0.0f, 0.0f); }},
            {"vec4( fxNormalize( a.xyz ), 0.0 )", [](vec4 a, vec4, vec4) { return vec4(fxNormalize(a.rgb()), 0.0f); }},
            {"fxNormalize( a )", [](vec4 a, vec4, vec4) { return fxNormalize(a); }},
        },
        args, 2e-6f);

    // The fallbacks themselves, as effects rely on them.
    EXPECT_EQ(fxNormalize(vec3(0.0f)).z, 1.0f);
    EXPECT_EQ(length(fxNormalize(vec2(0.0f))), 0.0f);
    EXPECT_EQ(length(fxNormalize(vec4(0.0f))), 0.0f);
}

TEST_F(Guards, VectorOverloadsWorkPerComponent)
{
    // Each component of a vector overload must equal the float guard on that component,
    // with scalar edges shared by all components.
    const std::vector<Args> args = {
        {{-1.0f, 0.0f, 0.5f, 4.0f}, {2.0f, -1.0f, 3.0f, 0.5f}, {0.2f, 0.2f, 0.6f, 0.1f}},
        {{0.3f, 0.31f, 0.7f, 0.9f}, {0.3f, 0.3f, 0.5f, 1.0f}, {0.3f, 0.5f, 0.6f, 0.8f}},
        {{1e-35f, 9.0f, -0.0f, 0.45f}, {0.5f, 0.5f, 0.5f, 0.45f}, {0.1f, 0.4f, 0.9f, 0.45f}},
    };
    const auto per = [](auto f) {
        return [f](vec4 a, vec4 b, vec4 c) {
            return vec4(f(a.x, b.x, c.x), f(a.y, b.y, c.y), f(a.z, b.z, c.z), f(a.w, b.w, c.w));
        };
    };
    const auto powF = per([](float a, float b, float) { return fxPow(a, b); });
    const auto sqrtF = per([](float a, float, float) { return fxSqrt(a); });
    const auto logF = per([](float a, float, float) { return fxLog(a); });
    const auto log2F = per([](float a, float, float) { return fxLog2(a); });
    const auto smoothF = per([](float a, float b, float c) { return fxSmoothstep(a, b, c); });
    const auto xyz = [](auto f) {
        return [f](vec4 a, vec4 b, vec4 c) {
            vec4 r = f(a, b, c);
            r.w = 0;
            return r;
        };
    };
    const auto xy = [](auto f) {
        return [f](vec4 a, vec4 b, vec4 c) {
            vec4 r = f(a, b, c);
            r.z = r.w = 0;
            return r;
        };
    };
    const auto sharedEdges = [](vec4 a, vec4 b, vec4 c) {
        return vec4(fxSmoothstep(a.x, b.x, c.x), fxSmoothstep(a.x, b.x, c.y), fxSmoothstep(a.x, b.x, c.z),
                    fxSmoothstep(a.x, b.x, c.w));
    };
    Check(
        {
            {"fxPow( a, b )", powF},
            {"vec4( fxPow( a.xyz, b.xyz ), 0.0 )", xyz(powF)},
            {"vec4( fxPow( a.xy, b.xy ), 0.0, 0.0 )", xy(powF)},
            {"fxSqrt( a )", sqrtF},
            {"vec4( fxSqrt( a.xyz ), 0.0 )", xyz(sqrtF)},
            {"vec4( fxSqrt( a.xy ), 0.0, 0.0 )", xy(sqrtF)},
            {"vec4( fxLog( a.xyz ), 0.0 )", xyz(logF)},
            {"vec4( fxLog2( a.xyz ), 0.0 )", xyz(log2F)},
            {"fxSmoothstep( a, b, c )", smoothF},
            {"vec4( fxSmoothstep( a.xyz, b.xyz, c.xyz ), 0.0 )", xyz(smoothF)},
            {"vec4( fxSmoothstep( a.xy, b.xy, c.xy ), 0.0, 0.0 )", xy(smoothF)},
            {"fxSmoothstep( a.x, b.x, c )", sharedEdges},
            {"vec4( fxSmoothstep( a.x, b.x, c.xyz ), 0.0 )", xyz(sharedEdges)},
            {"vec4( fxSmoothstep( a.x, b.x, c.xy ), 0.0, 0.0 )", xy(sharedEdges)},
        },
        args, 2e-5f);
}

TEST_F(Guards, EffectCodeCallsReachTheGuards)
{
    // Written with the built-in names, as effect code is: the rewrite must route them to
    // the guards, so the undefined cases come out as the guards define them. The zero comes
    // from a uniform so that the compiler cannot fold the calls.
    auto program = shtest::CompileFunctionProgram(
        "uniform float zero;\n"
        "void main() {\n"
        "    if( gl_FragCoord.x < 1.0 )\n"
        "        fragColor = vec4( sqrt( zero - 1.0 ), atan( zero, zero ),\n"
        "                          smoothstep( 0.3, 0.3, 0.3 + zero ), normalize( vec3( zero ) ).z );\n"
        "    else\n"
        "        fragColor = vec4( log( zero ), log2( zero ), pow( zero - 2.0, 2.0 ), normalize( vec2( zero ) ).x );\n"
        "}\n");
    ASSERT_TRUE(program) << program.Error();
    program->SetFloat("zero", 0.0f);
    const Image out = shtest::Render(*program, 2, 1);
    const vec4 p0 = out.fetch(0, 0), p1 = out.fetch(1, 0);
    EXPECT_EQ(p0.x, 0.0f);
    EXPECT_EQ(p0.y, 0.0f);
    EXPECT_EQ(p0.z, 1.0f);
    EXPECT_EQ(p0.w, 1.0f);
    EXPECT_NEAR(p1.x, -69.0776f, 1e-3f); // log(1e-30)
    EXPECT_NEAR(p1.y, -99.6578f, 1e-3f); // log2(1e-30)
    EXPECT_EQ(p1.z, 0.0f);               // (1e-30)^2 underflows to 0
    EXPECT_EQ(p1.w, 0.0f);
}

} // namespace
