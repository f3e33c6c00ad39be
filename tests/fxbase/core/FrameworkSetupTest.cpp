// FXBase before any GL: the parameter block Setup appends, the configuration the derived
// effect chooses, and which framework programs Init will compile.
#include "GlCallCount.h"
#include "TestEffects.h"

#include "fxbase/pipeline/PassRegistry.h"
#include "effect/ZEMA_Glimbo.h"
#include "fxbase/core/FrameworkParams.h"
#include "fxbase/frame/BackgroundRules.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace fx;

namespace {

// Names are gathered in index order through GetParamInfo, so comparing against an expected vector
// checks the order of the parameters as well as which ones exist.
std::vector<std::string> Names(const FXBase& effect)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < effect.GetNumParams(); ++i)
        names.push_back(effect.GetParamInfo(i)->GetName());
    return names;
}

float DefaultOf(const FXBase& effect, const char* name)
{
    const ffglqs::Param* param = effect.FindParam(name);
    EXPECT_NE(param, nullptr) << name;
    return param ? param->GetDefault() : -1.0f;
}

// With default options the effect declares one parameter of its own, Amount, and Setup appends
// eighteen framework parameters after it, nineteen in all.
TEST(FrameworkSetup, EffectParametersComeFirstThenTheFrameworkBlock)
{
    ConfigurableEffect effect({});
    const std::vector<std::string> expected = {
        "Amount",   "Motion_Mode",  "Motion",       "Motion_Sens",   "Motion_Decay", "Studio_3D", "Debris",
        "Collide",  "Ground",       "Material",     "Edge_Smooth",   "Inertia",      "Scope",     "Mask_Source",
        "Luma_Key", "Render_Scale", "Plate_Memory", "Capture_Plate", "Show_Mask"};
    EXPECT_EQ(Names(effect), expected);
    EXPECT_TRUE(effect.GetConfig().motionParamsPresent);
    EXPECT_TRUE(effect.GetConfig().motionFieldEnabled);
    // Display names replace underscores; the effect's own parameters get theirs too.
    EXPECT_EQ(effect.FindParam("Motion_Decay")->GetDisplayName(), "Motion Decay");
    EXPECT_EQ(effect.FindParam("Amount")->GetDisplayName(), "Amount");
}

TEST(FrameworkSetup, TheBackgroundSourceAddsALabelAndThreeParametersAtTheEnd)
{
    ConfigurableEffect effect({});
    // dynamic_cast yields null if Mask_Source is not an option parameter, and ASSERT_NE stops the
    // test before that pointer is used.
    const auto* source = dynamic_cast<const ffglqs::ParamOption*>(effect.FindParam("Mask_Source"));
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->GetLabelCount(), 3u);
    EXPECT_EQ(source->GetLabel(2), "Background");
    // The label's value is the MaskSource enumerator cast to float, so the host's option value and
    // the framework's enum agree.
    EXPECT_EQ(source->GetLabelValue(2), float(MaskSource::Background));
    EXPECT_EQ(source->GetDefault(), float(MaskSource::Alpha));

    const struct {
        const char* name;
        const char* shown;
        FFGLParamType type;
        float min, max, defaultValue;
    } appended[] = {
        {"Plate_Memory", "Plate Memory", FF_TYPE_STANDARD, kPlateMemoryMinSeconds, kPlateMemoryMaxSeconds,
         kPlateMemoryDefaultSeconds},
        {"Capture_Plate", "Capture Plate", FF_TYPE_EVENT, 0.0f, 1.0f, 0.0f},
        {"Show_Mask", "Show Mask", FF_TYPE_BOOLEAN, 0.0f, 1.0f, 0.0f},
    };
    // With nineteen parameters, first is 19 - 3 = 16, so indices 16, 17 and 18 are the appended
    // three and index 15 must be Render_Scale.
    const unsigned first = effect.GetNumParams() - unsigned(std::size(appended));
    EXPECT_EQ(effect.GetParam(first - 1)->GetName(), "Render_Scale");
    for (unsigned i = 0; i < std::size(appended); ++i) {
        const auto& a = appended[i];
        const auto param = effect.GetParam(first + i);
        ASSERT_NE(param, nullptr);
        // Failures inside the loop are labelled with the row's parameter name.
        SCOPED_TRACE(a.name);
        EXPECT_EQ(param->GetName(), a.name);
        EXPECT_EQ(param->GetDisplayName(), a.shown);
        EXPECT_EQ(param->GetType(), a.type);
        EXPECT_EQ(param->GetMin(), a.min);
        EXPECT_EQ(param->GetMax(), a.max);
        EXPECT_EQ(param->GetDefault(), a.defaultValue);
    }
}

