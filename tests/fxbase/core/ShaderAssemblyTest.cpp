// Text rules of the shader assembly, without GL.
#include "fxbase/core/ShaderAssembly.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(RewriteGuardedCalls, RoutesOnlyCallsOfTheSevenNames)
{
    const TextCase cases[] = {
        // Each name, at the start of the text and after typical separators.
        {"pow(a, b)", "fxPow(a, b)"},
        {"x = smoothstep(0.0, 1.0, t);", "x = fxSmoothstep(0.0, 1.0, t);"},
        {"v=normalize(d)", "v=fxNormalize(d)"},
        {"-sqrt(x)", "-fxSqrt(x)"},
        {"(atan(y, x))", "(fxAtan(y, x))"},
        {"a*log2(x)", "a*fxLog2(x)"},
        {"a+log(x)", "a+fxLog(x)"},
        {"{\n\tpow(a, b);", "{\n\tfxPow(a, b);"},
        // A letter, digit, dot or underscore before the name: not a call of the built-in.
        {"inversesqrt(x)", "inversesqrt(x)"},
        {"my_pow(x)", "my_pow(x)"},
        {"v.pow(x)", "v.pow(x)"},
        {"mypow(x)", "mypow(x)"},
        {"v2log(x)", "v2log(x)"},
        // Something other than blanks and '(' after the name: a longer name or no call.
        {"pow2(x)", "pow2(x)"},
        {"float pow_ = 1.0;", "float pow_ = 1.0;"},
        {"powpow(x)", "powpow(x)"},
        // Blanks and tabs before the parenthesis are skipped, line breaks are not.
        {"pow (a, b)", "fxPow (a, b)"},
        {"pow \t \t(a, b)", "fxPow \t \t(a, b)"},
        {"pow\n(a, b)", "pow\n(a, b)"},
        {"pow \r\n(a, b)", "pow \r\n(a, b)"},
        // log2 is taken by its own rule; the log rule does not see "log2(".
        {"log2(x) + log(x)", "fxLog2(x) + fxLog(x)"},
        {"log2 (x)", "fxLog2 (x)"},
        // Repeated, nested and adjacent occurrences.
        {"sqrt(a) * sqrt(b)", "fxSqrt(a) * fxSqrt(b)"},
        {"pow(pow(a, b), c)", "fxPow(fxPow(a, b), c)"},
        {"smoothstep(0.0, 1.0, normalize(v).x)", "fxSmoothstep(0.0, 1.0, fxNormalize(v).x)"},
        {"pow = pow(a, b)", "pow = fxPow(a, b)"},
        {"my_pow(pow(a, b))", "my_pow(fxPow(a, b))"},
        // Comments are not recognised.
        {"// pow(a, b)", "// fxPow(a, b)"},
        // The name at the very end of the text.
        {"x = pow", "x = pow"},
        {"x = pow  ", "x = pow  "},
        {"x = pow(", "x = fxPow("},
        {"pow", "pow"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(fx::RewriteGuardedCalls(c.input), c.expected);
    }
}

TEST(RewriteGuardedCalls, LeavesAlreadyGuardedCallsAlone)
{
    // No rule may find its name inside an earlier rule's replacement, so a second pass over
    // rewritten text changes nothing.
    const std::string once =
        fx::RewriteGuardedCalls("smoothstep(a, b, x) normalize(v) sqrt(x) pow(a, b) atan(y, x) log2(x) log(x)");
    EXPECT_EQ(once, "fxSmoothstep(a, b, x) fxNormalize(v) fxSqrt(x) fxPow(a, b) fxAtan(y, x) "
                    "fxLog2(x) fxLog(x)");
    EXPECT_EQ(fx::RewriteGuardedCalls(once), once);
}

TEST(RenameEntryPoint, RenamesOnlyTheFirstExactMain)
{
    const TextCase cases[] = {
        {"void main()\n{\n}\n", "void fxMainVor()\n{\n}\n"},
        {"float f() { return 1.0; }\nvoid main() { fragColor = vec4(f()); }",
         "float f() { return 1.0; }\nvoid fxMainVor() { fragColor = vec4(f()); }"},
        // Other spellings of the entry point are not found.
        {"void main ()\n{\n}\n", "void main ()\n{\n}\n"},
        {"void main(void)\n{\n}\n", "void main(void)\n{\n}\n"},
        {"vec4 fxPre(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n",
         "vec4 fxPre(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n"},
        // A mention in a comment above the entry point is taken and the real main() stays.
        {"// void main() runs once per pixel\nvoid main() {}\n",
         "// void fxMainVor() runs once per pixel\nvoid main() {}\n"},
        {"void main() {}\nvoid main() {}\n", "void fxMainVor() {}\nvoid main() {}\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(fx::RenameEntryPoint(c.input, fx::kEffectEntryName), c.expected);
    }
    EXPECT_EQ(fx::RenameEntryPoint("void main() {}", fx::kUnusedEntryName), "void fxUnusedMainVor() {}");
}

TEST(ReplaceInputUV, ReplacesEverySubstring)
{
    const TextCase cases[] = {
        {"vec2 p = i_uv / maxUV;", "vec2 p = fxUV / maxUV;"},
        {"texture(t, i_uv) + texture(t, i_uv * 0.5)", "texture(t, fxUV) + texture(t, fxUV * 0.5)"},
        // No word boundary test: longer identifiers are changed as well.
        {"vec2 vi_uv = i_uv;", "vec2 vfxUV = fxUV;"},
        {"i_uvi_uv", "fxUVfxUV"},
        {"i_i_uv", "i_fxUV"},
        {"i_u v", "i_u v"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(fx::ReplaceInputUV(c.input), c.expected);
    }
}

TEST(WantsGenericInertia, OffWhenTheSourceMentionsBodyVelOrInertia)
{
    const struct {
        const char* source;
        bool expected;
    } cases[] = {
        {"void main() { fragColor = srcPM(i_uv); }", true},
        {"", true},
        {"vec2 v = bodyVelP(uv);", false},
        {"vec2 d = inertiaP(uv);", false},
        {"// no inertia here, the wrapper may shift me\nvoid main() {}", false},
        // Case-sensitive: the Inertia parameter uniform alone does not count.
        {"float k = Inertia;", true},
        {"float bodyvel;", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(fx::WantsGenericInertia(c.source), c.expected);
    }
}

TEST(MainSwitchLines, OneDefinePerSwitchInFixedOrder)
{
    const struct {
        const char* name;
        const char* source;
        bool studio3D;
        bool motionParams;
        bool branding;
        const char* expected;
    } cases[] = {
        {"the glimbo configuration", "void main() {}", true, true, false,
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"},
        {"all off, inertia in a comment", "// inertia handled below\nvoid main() {}", false, false, false,
         "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 0\n"},
        {"only branding", "bodyVel(uv);", false, false, true,
         "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 1\n"},
        {"only motion", "", false, true, false,
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx::ShaderAssemblyInputs in;
        in.effectSource = c.source;
        // The framework's own texts use the physics accessors; only the effect decides.
        in.preludeText = "vec2 bodyVel(vec2 p) { return vec2(0.0); }\nvec2 inertiaD(vec2 p) { return vec2(0.0); }\n";
        in.wrapperText = "void main() { fxUV = i_uv - inertiaD(i_uv); fxMainVor(); }\n";
        in.studio3D = c.studio3D;
        in.motionParamsPresent = c.motionParams;
        in.brandingEnabled = c.branding;
        EXPECT_EQ(fx::MainSwitchLines(in), c.expected);
        // The main pass starts with exactly these lines, then the declarations.
        EXPECT_EQ(fx::MainPassText(in).rfind(std::string(c.expected) + fx::DeclarationLines(), 0), 0u);
    }
}

// Small stand-ins that make every rule visible in the exact output:
// - the guard calls the built-in pow and must keep doing so;
// - the prelude reads the kit's i_uv and mentions void main() in a comment;
// - the effect has a guarded call, i_uv and the entry point;
// - the wrapper has its own main(), reads i_uv, calls the renamed effect and a built-in.
// None ends in a newline, so every join is visible too.
fx::ShaderAssemblyInputs StandIns()
{
    fx::ShaderAssemblyInputs in;
    in.guardText = "float fxPow(float x, float y) { return pow(max(x, 1e-30), y); }";
    in.preludeText = "vec2 uv0() { return i_uv / maxUV; }\n// effects define void main()";
    in.effectSource = "void main() { fragColor = vec4(sqrt(i_uv.x)); }";
    in.wrapperText = "void main() { fxUV = i_uv; fxMainVor(); fragColor = pow(fragColor, vec4(2.0)); }";
    return in;
}

// The same texts, each already ending in a newline.
fx::ShaderAssemblyInputs StandInsWithNewlines()
{
    fx::ShaderAssemblyInputs in = StandIns();
    in.guardText += '\n';
    in.preludeText += '\n';
    in.effectSource += '\n';
    in.wrapperText += '\n';
    return in;
}

TEST(MainPassText, OrdersThePiecesAndRewritesAllButTheGuard)
{
    const std::string head = "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1\n"
                             "#define FX_BRAND 0\n"
                             "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n"
                             "float fxPow(float x, float y) { return pow(max(x, 1e-30), y); }\n"
                             "vec2 uv0() { return i_uv / maxUV; }\n// effects define void main()\n"
                             "void fxMainVor() { fragColor = vec4(fxSqrt(fxUV.x)); }\n"
                             "void main() { fxUV = i_uv; fxMainVor(); fragColor = fxPow(fragColor, vec4(2.0)); }";

    fx::ShaderAssemblyInputs bare = StandIns();
    bare.motionParamsPresent = true;
    EXPECT_EQ(fx::MainPassText(bare), head);

    // Pieces that end in a newline are joined without blank lines.
    fx::ShaderAssemblyInputs terminated = StandInsWithNewlines();
    terminated.motionParamsPresent = true;
    EXPECT_EQ(fx::MainPassText(terminated), head + "\n");
}

TEST(MainPassText, EmptyPiecesAddNoLines)
{
    fx::ShaderAssemblyInputs in;
    in.effectSource = "void main() {}";
    EXPECT_EQ(fx::MainPassText(in),
              "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 0\n"
              "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n"
              "void fxMainVor() {}");
}

TEST(MainPassText, EntryPointVariants)
{
    // Only the exact text "void main()" is renamed, and only its first occurrence. Whatever is
    // not renamed stays a second main() beside the wrapper's, and the wrapper's call of
    // fxMainVor() then has nothing to call.
    const struct {
        const char* name;
        const char* effect;
        const char* effectInText;
    } cases[] = {
        {"exact entry point", "void main() { fragColor = vec4(1.0); }\n",
         "void fxMainVor() { fragColor = vec4(1.0); }\n"},
        {"blank before the parentheses", "void main () { fragColor = vec4(1.0); }\n",
         "void main () { fragColor = vec4(1.0); }\n"},
        {"void parameter list", "void main(void) { fragColor = vec4(1.0); }\n",
         "void main(void) { fragColor = vec4(1.0); }\n"},
        {"no entry point", "vec4 shade() { return vec4(1.0); }\n", "vec4 shade() { return vec4(1.0); }\n"},
        {"void main() in a comment above the entry point",
         "// void main() must be spelt exactly\nvoid main() { fragColor = vec4(1.0); }\n",
         "// void fxMainVor() must be spelt exactly\nvoid main() { fragColor = vec4(1.0); }\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx::ShaderAssemblyInputs in = StandInsWithNewlines();
        in.effectSource = c.effect;
        const std::string text = fx::MainPassText(in);
        const std::string expectedTail =
            std::string("// effects define void main()\n") + c.effectInText +
            "void main() { fxUV = i_uv; fxMainVor(); fragColor = fxPow(fragColor, vec4(2.0)); }\n";
        ASSERT_GE(text.size(), expectedTail.size());
        EXPECT_EQ(text.substr(text.size() - expectedTail.size()), expectedTail);
    }
}

TEST(SidePassTexts, EffectKeepsItsInputAndGetsTheirOwnEntryLine)
{
    const std::string body = "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n"
                             "float fxPow(float x, float y) { return pow(max(x, 1e-30), y); }\n"
                             "vec2 uv0() { return i_uv / maxUV; }\n// effects define void main()\n"
                             "void fxUnusedMainVor() { fragColor = vec4(fxSqrt(i_uv.x)); }\n";
    const std::string preLine =
        "void main() { fragColor = clamp(fxPre(i_pictureUV), vec4(-65000.0), vec4(65000.0)); }\n";
    const std::string stateLine =
        "void main() { fragColor = clamp(fxState(i_pictureUV), vec4(0.0), vec4(65000.0)); }\n";

    for (const fx::ShaderAssemblyInputs& base : {StandIns(), StandInsWithNewlines()}) {
        fx::ShaderAssemblyInputs in = base;
        in.prePassEnabled = true;
        in.statePassEnabled = true;
        // The main-pass switches do not matter here and must not appear.
        in.studio3D = true;
        in.motionParamsPresent = true;
        EXPECT_EQ(fx::PrePassText(in), "#define FX_PRE 1\n" + body + preLine);
        EXPECT_EQ(fx::StatePassText(in), "#define FX_STATE 1\n" + body + stateLine);
    }
}

TEST(SidePassTexts, DisabledPassesAreEmpty)
{
    fx::ShaderAssemblyInputs in = StandIns();
    EXPECT_EQ(fx::PrePassText(in), "");
    EXPECT_EQ(fx::StatePassText(in), "");

    in.prePassEnabled = true;
    EXPECT_NE(fx::PrePassText(in), "");
    EXPECT_EQ(fx::StatePassText(in), "");

    in.prePassEnabled = false;
    in.statePassEnabled = true;
    EXPECT_EQ(fx::PrePassText(in), "");
    EXPECT_NE(fx::StatePassText(in), "");
}

} // namespace
