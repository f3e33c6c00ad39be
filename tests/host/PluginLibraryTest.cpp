// Loading plug-in files and reading what a host learns before any instance exists.
#include "FixturePlugins.h"
#include "TextAssertions.h"

#include "ffglhost/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using ffglhost::PluginLibrary;
using testsupport::ContainsText;

namespace {

// The file has a .so name, so the loader must reject it by its contents, not by its name.
std::string WriteTextFile(const std::string& name)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << "this is text, not a shared library\n";
    return path;
}

// what labels the case in failure output, and each entry in messageParts must appear somewhere in
// the error.
struct LoadErrorCase {
    const char* what;
    std::string path;
    std::vector<std::string> messageParts;
};

class PluginLibraryLoadError : public ::testing::TestWithParam<LoadErrorCase> {};

TEST_P(PluginLibraryLoadError, NamesThePathAndTheReason)
{
    const LoadErrorCase& errorCase = GetParam();
    auto library = PluginLibrary::Load(errorCase.path);
    ASSERT_FALSE(library) << errorCase.what;
    for (const std::string& part : errorCase.messageParts)
        EXPECT_TRUE(ContainsText(library.Error(), part)) << errorCase.what;
    // The error must be a single line.
    EXPECT_EQ(library.Error().find('\n'), std::string::npos) << "one line: " << library.Error();
    // If the path is missing, named is npos and named + 1 wraps to 0, so the second search covers
    // the whole text and also finds nothing; whether the path is present at all is left to the
    // messageParts checks.
    const size_t named = library.Error().find(errorCase.path);
    EXPECT_EQ(library.Error().find(errorCase.path, named + 1), std::string::npos)
        << "the path once: " << library.Error();
}

// WriteTextFile runs when these values are built, so the text file exists before any case loads
// it.
INSTANTIATE_TEST_SUITE_P(
    Files, PluginLibraryLoadError,
    ::testing::Values(
        LoadErrorCase{"missing file", "/nonexistent/dir/plugin.so", {"no such file: /nonexistent/dir/plugin.so"}},
        LoadErrorCase{"directory", "/tmp", {"/tmp is a folder, not a plug-in file"}},
        LoadErrorCase{"text file", WriteTextFile("not_a_library.so"), {"not a loadable library: ", "not_a_library.so"}},
        LoadErrorCase{
            "library without plugMain", hosttest::NoPlugMainFixture(), {"no plugMain", hosttest::NoPlugMainFixture()}},
        LoadErrorCase{"initialisation fails",
                      hosttest::FailingInitFixture(),
                      {"initialisation failed", hosttest::FailingInitFixture(), "INITIALISE_V2 answered 0xFFFFFFFF",
                       "the plug-in logged: fixture refuses to initialise"}}));

// EXPECT is used rather than ASSERT because gtest's ASSERT macros need a void function; on failure
// this returns nullptr, which the callers then ASSERT on.
std::unique_ptr<PluginLibrary> LoadSolidFixture()
{
    auto library = PluginLibrary::Load(hosttest::SolidEffectFixture());
    EXPECT_TRUE(library) << library.Error();
    return library ? library.Take() : nullptr;
}

TEST(PluginLibrary, ReadsIdentityAndCapabilities)
{
    auto library = LoadSolidFixture();
    ASSERT_TRUE(library);
    const ffglhost::PluginIdentity& identity = library->Identity();
    // The plug-in reports API version 2.1.
    EXPECT_EQ(identity.apiMajorVersion, 2u);
    EXPECT_EQ(identity.apiMinorVersion, 1u);
    EXPECT_EQ(identity.uniqueId, "TSF1");
    EXPECT_EQ(identity.name, "Solid Fixture");
    EXPECT_EQ(ffglhost::PluginTypeName(identity.typeCode), "effect");
    EXPECT_EQ(identity.pluginMajorVersion, 3u);
    EXPECT_EQ(identity.pluginMinorVersion, 7u);
    EXPECT_EQ(identity.description, "Draws a solid colour or copies its input");
    EXPECT_EQ(identity.about, "host test fixture");

    const ffglhost::PluginCapabilities& capabilities = library->Capabilities();
    EXPECT_TRUE(capabilities.setTime);
    // The effect takes exactly one input.
    EXPECT_EQ(capabilities.minimumInputs, 1u);
    EXPECT_EQ(capabilities.maximumInputs, 1u);
    // The plug-in reports bottom-left texture orientation.
    EXPECT_FALSE(capabilities.topLeftTextureOrientation);
}

