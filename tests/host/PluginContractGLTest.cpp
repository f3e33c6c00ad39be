// The context contract across real plug-in calls: a well-behaved plug-in driven through the
// host leaves no trace, and a leaking one is caught and named.
#include "ContractCheck.h"
#include "SolidFixtureGLTest.h"
#include "TextAssertions.h"

#include "ffglhost/ContractState.h"
#include "ffglhost/Texture2D.h"

#include <functional>
#include <optional>

using ffglhost::ContractState;
using hosttest::BoundHostFramebuffer;
using testsupport::ContainsText;
using testsupport::ContractKept;

namespace {

using PluginContractTest = hosttest::SolidFixtureGLTest;

TEST_F(PluginContractTest, AWellBehavedPluginKeepsTheContractOnEveryCall)
{
    // An 8x4 texture carries a 3x2 picture, and the output is a larger 16x8, so a copy step has a
    // real input to use.
    const ffglhost::Texture2D texture = ffglhost::Texture2D::Create(8, 4, ffglhost::PixelFormat::RGBA8);
    const ffglhost::InputTexture input = ffglhost::InputTexture::Picture(texture, 3, 2);
    auto output = ffglhost::Framebuffer::Create(16, 8, ffglhost::PixelFormat::RGBA8);
    ASSERT_TRUE(output) << output.Error();
    // bound lives for the whole test, so every step, including creation and deletion, runs with it
    // in place.
    BoundHostFramebuffer bound(*output);
    // The instance is held in an optional, so creating it and deleting it can each be a measured
    // step in the table.
    std::optional<ffglhost::PluginInstance> instance;

    // The order matters: the first entry creates the instance that later entries use, and the last
    // entry destroys it.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"INSTANTIATE_GL", [&] { instance.emplace(MakeInstance(16, 8)); }},
        {"SET_HOSTINFO", [&] { instance->SetHostInfo("host test", "1.0"); }},
        {"SET_TIME", [&] { instance->SetTime(2.5); }},
        {"SET_BEATINFO", [&] { instance->SetBeat(120.0f, 0.5f); }},
        {"SET_PARAMETER", [&] { instance->SetParameter("Level", 0.75f); }},
        {"GET_PARAMETER_DISPLAY", [&] { instance->GetParameterText(0); }},
        {"PROCESS_OPENGL (copy)", [&] { instance->ProcessFrame(input, output->Id()); }},
        {"PROCESS_OPENGL (solid)",
         [&] {
             // The Mode change belongs to the same measured step as the frame, so state it leaves
             // behind also counts.
             instance->SetParameter("Mode", "Solid");
             instance->ProcessFrame(std::nullopt, output->Id());
         }},
        {"RESIZE",
         [&] {
             // Resize goes to a smaller viewport than the 16x8 used at creation.
             instance->Resize({0, 0, 8, 4});
         }},
        {"DEINSTANTIATE_GL", [&] { instance.reset(); }},
    };
    // A fresh snapshot before each call means a failure names the exact call that changed the
    // state.
    for (const auto& [name, call] : calls) {
        const ContractState before = ContractState::Capture();
        call();
        EXPECT_TRUE(ContractKept(before, name));
    }
}

TEST_F(PluginContractTest, ALeakedProgramAndTextureAreCaughtAndNamed)
{
    const ffglhost::Texture2D texture = ffglhost::Texture2D::Create(4, 4, ffglhost::PixelFormat::RGBA8);
    auto output = ffglhost::Framebuffer::Create(4, 4, ffglhost::PixelFormat::RGBA8);
    ASSERT_TRUE(output) << output.Error();
    ffglhost::PluginInstance instance = MakeInstance(4, 4);
    // In "Leak Bindings" mode the fixture leaves its program and the input texture bound after a
    // frame.
    ASSERT_TRUE(instance.SetParameter("Mode", "Leak Bindings"));
    BoundHostFramebuffer bound(*output);

    const ContractState before = ContractState::Capture();
    // The frame still answers FF_SUCCESS; the leak shows only in GL state.
    ASSERT_EQ(instance.ProcessFrame(ffglhost::InputTexture::Whole(texture), output->Id()), FF_SUCCESS);
    GLint leakedProgram = 0;
    // The program's name is chosen by GL, so it is read here to build the expected text.
    glGetIntegerv(GL_CURRENT_PROGRAM, &leakedProgram);
    ASSERT_NE(leakedProgram, 0) << "the fixture should have leaked its program";

    const ContractState after = ContractState::Capture();
    // Two findings are expected, in this order: the program, and then the input texture left on
    // unit 0.
    const std::vector<std::string> expected = {"GL_CURRENT_PROGRAM: expected 0, found " + std::to_string(leakedProgram),
                                               "GL_TEXTURE_BINDING_2D (unit 0): expected 0, found " +
                                                   std::to_string(texture.Id())};
    // The same two lines come from comparing with the earlier snapshot and from comparing with the
    // default state.
    EXPECT_EQ(after.ChangesFrom(before), expected);
    EXPECT_EQ(after.DefaultStateViolations(), expected);
    const ::testing::AssertionResult kept = ContractKept(before, "PROCESS_OPENGL");
    EXPECT_FALSE(kept);
    EXPECT_TRUE(ContainsText(kept.message(),
                             "GL state changed by PROCESS_OPENGL:\n" + expected[0] + "\n" + expected[1] + "\n"));

    // Unbinds what the fixture leaked.
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace
