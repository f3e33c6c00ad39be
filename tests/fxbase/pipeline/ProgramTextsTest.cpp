// Every program text the framework and the kit compile, held to the GLSL 4.10 rules by
// glslangValidator: Mesa accepts code that stricter 4.1 drivers reject, so a text that
// only Mesa takes fails here first.
#include "effect/ZEMA_Glimbo.h"
#include "fxbase/pipeline/PassRegistry.h"

#include "ffgl/FFGLKitShaders.h"
#include "ffgl/ffglqs/Effect.h"

#include "GlslValidator.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace fx;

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
    for (const char* vertex : {fx::PassVertexText(), ffgl_glsl::effect_vertex}) {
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

    // The variant the main pass runs while the looks are off: the plug-in's switches are
    // constants there and every other parameter stays a uniform.
    const std::vector<std::string>& switches = glimbo.GetConfig().lookSwitches;
    EXPECT_EQ(switches, (std::vector<std::string>{"Volume_3D", "Studio_3D", "Motion_Mode"}));
    const std::string resting = glimbo.GetMainFragmentText(switches);
    const testsupport::Validation restingCheck = testsupport::ValidateFragment(resting);
    EXPECT_TRUE(restingCheck.valid) << restingCheck.log;
    for (const std::string& name : switches) {
        EXPECT_NE(resting.find("const float " + name + " = 0.0;\n"), std::string::npos) << name;
        EXPECT_EQ(resting.find("uniform float " + name + ";"), std::string::npos) << name;
    }
    for (const char* name : {"Mix", "Inertia", "Motion", "Hue"})
        EXPECT_NE(resting.find(std::string("uniform float ") + name + ";\n"), std::string::npos) << name;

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

// A kit effect with a float and a boolean parameter, both read by its code.
class Toggle : public ffglqs::Param {
public:
    Toggle() : Param("Freeze", FF_TYPE_BOOLEAN, 0.0f) {}
    float GetMin() const override { return 0.0f; }
    float GetMax() const override { return 1.0f; }
};

class KitEffect : public ffglqs::Effect {
public:
    KitEffect()
    {
        AddParam(ffglqs::ParamRange::Create("Gain", 1.0f, {0.0f, 2.0f}));
        AddParam(std::make_shared<Toggle>());
        SetFragmentShader("void main()\n{\n    fragColor = Freeze ? vec4( 0.0 ) : texture( inputTexture, i_uv ) * "
                          "Gain;\n}\n");
    }
};

// Zeroed parameters are constants of their own type, so code that reads them compiles
// unchanged; the others stay uniforms.
TEST_F(ProgramTexts, ZeroedParametersBecomeConstantsOfTheirType)
{
    KitEffect effect;
    const std::string plain = effect.GetMainFragmentText();
    EXPECT_NE(plain.find("uniform float Gain;\nuniform bool Freeze;\n"), std::string::npos);
    const struct {
        std::vector<std::string> zeroed;
        const char* declarations;
    } cases[] = {
        {{"Gain", "Freeze"}, "const float Gain = 0.0;\nconst bool Freeze = false;\n"},
        {{"Freeze"}, "uniform float Gain;\nconst bool Freeze = false;\n"},
        {{"Gain", "NoSuchParameter"}, "const float Gain = 0.0;\nuniform bool Freeze;\n"},
    };
    for (const auto& c : cases) {
        const std::string text = effect.GetMainFragmentText(c.zeroed);
        EXPECT_NE(text.find(c.declarations), std::string::npos) << text;
        const testsupport::Validation v = testsupport::ValidateFragment(text);
        EXPECT_TRUE(v.valid) << c.declarations << v.log;
    }
}

} // namespace
