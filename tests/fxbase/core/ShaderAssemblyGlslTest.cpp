// Assembled texts put behind the kit's fragment header must be valid GLSL 4.10 fragment
// shaders, and the effect sources the assembly cannot handle must be rejected by the compiler
// rather than slip through. Checked with glslangValidator, which is stricter than Mesa.
#include "GlslValidator.h"
#include "fxbase/core/ShaderAssembly.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the kit puts in front of every text: its fragment header, then one uniform per
// parameter (here the few the stand-ins read).
constexpr const char* kKitHeader = "#version 410 core\n"
                                   "out vec4 fragColor;\n"
                                   "uniform vec2 resolution;\n"
                                   "uniform float time;\n"
                                   "uniform float deltaTime;\n"
                                   "uniform int frame;\n"
                                   "uniform float bpm;\n"
                                   "uniform float phase;\n"
                                   "in vec2 i_uv;\n"
                                   "in vec2 i_pictureUV;\n"
                                   "uniform sampler2D inputTexture;\n"
                                   "uniform float Size;\n"
                                   "uniform float Inertia;\n"
                                   "uniform float Studio_3D;\n";

// Guards for the overloads the stand-ins call. They call the built-ins: rewritten, they would
// call themselves, which GLSL rejects as recursion.
constexpr const char* kGuard =
    "float fxPow(float x, float y) { return pow(max(x, 1e-30), y); }\n"
    "float fxSqrt(float x) { return sqrt(max(x, 0.0)); }\n"
    "vec3 fxSqrt(vec3 x) { return sqrt(max(x, vec3(0.0))); }\n"
    "float fxLog(float x) { return log(max(x, 1e-30)); }\n"
    "float fxLog2(float x) { return log2(max(x, 1e-30)); }\n"
    "float fxAtan(float y, float x) { return (abs(x) < 1e-20 && abs(y) < 1e-20) ? 0.0 : atan(y, x); }\n"
    "vec2 fxNormalize(vec2 v) { float l = length(v); return l > 1e-20 ? v / l : vec2(0.0); }\n"
    "float fxSmoothstep(float a, float b, float x) {\n"
    "    float d = b - a;\n"
    "    float t = abs(d) < 1e-20 ? step(a, x) : clamp((x - a) / d, 0.0, 1.0);\n"
    "    return t * t * (3.0 - 2.0 * t);\n"
    "}";

// Ends in a comment without a newline: the effect's first line must not end up inside it.
constexpr const char* kPrelude = "uniform vec2 maxUV;\n"
                                 "// Effects write a plain void main() against these helpers.\n"
                                 "vec4 srcPM(vec2 p) { return texture(inputTexture, clamp(p, 0.0, 1.0) * maxUV); }\n"
                                 "vec2 fragUV() { return i_uv / maxUV; }\n"
                                 "float soft(float x) { return smoothstep(0.0, 1.0, x); }\n"
                                 "// end of prelude";

constexpr const char* kWrapper = "void main()\n"
                                 "{\n"
                                 "    fxUV = i_uv;\n"
                                 "    fxUV0 = i_uv;\n"
                                 "#if FX_GENERIC_INERTIA\n"
                                 "    fxUV -= vec2(0.001) * Inertia * maxUV;\n"
                                 "#endif\n"
                                 "    fxMainVor();\n"
                                 "#if FX_MAKE_3D\n"
                                 "    if (Studio_3D > 0.001) fragColor.rgb = sqrt(fragColor.rgb);\n"
                                 "#endif\n"
                                 "#if FX_MOTION_REVEAL\n"
                                 "    fragColor = mix(srcPM(fragUV()), fragColor, texture(revealField, i_uv).r);\n"
                                 "#endif\n"
                                 "}\n";

// Calls every guarded name, reads i_uv, and defines the pre and state entries as well.
constexpr const char* kEffect = "float ring(vec2 p) { return smoothstep(0.2, 0.25, length(p)); }\n"
                                "vec4 fxPre(vec2 uv) { return vec4(pow(uv.x, 2.0), log(uv.y), 0.0, 1.0); }\n"
                                "vec4 fxState(vec2 uv) { return vec4(sqrt(uv.x)); }\n"
                                "void main()\n"
                                "{\n"
                                "    vec2 p = i_uv / maxUV - vec2(0.5);\n"
                                "    float a = atan(p.y, p.x);\n"
                                "    float l = log2(1.0 + pow (length(p), 2.0)) + sqrt(a * a);\n"
                                "    vec2 d = normalize(p);\n"
                                "    fragColor = srcPM(p) * ring(p) * (l + d.x + soft(Size));\n"
                                "}\n";

fx::ShaderAssemblyInputs Inputs(const std::string& effect)
{
    fx::ShaderAssemblyInputs in;
    in.effectSource = effect;
    in.studio3D = true;
    in.motionParamsPresent = true;
    in.prePassEnabled = true;
    in.statePassEnabled = true;
    in.guardText = kGuard;
    in.preludeText = kPrelude;
    in.wrapperText = kWrapper;
    return in;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t pos = text.find(from);
    if (pos != std::string::npos)
        text.replace(pos, from.size(), to);
    return text;
}

// The kit's header goes in front, as when the kit compiles the text.
testsupport::Validation Validate(const std::string& text)
{
    return testsupport::ValidateFragment(kKitHeader + text);
}

class AssembledGlsl : public testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::ValidatorAvailable())
            GTEST_SKIP() << "glslangValidator is not on PATH (Debian: glslang-tools)";
    }
};

TEST_F(AssembledGlsl, EveryPassOfAWellFormedEffectCompiles)
{
    const fx::ShaderAssemblyInputs in = Inputs(kEffect);
    const struct {
        const char* pass;
        std::string text;
    } passes[] = {
        {"main", fx::MainPassText(in)},
        {"pre", fx::PrePassText(in)},
        {"state", fx::StatePassText(in)},
    };
    for (const auto& p : passes) {
        SCOPED_TRACE(p.pass);
        const testsupport::Validation v = Validate(p.text);
        EXPECT_TRUE(v.valid) << v.log << "\n--- text ---\n" << p.text;
    }

    // Every main-pass switch combination compiles, including the blocks switched off.
    for (int bits = 0; bits < 8; ++bits) {
        fx::ShaderAssemblyInputs variant = in;
        variant.studio3D = (bits & 1) != 0;
        variant.motionParamsPresent = (bits & 2) != 0;
        if (bits & 4)
            variant.effectSource = "// inertia handled here\n" + variant.effectSource;
        SCOPED_TRACE(bits);
        const testsupport::Validation v = Validate(fx::MainPassText(variant));
        EXPECT_TRUE(v.valid) << v.log;
    }
}

TEST_F(AssembledGlsl, MainPassRejectsEntryPointsTheRenameMisses)
{
    const std::string effect = kEffect;
    const struct {
        const char* name;
        std::string effect;
    } cases[] = {
        {"void main() in a comment above the entry point", "// void main() is the entry point\n" + effect},
        {"blank before the parentheses", Replaced(effect, "void main()", "void main ()")},
        {"void parameter list", Replaced(effect, "void main()", "void main(void)")},
        {"no entry point", Replaced(effect, "void main()", "void shade()")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.effect, effect);
        const testsupport::Validation v = Validate(fx::MainPassText(Inputs(c.effect)));
        EXPECT_FALSE(v.valid) << "accepted:\n" << fx::MainPassText(Inputs(c.effect));
    }
}

} // namespace
