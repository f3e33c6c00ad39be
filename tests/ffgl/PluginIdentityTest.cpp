// What a host learns from VorGlimbo.so before it makes any instance.
#include "ffglhost/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads VORGLIMBO_PLUGIN so a run can point at a plug-in built elsewhere; when the variable is
// unset the relative file name "VorGlimbo.so" is used instead.
std::string PluginPath()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    return path ? path : "VorGlimbo.so";
}

// One row of what the plug-in must report for a parameter. Its labels are empty for every
// non-option parameter; for an option, label k is expected to carry the value k.
struct ExpectedParameter {
    const char* name;
    const char* displayName;
    uint32_t type; // FF_TYPE_STANDARD, _OPTION, _EVENT or _BOOLEAN
    // min and max are compared with what FF_GET_RANGE writes, and defaultValue with the default
    // the library parsed.
    float min, max, defaultValue;
    std::vector<std::string> labels;
};

// Row i must be the plug-in's parameter index i, so the order here matters. For an option row, max
// is the label count minus one: Material's twelve labels give 0..11, and Render_Scale's four give
// 0..3.
const std::vector<ExpectedParameter> kGlimboParameters = {
    {"Outline", "Outline", FF_TYPE_STANDARD, 0, 1, 0.6f, {}},
    {"Stars", "Stars", FF_TYPE_STANDARD, 0, 1, 0.5f, {}},
    {"Lines", "Lines", FF_TYPE_STANDARD, 0, 1, 0.5f, {}},
    {"Scribble", "Scribble", FF_TYPE_STANDARD, 0, 1, 0.4f, {}},
    {"Boil", "Boil", FF_TYPE_STANDARD, 0, 24, 8.0f, {}},
    {"Hue", "Hue", FF_TYPE_STANDARD, 0, 1, 0.66f, {}},
    {"Volume_3D", "Volume 3D", FF_TYPE_STANDARD, 0, 1, 0.0f, {}},
    {"Mix", "Mix", FF_TYPE_STANDARD, 0, 1, 1.0f, {}},
    {"Motion_Mode", "Motion Mode", FF_TYPE_OPTION, 0, 1, 0, {"No Motion", "Motion"}},
    {"Motion", "Motion", FF_TYPE_STANDARD, 0, 1, 1.0f, {}},
    {"Motion_Sens", "Motion Sens", FF_TYPE_STANDARD, 0, 1, 0.6f, {}},
    {"Motion_Decay", "Motion Decay", FF_TYPE_STANDARD, 0, 0.99f, 0.92f, {}},
    {"Studio_3D", "Studio 3D", FF_TYPE_STANDARD, 0, 1, 0.0f, {}},
    {"Debris", "Debris", FF_TYPE_STANDARD, 0, 1, 0.35f, {}},
    {"Collide", "Collide", FF_TYPE_STANDARD, 0, 1, 1.0f, {}},
    {"Ground", "Ground", FF_TYPE_STANDARD, 0, 1, 1.0f, {}},
    {"Material",
     "Material",
     FF_TYPE_OPTION,
     0,
     11,
     0,
     {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust",
      "Digital"}},
    {"Edge_Smooth", "Edge Smooth", FF_TYPE_STANDARD, 0, 1, 0.8f, {}},
    {"Inertia", "Inertia", FF_TYPE_STANDARD, 0, 2, 1.0f, {}},
    {"Scope", "Scope", FF_TYPE_OPTION, 0, 1, 1, {"Full Frame", "Person"}},
    {"Mask_Source", "Mask Source", FF_TYPE_OPTION, 0, 2, 0, {"Alpha (VorAlpha)", "Luma Key", "Background"}},
    {"Luma_Key", "Luma Key", FF_TYPE_STANDARD, 0, 1, 0.12f, {}},
    {"Render_Scale", "Render Scale", FF_TYPE_OPTION, 0, 3, 0, {"Auto", "Full", "75%", "50%"}},
    {"Plate_Memory", "Plate Memory", FF_TYPE_STANDARD, 5, 300, 60.0f, {}},
    {"Capture_Plate", "Capture Plate", FF_TYPE_EVENT, 0, 1, 0.0f, {}},
    {"Show_Mask", "Show Mask", FF_TYPE_BOOLEAN, 0, 1, 0.0f, {}},
};

// Loads the plug-in once for the whole suite and shares it with every test through a raw pointer;
// if the load fails, library stays null and Error() says why.
class GlimboLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto loaded = ffglhost::PluginLibrary::Load(PluginPath());
        ASSERT_TRUE(loaded) << loaded.Error();
        // release() gives up the smart pointer's ownership, so TearDownTestSuite must delete the
        // object by hand.
        library = loaded.Take().release();
    }
    static void TearDownTestSuite()
    {
        delete library;
        // Resetting to null keeps a later set-up of the suite from seeing a dangling pointer.
        library = nullptr;
    }
    static ffglhost::PluginLibrary* library;
};
ffglhost::PluginLibrary* GlimboLibrary::library = nullptr;

