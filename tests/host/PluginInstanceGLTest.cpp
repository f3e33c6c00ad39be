// Instances: creation, parameters, and the clock and host calls as the plug-in sees them.
#include "SolidFixtureGLTest.h"
#include "TextAssertions.h"

#include <algorithm>
#include <cstdlib>

using hosttest::SolidFixtureGLTest;
using testsupport::ContainsText;

namespace {

using PluginInstanceTest = SolidFixtureGLTest;

// Counts exact matches of one whole line, for example how many "deinstantiate" lines the log
// holds.
long CountLines(const std::vector<std::string>& lines, const std::string& line)
{
    return std::count(lines.begin(), lines.end(), line);
}

TEST_F(PluginInstanceTest, CreationPassesTheViewportAndLearnsInstanceOnlyDisplayNames)
{
    // The library does not know "Draw Mode" until an instance exists.
    ASSERT_EQ(m_library->FindParameter("Draw Mode"), nullptr);
    ffglhost::PluginInstance instance = MakeInstance(64, 32);
    // MakeInstance(64, 32) reaches the fixture as the viewport 0 0 64 32.
    EXPECT_EQ(m_library->LogLines().back(), "instantiate 0 0 64 32");
    // After creation, the library's lookup also finds the display name the instance gave, and it
    // maps to index 1, which is Mode.
    const ffglhost::ParameterInfo* mode = m_library->FindParameter("Draw Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->index, 1u);
}

TEST_F(PluginInstanceTest, RefusedCreationSaysSoWithThePluginsReason)
{
    // The fixture refuses a 0x0 viewport.
    auto instance = ffglhost::PluginInstance::Create(*m_library, {0, 0, 0, 0});
    ASSERT_FALSE(instance);
    // The error shows the answer in hex and then the line the plug-in logged.
    EXPECT_TRUE(ContainsText(instance.Error(), "INSTANTIATE_GL gave no instance (0x0)"));
    EXPECT_TRUE(ContainsText(instance.Error(), "the plug-in logged: refusing an empty viewport"));
    // A refused creation must not be counted as a live instance.
    EXPECT_EQ(m_library->LiveInstanceCount(), 0);
}

TEST_F(PluginInstanceTest, SetsParametersByIndexNameDisplayNameAndLabel)
{
    ffglhost::PluginInstance instance = MakeInstance(8, 8);
    EXPECT_EQ(instance.GetParameter(0), 0.5f) << "starts at the default";

    // Setting by index returns the raw FF_SUCCESS code; 1.5 lies inside Level's range of 0 to 2.
    EXPECT_EQ(instance.SetParameter(0u, 1.5f), FF_SUCCESS);
    EXPECT_EQ(instance.GetParameter(0), 1.5f);
    // Setting by the display name "Fill Level" reaches the same parameter as its name would.
    ASSERT_TRUE(instance.SetParameter("Fill Level", 0.25f));
    EXPECT_EQ(instance.GetParameter(0), 0.25f);
    // The fixture's text has six decimals, so 0.25 shows as "0.250000".
    EXPECT_EQ(instance.GetParameterText(0), "0.250000");

    // The label "Leak Bindings" is the third option, so it sets the value 2.
    ASSERT_TRUE(instance.SetParameter("Mode", "Leak Bindings"));
    EXPECT_EQ(instance.GetParameter(1), 2.0f);
    // The instance-only display name "Draw Mode" sets Mode as well.
    ASSERT_TRUE(instance.SetParameter("Draw Mode", "Solid"));
    EXPECT_EQ(instance.GetParameter(1), 0.0f);
    EXPECT_EQ(instance.GetParameterText(1), "Solid");
    // There is no parameter 9, so the text comes back as nullopt.
    EXPECT_EQ(instance.GetParameterText(9), std::nullopt);
}

TEST_F(PluginInstanceTest, ParameterErrorsSayWhatWasWrong)
{
    ffglhost::PluginInstance instance = MakeInstance(8, 8);
    struct Case {
        ffglhost::Status status;
        const char* message;
    };
    const Case cases[] = {
        {instance.SetParameter("Nope", 1.0f), "no parameter named \"Nope\""},
        {instance.SetParameter("Mode", "Sparkle"),
         "\"Mode\" has no option \"Sparkle\" (options: Solid, Copy Input, Leak Bindings)"},
        {instance.SetParameter("Level", "Solid"), "\"Level\" has no option \"Solid\" (it has no options)"},
        {instance.SetParameter("Mode", 7.0f), "the plug-in refused 7 for \"Mode\""},
    };
    for (const Case& errorCase : cases) {
        EXPECT_FALSE(errorCase.status);
        EXPECT_EQ(errorCase.status.Error(), errorCase.message);
    }
    EXPECT_EQ(instance.GetParameter(1), 1.0f) << "a refused value leaves the default";
}

TEST_F(PluginInstanceTest, ClockTempoHostInfoAndResizeArriveIntact)
{
    ffglhost::PluginInstance instance = MakeInstance(64, 32);
    // The value has 17 significant digits, so text with fewer digits would parse back to a
    // different double.
    const double seconds = 1234.5678901234567; // needs all of a double's digits
    EXPECT_EQ(instance.SetTime(seconds), FF_SUCCESS);
    const std::string timeLine = m_library->LogLines().back();
    // rfind(..., 0) == 0 tests that the line starts with "time "; strtod then parses from the
    // sixth character.
    ASSERT_EQ(timeLine.rfind("time ", 0), 0u) << timeLine;
    EXPECT_EQ(std::strtod(timeLine.c_str() + 5, nullptr), seconds);

    EXPECT_EQ(instance.SetBeat(128.0f, 0.25f), FF_SUCCESS);
    EXPECT_EQ(m_library->LogLines().back(), "beat 128 0.25");
    EXPECT_EQ(instance.SetHostInfo("host test", "9.9"), FF_SUCCESS);
    EXPECT_EQ(m_library->LogLines().back(), "host host test 9.9");
    EXPECT_EQ(instance.Resize({0, 0, 32, 16}), FF_SUCCESS);
    EXPECT_EQ(m_library->LogLines().back(), "resize 0 0 32 16");
    // CurrentViewport follows the resize from 64x32 to 32x16.
    EXPECT_EQ(instance.CurrentViewport().width, 32u);
    EXPECT_EQ(instance.CurrentViewport().height, 16u);
}

TEST_F(PluginInstanceTest, MovesHandOverOwnershipAndEachInstanceEndsOnce)
{
    {
        ffglhost::PluginInstance first = MakeInstance(8, 8);
        void* const handle = first.Handle();
        // A move construction hands over the handle without ending the instance, so the live count
        // stays at 1.
        ffglhost::PluginInstance moved(std::move(first));
        EXPECT_EQ(moved.Handle(), handle);
        EXPECT_EQ(first.Handle(), nullptr);
        EXPECT_EQ(m_library->LiveInstanceCount(), 1);

        ffglhost::PluginInstance second = MakeInstance(8, 8);
        EXPECT_EQ(m_library->LiveInstanceCount(), 2);
        // The count goes from 2 to 1 and exactly one deinstantiate is logged.
        second = std::move(moved); // ends the instance second held
        EXPECT_EQ(second.Handle(), handle);
        EXPECT_EQ(m_library->LiveInstanceCount(), 1);
        EXPECT_EQ(CountLines(m_library->LogLines(), "deinstantiate"), 1);
    }
    // At scope end only second still holds an instance, so one more deinstantiate brings the total
    // to 2.
    EXPECT_EQ(m_library->LiveInstanceCount(), 0);
    EXPECT_EQ(CountLines(m_library->LogLines(), "deinstantiate"), 2);
}

TEST_F(PluginInstanceTest, RawCallsUseTheInstanceHandle)
{
    ffglhost::PluginInstance instance = MakeInstance(8, 8);
    instance.SetParameter(0u, 1.75f);
    // Calling plugMain directly with the instance handle returns the value set through the
    // wrapper.
    EXPECT_EQ(FFMixedToFloat(m_library->Call(FF_GET_PARAMETER, FFMixedFromUInt(0), instance.Handle())), 1.75f);
    EXPECT_EQ(m_library->Call(FF_GET_PARAMETER, FFMixedFromUInt(0), nullptr).UIntValue, FF_FAIL)
        << "without an instance the same call fails";
}

} // namespace
