// Every program text the framework and the kit compile, held to the GLSL 4.10 rules by
// glslangValidator: Mesa accepts code that stricter 4.1 drivers reject, so a text that
// only Mesa takes fails here first.
#include "ffgl/FFGLKitShaders.h"
#include "debris/DebrisShaders.h"
#include "shaders/FxShaders.h"
#include "GlslValidator.h"
#include "TestEffects.h"
#include "effect/ZEMA_Glimbo.h"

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

TEST_F(ProgramTexts, FrameworkPassProgramsAndVertexStages)
{
    const struct {
        const char* name;
        const char* text;
    } fragments[] = {
        {"mask", fxshaders::mask},
        {"blur", fxshaders::blur},
        {"motion", fxshaders::motion},
        {"echo_copy", fxshaders::echo_copy},
        {"physics", fxshaders::physics},
        {"debris_simulation", debrisshaders::DebrisSimulationPass},
        {"debris_render", debrisshaders::DebrisRenderPass},
        {"atlas_capture", debrisshaders::AtlasCapturePass},
        {"input_stabiliser", fxshaders::input_stabiliser},
        {"smoothing", fxshaders::smoothing},
        {"reveal", fxshaders::reveal},
        {"copy", fxshaders::copy},
    };
    for (const auto& f : fragments) {
        const testsupport::Validation v = testsupport::ValidateFragment(f.text);
        EXPECT_TRUE(v.valid) << f.name << ":\n" << v.log;
    }
    for (const char* vertex : {fxshaders::pass_vertex, ffglkitshaders::effect_vertex}) {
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