TEST(PluginLibrary, ReadsTheParameterTable)
{
    auto library = LoadSolidFixture();
    ASSERT_TRUE(library);
    const auto& parameters = library->Parameters();
    ASSERT_EQ(parameters.size(), 2u);

    const ffglhost::ParameterInfo& level = parameters[0];
    EXPECT_EQ(level.index, 0u);
    EXPECT_EQ(level.name, "Level");
    EXPECT_EQ(level.displayName, "Fill Level");
    EXPECT_EQ(level.typeCode, FF_TYPE_STANDARD);
    EXPECT_EQ(level.kind, ffglhost::ParameterKind::Range);
    ASSERT_TRUE(level.range);
    // Level runs from 0 to 2 and defaults to 0.5.
    EXPECT_EQ(level.range->minimum, 0.0f);
    EXPECT_EQ(level.range->maximum, 2.0f);
    EXPECT_EQ(level.defaultValue, 0.5f);
    EXPECT_TRUE(level.options.empty());

    const ffglhost::ParameterInfo& mode = parameters[1];
    EXPECT_EQ(mode.index, 1u);
    EXPECT_EQ(mode.name, "Mode");
    EXPECT_EQ(mode.displayName, "") << "the fixture gives this display name only to an instance";
    EXPECT_EQ(mode.typeCode, FF_TYPE_OPTION);
    EXPECT_EQ(mode.kind, ffglhost::ParameterKind::Option);
    EXPECT_FALSE(mode.range);
    ASSERT_EQ(mode.options.size(), 3u);
    const char* const labels[] = {"Solid", "Copy Input", "Leak Bindings"};
    for (size_t i = 0; i < mode.options.size(); ++i) {
        EXPECT_EQ(mode.options[i].label, labels[i]);
        // Option values are the option's position: 0, 1 and 2.
        EXPECT_EQ(mode.options[i].value, static_cast<float>(i));
    }
    // A default of 1.0 matches the second option, so DefaultOption gives "Copy Input".
    EXPECT_EQ(mode.defaultValue, 1.0f);
    ASSERT_NE(mode.DefaultOption(), nullptr);
    EXPECT_EQ(mode.DefaultOption()->label, "Copy Input");
}

TEST(PluginLibrary, FindsParametersByNameOrDisplayName)
{
    auto library = LoadSolidFixture();
    ASSERT_TRUE(library);
    const ffglhost::ParameterInfo* byName = library->FindParameter("Level");
    const ffglhost::ParameterInfo* byDisplayName = library->FindParameter("Fill Level");
    ASSERT_NE(byName, nullptr);
    // Looking up by name and by display name returns the same entry, not a copy.
    EXPECT_EQ(byName, byDisplayName);
    EXPECT_EQ(library->FindParameter("Mode")->index, 1u);
    EXPECT_EQ(library->FindParameter("level"), nullptr) << "names are case-sensitive";
    // Mode's display name is empty, yet an empty query must not match it.
    EXPECT_EQ(library->FindParameter(""), nullptr) << "an empty display name matches nothing";
    EXPECT_EQ(library->FindParameter("Draw Mode"), nullptr) << "not known before an instance exists";
}

TEST(PluginLibrary, CollectsTheLogOfEachLibrary)
{
    auto library = LoadSolidFixture();
    ASSERT_TRUE(library);
    // The log holds only what plugMain logged during loading: the single "initialise" line.
    EXPECT_EQ(library->LogLines(), std::vector<std::string>{"initialise"});
}

TEST(PluginLibrary, RawCallsReachPlugMainUnchanged)
{
    auto library = LoadSolidFixture();
    ASSERT_TRUE(library);
    // Without an instance handle, these calls go straight through; an index out of range gives a
    // null name and FF_FAIL.
    EXPECT_EQ(library->Call(FF_GET_NUM_PARAMETERS, FFMixedFromUInt(0)).UIntValue, 2u);
    EXPECT_EQ(library->Call(FF_GET_PARAMETER_NAME, FFMixedFromUInt(7)).PointerValue, nullptr);
    EXPECT_EQ(library->Call(FF_GET_PARAMETER_TYPE, FFMixedFromUInt(7)).UIntValue, FF_FAIL);
    EXPECT_EQ(library->Call(FF_PROCESS_OPENGL, FFMixedFromPointer(nullptr)).UIntValue, FF_FAIL)
        << "a frame call without an instance";
}

TEST(PluginLibrary, DeinitialisesOnUnloadAndCanLoadAgain)
{
    auto first = LoadSolidFixture();
    ASSERT_TRUE(first);
    // Resetting the pointer unloads the library, which deinitialises the plug-in first.
    first.reset();
    // The fixture keeps no state between loads; a second load of the same file must work
    // with a fresh log that has only this load's lines.
    auto second = LoadSolidFixture();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->LogLines(), std::vector<std::string>{"initialise"});
}

TEST(PluginLibrary, RefusesASecondLoadOfAFileInUse)
{
    auto first = LoadSolidFixture();
    ASSERT_TRUE(first);
    // This second load happens while first is still alive.
    auto second = PluginLibrary::Load(hosttest::SolidEffectFixture());
    ASSERT_FALSE(second);
    EXPECT_TRUE(ContainsText(second.Error(), std::string("already loaded: ") + hosttest::SolidEffectFixture()));
    // The library already in use keeps its one log line and its parameter table.
    EXPECT_EQ(first->LogLines(), std::vector<std::string>{"initialise"})
        << "the refused load must neither initialise nor deinitialise the plug-in in use";
    EXPECT_EQ(first->Parameters().size(), 2u);
}

} // namespace