// An effect that declares Motion_Sens itself loses the whole motion block: Motion_Mode, Motion and
// Motion_Decay are dropped along with the framework's Motion_Sens, leaving sixteen names, and its
// own default of 0.3 stands.
TEST(FrameworkSetup, AnEffectWithItsOwnMotionSensGetsNoMotionBlock)
{
    ConfigurableEffect::Options options;
    options.ownMotionSens = true;
    ConfigurableEffect effect(options);
    const std::vector<std::string> expected = {"Amount",       "Motion_Sens",  "Studio_3D",     "Debris",
                                               "Collide",      "Ground",       "Material",      "Edge_Smooth",
                                               "Inertia",      "Scope",        "Mask_Source",   "Luma_Key",
                                               "Render_Scale", "Plate_Memory", "Capture_Plate", "Show_Mask"};
    EXPECT_EQ(Names(effect), expected);
    EXPECT_FALSE(effect.GetConfig().motionParamsPresent);
    EXPECT_FALSE(effect.GetConfig().motionFieldEnabled);
    EXPECT_EQ(effect.FindParam("Motion_Sens")->GetDefault(), 0.3f);
}

// Nineteen parameters minus Studio_3D leaves Amount plus seventeen framework parameters.
TEST(FrameworkSetup, WithoutStudio3DSeventeenFrameworkParameters)
{
    ConfigurableEffect::Options options;
    options.studio3D = false;
    ConfigurableEffect effect(options);
    EXPECT_EQ(effect.GetNumParams(), 1u + 17u);
    EXPECT_EQ(effect.FindParam("Studio_3D"), nullptr);
    EXPECT_FALSE(effect.GetConfig().studio3D);
}

