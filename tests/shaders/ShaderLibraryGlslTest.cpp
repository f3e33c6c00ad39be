// The library's texts, assembled as the framework assembles them, must be valid GLSL 4.10
// under glslangValidator, and effect code must not be able to call a guarded built-in with
// an argument type that has no guard.
#include "GlslValidator.h"
#include "LibraryUsage.h"
#include "ShaderTexts.h"

#include "fxbase/core/FXBase.h"
#include "shaders/FxShaders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using shtest::kPassThrough;
using shtest::kUseEverything;

class LibraryGlsl : public testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::ValidatorAvailable())
            GTEST_SKIP() << "glslangValidator is not on PATH (Debian: glslang-tools)";
    }

    static void ExpectValid(const std::string& text)
    {
        const testsupport::Validation v = testsupport::ValidateFragment(text);
        EXPECT_TRUE(v.valid) << v.log;
    }
};

// Effects read the picture through the prelude, the framework's passes through the shared
// piece: the two must place their taps by the same rule, so the prelude starts from the
// piece itself.
TEST(LibraryText, PreludeReadsThePictureByTheSharedPiece)
{
    EXPECT_NE(fx::FXBase::PreludeText().find(shaders_glsl::picture_read), std::string::npos);
}

TEST_F(LibraryGlsl, PluginMainPassCompiles)
{
    // The plug-in's own configuration: generic inertia, studio 3D and motion reveal on.
    const fx::ShaderAssemblyInputs in = shtest::RealInputs(kPassThrough);
    const std::string text = shtest::MainProgram(in);
    ASSERT_NE(text.find("#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n"
                        "#define FX_BRAND 0\n"),
              std::string::npos);
    ExpectValid(text);
}

TEST_F(LibraryGlsl, EverySwitchCombinationCompiles)
{
    // A switched-off block must not reference the uniforms that its switch implies: without
    // the studio flag there is no Studio_3D, without the motion parameters no Motion_Mode.
    for (int bits = 0; bits < 16; ++bits) {
        const bool studio = bits & 1, motion = bits & 2, brand = bits & 4, ownInertia = bits & 8;
        const std::string effect =
            ownInertia ? std::string("// moves with inertiaP itself\n") + kPassThrough : std::string(kPassThrough);
        SCOPED_TRACE("switch bits " + std::to_string(bits));
        ExpectValid(shtest::MainProgram(shtest::RealInputs(effect, studio, motion, brand)));
    }
}

TEST_F(LibraryGlsl, WholeInterfaceCompilesInEveryPass)
{
    fx::ShaderAssemblyInputs in = shtest::RealInputs(kUseEverything);
    in.prePassEnabled = true;
    in.statePassEnabled = true;
    const std::string header = shtest::KitHeaderAndParams();
    {
        SCOPED_TRACE("main");
        ExpectValid(shtest::MainProgram(in));
    }
    {
        // The side passes define no FX_ main-pass switch: the prelude must not need them.
        SCOPED_TRACE("pre");
        ExpectValid(header + fx::PrePassText(in));
    }
    {
        SCOPED_TRACE("state");
        ExpectValid(header + fx::StatePassText(in));
    }
    {
        SCOPED_TRACE("branded main");
        in.brandingEnabled = true;
        ExpectValid(shtest::MainProgram(in));
    }
}

TEST_F(LibraryGlsl, UnguardedArgumentTypesDoNotCompile)
{
    // Each call is valid for the built-in but has no guard overload. Were the library to add
    // the missing overloads, these calls would compile unguarded-by-design; they must fail.
    const char* calls[] = {
        "vec4( log( uv ), 0.0, 1.0 )",  "log2( vec4( uv, uv ) )",    "vec4( atan( uv, uv ), 0.0, 1.0 )",
        "vec4( atan( uv ), 0.0, 1.0 )", "vec4( normalize( uv.x ) )",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        const std::string effect = std::string("void main() { vec2 uv = i_uv / maxUV; fragColor = ") + call + "; }\n";
        const testsupport::Validation v =
            testsupport::ValidateFragment(shtest::MainProgram(shtest::RealInputs(effect)));
        EXPECT_FALSE(v.valid) << "accepted: " << call;
    }
}

} // namespace
