// Every uniform name a pass lists belongs to its program: the passes set uniforms only
// through their lists, so a name spelled wrong would be set nowhere, silently. Each
// registry program is compiled as Init compiles it, and so is the main program, from an
// effect that reads every input the library offers.
#include "fxbase/core/FXBase.h"
#include "fxbase/passes/EffectProgramUniforms.h"
#include "fxbase/pipeline/PassRegistry.h"

#include "GlTest.h"
#include "LibraryUsage.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

using namespace fx;

namespace {

// Main, pre and state programs of an effect that uses every framework input, with every
// optional pass switched on.
class EverythingEffect : public FXBase {
public:
    EverythingEffect()
    {
        EnableHistory(FXConfig::kMaxEchoCount);
        EnablePre();
        EnableState();
        Setup(shtest::kUseEverything, true, 2, 0);
    }
};

// The text declares `name` as a uniform (also in a list such as "uniform sampler2D a, b;").
bool DeclaresUniform(const std::string& text, const std::string& name)
{
    return std::regex_search(text, std::regex("uniform\\s+\\w+\\s+[^;]*\\b" + name + "\\b[^;]*;"));
}

void ExpectListedNamesActive(const fx::PassProgram& program, fx::UniformList list, const std::string& fragmentText,
                             const std::set<std::string>& unusedHere)
{
    for (size_t i = 0; i < list.count; ++i) {
        const std::string name = list.names[i];
        SCOPED_TRACE(name);
        if (unusedHere.count(name)) {
            // Optimised away in this program; it must still be the program's own uniform.
            EXPECT_TRUE(DeclaresUniform(fragmentText, name));
            continue;
        }
        EXPECT_GE(program.Shader().FindUniform(name.c_str()), 0) << "not an active uniform of the program";
    }
}

class PassUniforms : public testsupport::GlTest {};

bool IsDebrisRenderVariant(FrameworkProgram id)
{
    return int(id) >= int(FrameworkProgram::DebrisRenderFragment) &&
           int(id) <= int(FrameworkProgram::DebrisRenderBlock);
}

TEST_F(PassUniforms, EveryListedNameIsAUniformOfItsProgram)
{
    EverythingEffect effect;
    // A debris render variant reads only its own shape's uniforms; each listed name must be
    // read by one of them at least.
    std::set<std::string> readByARenderVariant;
    for (const FrameworkProgramRow& row : FrameworkProgramRows()) {
        SCOPED_TRACE(row.text.name);
        fx::PassProgram program;
        std::string fragment;
        // The pre and state programs never run the main pass's wrapper, the only reader of
        // the reveal field; they point its sampler at a unit of its own all the same.
        std::set<std::string> unusedHere;
        if (row.text.vertex == fx::VertexStage::Pass) {
            fragment = fx::FragmentText(row.text);
            ASSERT_TRUE(program.Compile(row.text));
            if (IsDebrisRenderVariant(row.id)) {
                for (size_t i = 0; i < row.text.uniforms.count; ++i) {
                    const std::string name = row.text.uniforms.names[i];
                    if (program.Shader().FindUniform(name.c_str()) >= 0)
                        readByARenderVariant.insert(name);
                    else
                        unusedHere.insert(name);
                }
            }
        } else {
            const std::string& assembled =
                row.id == FrameworkProgram::State ? effect.GetStatePassText() : effect.GetPrePassText();
            fragment = effect.BuildFragmentText(assembled);
            ASSERT_TRUE(program.Compile(effect.GetVertexText(), fragment, row.text.uniforms, row.text.name));
            unusedHere = {"revealField"};
        }
        ExpectListedNamesActive(program, row.text.uniforms, fragment, unusedHere);
        program.Release();
    }
    for (const char* name : kDebrisRenderUniforms)
        EXPECT_EQ(readByARenderVariant.count(name), 1u) << name << " is read by no debris render variant";

    SCOPED_TRACE("main");
    fx::PassProgram main;
    ASSERT_TRUE(main.Compile(effect.GetVertexText(), effect.GetMainFragmentText(), kEffectUniforms, "main"));
    ExpectListedNamesActive(main, kEffectUniforms, effect.GetMainFragmentText(), {});
    main.Release();
}

// Every active sampler of a program has a unit in its pass's list, no two samplers share
// one, and after linking each points at its unit: a sampler left out would read unit 0
// (the input) whatever the pass binds.
void ExpectSamplersOnTheirUnits(const fx::PassProgram& program, fx::UniformList uniforms, fx::SamplerList samplers)
{
    std::set<GLuint> units;
    std::set<std::string> listed;
    for (size_t i = 0; i < samplers.count; ++i) {
        const fx::SamplerUnit& sampler = samplers.items[i];
        ASSERT_LT(sampler.uniform, uniforms.count);
        const std::string name = uniforms.names[sampler.uniform];
        EXPECT_TRUE(units.insert(sampler.unit).second) << name << " shares unit " << sampler.unit;
        listed.insert(name);
        const GLint location = program.Shader().FindUniform(name.c_str());
        if (location < 0)
            continue;
        GLint unit = -1;
        glGetUniformiv(program.GetGLID(), location, &unit);
        EXPECT_EQ(unit, GLint(sampler.unit)) << name;
    }
    GLint count = 0;
    glGetProgramiv(program.GetGLID(), GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program.GetGLID(), GLuint(i), sizeof name, nullptr, &size, &type, name);
        // The brand kit's samplers belong to an effect that enables branding: it binds
        // them in OnBindMain.
        if (type == GL_SAMPLER_2D && std::string(name).rfind("brand", 0) != 0) {
            EXPECT_EQ(listed.count(name), 1u) << name << " has no unit of its own";
        }
    }
}

TEST_F(PassUniforms, EverySamplerHasAUnitOfItsOwnFromLinkingOn)
{
    EverythingEffect effect;
    for (const FrameworkProgramRow& row : FrameworkProgramRows()) {
        SCOPED_TRACE(row.text.name);
        fx::PassProgram program;
        if (row.text.vertex == fx::VertexStage::Pass) {
            ASSERT_TRUE(program.Compile(row.text));
        } else {
            const std::string& assembled =
                row.id == FrameworkProgram::State ? effect.GetStatePassText() : effect.GetPrePassText();
            ASSERT_TRUE(program.Compile(effect.GetVertexText(), effect.BuildFragmentText(assembled), row.text.uniforms,
                                        row.text.name, row.text.samplers));
        }
        ExpectSamplersOnTheirUnits(program, row.text.uniforms, row.text.samplers);
        program.Release();
    }
    SCOPED_TRACE("main");
    fx::PassProgram main;
    ASSERT_TRUE(
        main.Compile(effect.GetVertexText(), effect.GetMainFragmentText(), kEffectUniforms, "main", kEffectSamplers));
    ExpectSamplersOnTheirUnits(main, kEffectUniforms, kEffectSamplers);
    main.Release();
}

} // namespace