// Each row gives a defaultScope and the Scope and Mask_Source defaults it must produce; only 1
// selects luma keying and only 2 selects the whole frame.
TEST(FrameworkSetup, DefaultScopeChoosesScopeAndMaskSourceDefaults)
{
    const struct {
        int scope;
        float scopeDefault, maskSourceDefault;
    } cases[] = {
        {0, 1.0f, 0.0f}, // person keyed by alpha
        {1, 1.0f, 1.0f}, // person keyed by luma
        {2, 0.0f, 0.0f}, // whole frame
        {7, 1.0f, 0.0f}, // anything else acts as 0
        {-1, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        ConfigurableEffect::Options options;
        options.defaultScope = c.scope;
        ConfigurableEffect effect(options);
        EXPECT_EQ(DefaultOf(effect, "Scope"), c.scopeDefault) << c.scope;
        EXPECT_EQ(DefaultOf(effect, "Mask_Source"), c.maskSourceDefault) << c.scope;
    }
}

// Material rows are clamped into 0 to 9, so 12 is stored as 9 and -3 as 0.
TEST(FrameworkSetup, ConfigurationIsClampedToWhatThePipelineCanHold)
{
    const struct {
        int materialRow, storedRow;
    } rows[] = {{2, 2}, {12, 9}, {-3, 0}, {9, 9}, {0, 0}};
    for (const auto& r : rows) {
        ConfigurableEffect::Options options;
        options.autoMaterialRow = r.materialRow;
        EXPECT_EQ(ConfigurableEffect(options).GetConfig().autoMaterialRow, r.storedRow) << r.materialRow;
    }
    // The echo ring has four slots.
    const struct {
        int asked, stored;
    } echoes[] = {{1, 1}, {4, 4}, {9, 4}, {-2, 1}};
    for (const auto& e : echoes) {
        ConfigurableEffect::Options options;
        options.echoCount = e.asked;
        EXPECT_EQ(ConfigurableEffect(options).GetConfig().echoCount, e.stored) << e.asked;
    }
}

// A fixed pre size is kept only when both sides are positive; otherwise both are stored as zero,
// as in 640 x 0 becoming 0 x 0.
TEST(FrameworkSetup, AFixedPreSizeNeedsBothSides)
{
    const struct {
        int width, height, storedWidth, storedHeight;
    } cases[] = {{640, 360, 640, 360}, {640, 0, 0, 0}, {0, 360, 0, 0}, {-5, 360, 0, 0}};
    for (const auto& c : cases) {
        ConfigurableEffect::Options options;
        options.pre = true;
        options.preFixedWidth = c.width;
        options.preFixedHeight = c.height;
        const FXConfig config = ConfigurableEffect(options).GetConfig();
        EXPECT_EQ(config.preFixedWidth, c.storedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(config.preFixedHeight, c.storedHeight) << c.width << " x " << c.height;
    }
}

TEST(FrameworkSetup, GlimboIsConfiguredAsItsConstructorSays)
{
    ZEMA_Glimbo glimbo;
    const FXConfig& config = glimbo.GetConfig();
    // The expected count is the effect's own parameters together with the framework block Setup
    // appends.
    EXPECT_EQ(glimbo.GetNumParams(), 26u);
    EXPECT_EQ(config.autoMaterialRow, 2);
    EXPECT_TRUE(config.studio3D);
    EXPECT_TRUE(config.motionParamsPresent);
    EXPECT_FALSE(config.preEnabled || config.stateEnabled || config.brandingEnabled);
    EXPECT_EQ(config.echoCount, 0);
    // With the pre and state passes off, their texts stay empty.
    EXPECT_TRUE(glimbo.GetPrePassText().empty());
    EXPECT_TRUE(glimbo.GetStatePassText().empty());
}

// A new object starts with a frame step of 1/60 s, no previous frame, echo or state time, warm-up
// counters of 2 for the stabiliser, reveal and mask field, and 0 for motion and physics.
TEST(FrameworkSetup, NewObjectsStartFromThePipelineInitialValues)
{
    ZEMA_Glimbo glimbo;
    const PipelineState& state = glimbo.GetPipelineState();
    EXPECT_EQ(state.frameStep.dt, 1.0f / 60.0f);
    EXPECT_FALSE(state.frameStep.lastTime.has_value());
    EXPECT_EQ(state.stateDt, 1.0f / 60.0f);
    EXPECT_FALSE(state.lastEchoTime.has_value());
    EXPECT_FALSE(state.lastStateTime.has_value());
    EXPECT_EQ(state.stabilisation.stabiliserWarmUp, 2);
    EXPECT_EQ(state.stabilisation.revealWarmUp, 2);
    EXPECT_EQ(state.maskFieldWarmUp, 2);
    EXPECT_EQ(state.motionWarmUp, 0);
    EXPECT_EQ(state.physicsWarmUp, 0);
    EXPECT_FALSE(state.stabilisation.stabilisationActive || state.stabilisation.historyActive);
}

TEST(FrameworkPrograms, CompileOrderFollowsTheConfiguration)
{
    using P = FrameworkProgram;
    // A default FXConfig gives twenty-three programs: the debris block is the simulation, nine
    // render variants, atlas capture and cull.
    FXConfig defaults; // no motion parameters: no motion program
    EXPECT_EQ(ProgramsToCompile(defaults), (std::vector<P>{P::Mask,
                                                           P::Blur,
                                                           P::PhysicsQuiet,
                                                           P::Physics,
                                                           P::DebrisSimulation,
                                                           P::DebrisRenderFragment,
                                                           P::DebrisRenderPolygon,
                                                           P::DebrisRenderLeaf,
                                                           P::DebrisRenderDroplet,
                                                           P::DebrisRenderGas,
                                                           P::DebrisRenderLight,
                                                           P::DebrisRenderSpark,
                                                           P::DebrisRenderGrain,
                                                           P::DebrisRenderBlock,
                                                           P::AtlasCapture,
                                                           P::DebrisCull,
                                                           P::InputStabiliser,
                                                           P::Smoothing,
                                                           P::Reveal,
                                                           P::Copy,
                                                           P::BackgroundGain,
                                                           P::BackgroundGuard,
                                                           P::BackgroundLearn}));

    // As in the plug-in's own effect: twenty-six programs, nine of them the debris render
    // variants.
    FXConfig withMotion;
    withMotion.motionFieldEnabled = true;
    // Turning on the motion field adds exactly one program, placed at index 2 right after Mask and
    // Blur, making twenty-four.
    EXPECT_EQ(ProgramsToCompile(withMotion).size(), 24u);
    EXPECT_EQ(ProgramsToCompile(withMotion)[2], P::Motion);

    // With every option on, the compile order equals the FrameworkProgram enum order 0 to
    // kFrameworkProgramCount - 1, so the enum itself records the order Init compiles in; State,
    // Pre and EchoCopy join Motion to make twenty-seven.
    FXConfig everything = withMotion;
    everything.stateEnabled = everything.preEnabled = true;
    everything.echoCount = 2;
    std::vector<P> all;
    for (int i = 0; i < kFrameworkProgramCount; ++i)
        all.push_back(P(i));
    EXPECT_EQ(ProgramsToCompile(everything), all);
    // The state program is compiled before the pre program, and both before the echo copy.
    EXPECT_EQ(std::vector<P>(all.begin() + 2, all.begin() + 8),
              (std::vector<P>{P::Motion, P::State, P::Pre, P::EchoCopy, P::PhysicsQuiet, P::Physics}));

    // Row i of the registry is program i, and every row names its program for the log.
    for (int i = 0; i < kFrameworkProgramCount; ++i) {
        SCOPED_TRACE(i);
        // The registry is indexed by program id, so a row moved out of enum order fails here.
        EXPECT_EQ(FrameworkProgramRows()[size_t(i)].id, P(i));
        // An empty name would leave the program unnamed in the log.
        EXPECT_STRNE(FrameworkProgramRows()[size_t(i)].text.name, "");
    }
}

// The GlCallCount object counts every GL call made while it exists, so a single call from a
// constructor or destructor shows as a nonzero count.
TEST(FrameworkLifecycle, ObjectsBuildAndDieWithoutAnyContext)
{
    // No context exists in this process: construction and destruction make no GL call.
    testsupport::GlCallCount glCalls;
    for (int i = 0; i < 3; ++i) {
        // Three rounds catch a GL call made only on a later construction.
        auto* glimbo = new ZEMA_Glimbo();
        CFFGLPlugin* asHost = glimbo;
        // Deleting through the CFFGLPlugin pointer runs the derived destructor by the virtual
        // call, the same path the host-facing code takes.
        delete asHost; // through the virtual destructor, as the kit does
    }
    EXPECT_EQ(glCalls.Calls(), 0) << glCalls.Describe();
}

} // namespace
