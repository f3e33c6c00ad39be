// The plug-in's main pass, built from the effect source, as GLSL 4.10 text: valid under
// glslangValidator, which holds it to the language rules more strictly than Mesa (macOS
// drivers stop at 4.10 too), and assembled with the switches the effect relies on.
#include "GlimboPrograms.h"

#include "effect/GlimboShaders.h"
#include "GlslValidator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GlimboShaderText, MainPassValidatesAsGlsl410)
{
    if (!testsupport::ValidatorAvailable())
        GTEST_SKIP() << "glslangValidator is not on PATH (Debian: glslang-tools)";
    const std::string text = glimbotest::PluginMainPass();
    ASSERT_EQ(text.rfind("#version 410 core", 0), 0u);
    const testsupport::Validation v = testsupport::ValidateFragment(text);
    EXPECT_TRUE(v.valid) << v.log;
}

TEST(GlimboShaderText, SourceKeepsTheWrappersDisplacementAndEntryPoint)
{
    // A mention of the physics functions anywhere in the source, comments included, would
    // make the framework think the effect moves with the body by itself and switch the
    // wrapper's displacement off; a second "void main()" would survive the rename.
    const std::string source = effect_glsl::glimbo;
    EXPECT_EQ(source.find("bodyVel"), std::string::npos);
    EXPECT_EQ(source.find("inertia"), std::string::npos);
    const std::size_t entry = source.find("void main()");
    ASSERT_NE(entry, std::string::npos);
    EXPECT_EQ(source.find("void main()", entry + 1), std::string::npos);

    const std::string text = glimbotest::PluginMainPass();
    EXPECT_NE(text.find("#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n"
                        "#define FX_BRAND 0\n"),
              std::string::npos);
    EXPECT_NE(text.find("void fxMainVor()"), std::string::npos);
}

} // namespace