// Checks the identity and capability records the library parsed from the plug-in's answers.
TEST_F(GlimboLibrary, IdentityAndCapabilities)
{
    const ffglhost::PluginIdentity& id = library->Identity();
    EXPECT_EQ(id.apiMajorVersion, 2u);
    EXPECT_EQ(id.apiMinorVersion, 1u);
    EXPECT_EQ(id.uniqueId, "QX5K");
    EXPECT_EQ(id.name, "Vor Glimbo");
    EXPECT_EQ(id.typeCode, uint32_t(FF_EFFECT));
    EXPECT_EQ(id.pluginMajorVersion, 1u);
    EXPECT_EQ(id.pluginMinorVersion, 0u);
    EXPECT_EQ(id.description, "");
    EXPECT_EQ(id.about, "");

    const ffglhost::PluginCapabilities& caps = library->Capabilities();
    EXPECT_TRUE(caps.setTime);
    EXPECT_EQ(caps.minimumInputs, 1u);
    EXPECT_EQ(caps.maximumInputs, 1u);
    EXPECT_FALSE(caps.topLeftTextureOrientation);
}

// Reads the raw structs the plug-in returns, bypassing the library's parsed copies, so a fault in
// the layout cannot hide behind the parsing.
TEST_F(GlimboLibrary, RecordsAreTheRawLayoutHostsRead)
{
    const auto* info =
        static_cast<const PluginInfoStruct*>(library->Call(FF_GET_INFO, FFMixedFromUInt(0)).PointerValue);
    ASSERT_NE(info, nullptr);
    // The unique ID field is exactly four bytes with no terminator, so exactly four bytes are
    // compared.
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "QX5K");
    // Sixteen characters, NUL-padded after the ten of the name.
    const std::string name(info->PluginName, 16);
    // The explicit length keeps the embedded NULs; built from the bare literal, the string would
    // stop at the first NUL.
    EXPECT_EQ(name, std::string("Vor Glimbo\0\0\0\0\0\0", 16));

    const auto* extended = static_cast<const PluginExtendedInfoStruct*>(
        library->Call(FF_GET_EXTENDED_INFO, FFMixedFromUInt(0)).PointerValue);
    ASSERT_NE(extended, nullptr);
    EXPECT_STREQ(extended->Description, "");
    EXPECT_STREQ(extended->About, "");
    EXPECT_EQ(extended->ExtendedDataSize, 0u);
    // With no extended data, both the size and the block pointer are expected to be empty.
    EXPECT_EQ(extended->ExtendedDataBlock, nullptr);
}

TEST_F(GlimboLibrary, ParameterTableIsExactlyTheTwentySixParameters)
{
    const auto& parameters = library->Parameters();
    ASSERT_EQ(parameters.size(), kGlimboParameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ExpectedParameter& expected = kGlimboParameters[i];
        const ffglhost::ParameterInfo& actual = parameters[i];
        SCOPED_TRACE(expected.name);
        // Each entry's index must equal its position in the table.
        EXPECT_EQ(actual.index, i);
        EXPECT_EQ(actual.name, expected.name);
        EXPECT_EQ(actual.displayName, expected.displayName);
        EXPECT_EQ(actual.typeCode, expected.type);
        // An option's range spans its label values.
        GetRangeStruct range = {uint32_t(i), {-1.0f, -1.0f}};
        ASSERT_EQ(library->Call(FF_GET_RANGE, FFMixedFromPointer(&range)).UIntValue, FF_SUCCESS);
        EXPECT_FLOAT_EQ(range.range.min, expected.min);
        EXPECT_FLOAT_EQ(range.range.max, expected.max);
        EXPECT_FLOAT_EQ(actual.defaultValue, expected.defaultValue);
        ASSERT_EQ(actual.options.size(), expected.labels.size());
        for (size_t k = 0; k < expected.labels.size(); ++k) {
            EXPECT_EQ(actual.options[k].label, expected.labels[k]);
            // An option's value is its position: Material's "Sparks" is label 9 and so value 9.0.
            EXPECT_FLOAT_EQ(actual.options[k].value, float(k));
        }
    }
}

// The text "Luma Key" is both a display name (of Luma_Key) and a label of one of Mask_Source's
// options. FindParameter is expected to return the parameter, and the option is reached only
// through FindOption on Mask_Source.
TEST_F(GlimboLibrary, LumaKeyRangeAndLumaKeyLabelAreDifferentParameters)
{
    const ffglhost::ParameterInfo* byDisplay = library->FindParameter("Luma Key");
    ASSERT_NE(byDisplay, nullptr);
    EXPECT_EQ(byDisplay->name, "Luma_Key");
    EXPECT_EQ(byDisplay->typeCode, uint32_t(FF_TYPE_STANDARD));
    const ffglhost::ParameterInfo* source = library->FindParameter("Mask_Source");
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->FindOption("Luma Key"), nullptr);
}

} // namespace
