// Every program text the framework and the kit compile, held to the GLSL 4.10 rules by
// glslangValidator: Mesa accepts code that stricter 4.1 drivers reject, so a text that
// only Mesa takes fails here first.
#include "effect/ZEMA_Glimbo.h"
#include "fxbase/pipeline/PassRegistry.h"

#include "ffgl/FFGLKitShaders.h"

#include "GlslValidator.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ProgramTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::ValidatorAvailable())
            GTEST_SKIP() << "glslangValidator is not installed (Debian: glslang-tools)";
    }
};

// Every framework program with a text of its own, as Init compiles it: the texts come from
// the registry, so a program added there is checked here without another list.
TEST_F(ProgramTexts, FrameworkPassProgramsAndVertexStages)
{
    int checked = 0;
    for (const FrameworkProgramRow& row : FrameworkProgramRows()) {
        if (!row.text.fragment)
            continue; // assembled from an effect's source: checked below
        const testsupport::Validation v = testsupport::ValidateFragment(fx::FragmentText(row.text));
        EXPECT_TRUE(v.valid) << row.text.name << ":\n" << v.log;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    for (const char* vertex : {fx::PassVertexText(), ffglkitshaders::effect_vertex}) {
        const testsupport::Validation v = testsupport::ValidateVertex(vertex);
        EXPECT_TRUE(v.valid) << vertex << "\n" << v.log;
    }
}

// The texts built from an effect's source: the plug-in's main pass, and the main, pre and
// state passes of an effect that enables all of the optional passes.
TEST_F(ProgramTexts, TextsAssembledFromAnEffectSource)
{
    ZEMA_Glimbo glimbo;
    const testsupport::Validation main = testsupport::ValidateFragment(glimbo.GetMainFragmentText());
    EXPECT_TRUE(main.valid) << main.log;

    ConfigurableEffect::Options options;
    options.pre = options.state = true;
    options.echoCount = 2;
    ConfigurableEffect memory(options, "vec4 fxPre( vec2 uv ) { return srcPM( uv ) * 2.0 - 1.0; }\n"
                                       "vec4 fxState( vec2 uv ) { return stateAt( uv ) + preAt( uv ); }\n");
    for (const std::string& text : {memory.GetMainFragmentText(), memory.BuildFragmentText(memory.GetPrePassText()),
                                    memory.BuildFragmentText(memory.GetStatePassText())}) {
        const testsupport::Validation v = testsupport::ValidateFragment(text);
        EXPECT_TRUE(v.valid) << v.log;
    }
}

} // namespace
