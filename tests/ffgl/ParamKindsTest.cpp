// The kit's parameter kinds without a GL context: how a boolean and an event hold what a
// host sends, and the parameter information of a plug-in with one parameter of every
// kind, through plugMain and as the host library reads it.
#include "ChildProcess.h"
#include "FixturePlugins.h"

#include "ffglhost/PluginLibrary.h"

#include "ffgl/ffglqs/Params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace {

// NaN and infinity are the non-finite values the cases send. Both the boolean and the event are
// expected to refuse each of them and keep what they already held.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- A boolean ------------------------------------------------------------------------------

TEST(ParamBool, HoldsZeroOrOneAndShowsOnOrOff)
{
    // Each case starts from a fresh parameter that is on, so a refused value is held as 1 and
    // shows "On". Only values above one half turn it on: 0.5 gives 0, 0.51 gives 1, -2 gives 0 and
    // 7 gives 1.
    const struct {
        float sent;
        bool accepted;
        float held; // what GET_PARAMETER answers afterwards (starting from on)
        const char* shown;
    } cases[] = {
        {0.0f, true, 0.0f, "Off"}, {1.0f, true, 1.0f, "On"},   {0.5f, true, 0.0f, "Off"}, {0.51f, true, 1.0f, "On"},
        {0.3f, true, 0.0f, "Off"}, {-2.0f, true, 0.0f, "Off"}, {7.0f, true, 1.0f, "On"},  {kNaN, false, 1.0f, "On"},
        {kInf, false, 1.0f, "On"}, {-kInf, false, 1.0f, "On"},
    };
    // A new ParamBool is made for every case, so no case depends on what the case before it left
    // behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        ffglqs::ParamBool param("Enabled", true);
        EXPECT_EQ(param.SetValue(c.sent), c.accepted);
        EXPECT_EQ(param.GetValue(), c.held);
        // IsOn, the display text and the shader value are all checked against the same held value,
        // so after every send all four views must agree.
        EXPECT_EQ(param.IsOn(), c.held == 1.0f);
        EXPECT_EQ(param.GetDisplayText(), c.shown);
        EXPECT_EQ(param.GetShaderValue(), c.held);
    }
    // The default follows the constructor's flag as 0 or 1. It is separate from the starting value
    // the cases above send over.
    EXPECT_EQ(ffglqs::ParamBool("Off_By_Default", false).GetDefault(), 0.0f);
    EXPECT_EQ(ffglqs::ParamBool("On_By_Default", true).GetDefault(), 1.0f);
}

// ---- An event -------------------------------------------------------------------------------

// A step of a host's life with a button: a value sent, or a frame starting (the kit's
// Consume), with what that frame must see.
struct EventStep {
    // A Send step uses only value and a Frame step uses only triggered. The two helpers below fill
    // the unused field with 0 or false.
    enum Kind { Send, Frame } kind;
    float value;    // Send: what the host sends
    bool triggered; // Frame: whether this frame sees a press
};

EventStep Send(float value)
{
    return {EventStep::Send, value, false};
}
EventStep Frame(bool triggered)
{
    return {EventStep::Frame, 0.0f, triggered};
}

// A frame sees a press only if the value rose from one half or below to above one half since the
// last Consume. Resending a held value is no rise, and several presses between frames count as
// one. For example, "released and pressed again" runs Send(1) Frame(true), Send(0) Frame(false),
// Send(1) Frame(true). A NaN neither presses nor cancels a pending press: Send(1), Send(NaN) still
// gives Frame(true).
TEST(ParamEvent, APressBelongsToTheNextFrameOnly)
{
    const struct {
        const char* what;
        std::vector<EventStep> steps;
    } cases[] = {
        {"nothing pressed", {Frame(false), Frame(false)}},
        {"pressed and released between two frames", {Frame(false), Send(1), Send(0), Frame(true), Frame(false)}},
        {"held over several frames fires once",
         {Send(1), Frame(true), Frame(false), Frame(false), Send(0), Frame(false)}},
        {"a host resending the held value does not press again",
         {Send(1), Frame(true), Send(1), Frame(false), Send(1), Frame(false)}},
        {"two presses between frames are one", {Send(1), Send(0), Send(1), Send(0), Frame(true), Frame(false)}},
        {"released and pressed again fires again", {Send(1), Frame(true), Send(0), Frame(false), Send(1), Frame(true)}},
        {"any value above one half presses", {Send(0.6f), Frame(true), Send(0.4f), Send(3.0f), Frame(true)}},
        {"one half and below do not", {Send(0.5f), Frame(false), Send(-1.0f), Frame(false)}},
        {"a value that is not a number changes nothing", {Send(kNaN), Frame(false), Send(1), Send(kNaN), Frame(true)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh event per case starts released, with no press pending.
        ffglqs::ParamEvent event("Flash");
        int frame = 0;
        for (const EventStep& step : c.steps) {
            if (step.kind == EventStep::Send) {
                // SetValue's answer is not checked here; ValueIsWhatTheHostHolds checks what it
                // returns.
                event.SetValue(step.value);
                continue;
            }
            // frame counts only Frame steps, so the trace names the frame within the case rather
            // than the step's position in the list.
            SCOPED_TRACE(frame++);
            // Consume runs first, and WasTriggered and the shader value are read after it. Both
            // must report the press for the frame that consumed it, and both must drop it at the
            // next Consume.
            EXPECT_EQ(event.Consume(), step.triggered);
            EXPECT_EQ(event.WasTriggered(), step.triggered);
            EXPECT_EQ(event.GetShaderValue(), step.triggered ? 1.0f : 0.0f);
        }
    }
}

// GetValue is the button as the host holds it, 0 or 1, and is kept apart from the one-frame press
// that Consume reports. For example, 0.8 is held as 1 and is still 1 after Consume.
TEST(ParamEvent, ValueIsWhatTheHostHolds)
{
    ffglqs::ParamEvent event("Flash");
    EXPECT_EQ(event.GetDefault(), 0.0f);
    EXPECT_EQ(event.GetDisplayText(), "Released");
    EXPECT_TRUE(event.SetValue(0.8f));
    EXPECT_EQ(event.GetValue(), 1.0f);
    EXPECT_EQ(event.GetDisplayText(), "Pressed");
    // Consuming the press leaves the button as the host holds it.
    EXPECT_TRUE(event.Consume());
    EXPECT_EQ(event.GetValue(), 1.0f);
    // A NaN is refused with false, and the held 1 stays.
    EXPECT_FALSE(event.SetValue(kNaN));
    EXPECT_EQ(event.GetValue(), 1.0f);
    EXPECT_TRUE(event.SetValue(0.0f));
    EXPECT_EQ(event.GetValue(), 0.0f);
    EXPECT_EQ(event.GetDisplayText(), "Released");
}

// ---- Through plugMain, before any instance ----------------------------------------------------

struct ExpectedParameter {
    // name is what GET_PARAMETER_NAME answers, and displayName is what GET_PARAM_DISPLAY_NAME
    // copies. In these rows they differ only for Quiet_Start.
    const char* name;
    const char* displayName;
    uint32_t type;
    // kind is checked only against the host library's own table, not through plugMain.
    ffglhost::ParameterKind kind;
    float defaultValue;
    float min, max;
    // The number of option labels. Only Mode has any (3). A zero here also selects the
    // element-query checks further down.
    uint32_t elements;
};

// The rows follow the plug-in's parameter order, so a row's position in the array is the index
// each query sends.
const ExpectedParameter kParameters[] = {
    {"Level", "Level", FF_TYPE_STANDARD, ffglhost::ParameterKind::Range, 0.5f, 0.0f, 2.0f, 0},
    {"Mode", "Mode", FF_TYPE_OPTION, ffglhost::ParameterKind::Option, 1.0f, 0.0f, 2.0f, 3},
    {"Enabled", "Enabled", FF_TYPE_BOOLEAN, ffglhost::ParameterKind::Boolean, 1.0f, 0.0f, 1.0f, 0},
    {"Flash", "Flash", FF_TYPE_EVENT, ffglhost::ParameterKind::Event, 0.0f, 0.0f, 1.0f, 0},
    {"Quiet_Start", "Quiet Start", FF_TYPE_BOOLEAN, ffglhost::ParameterKind::Boolean, 0.0f, 0.0f, 1.0f, 0},
};
// Five rows.
constexpr uint32_t kParameterCount = sizeof kParameters / sizeof kParameters[0];

class ParamKindsPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = ffglhost::PluginLibrary::Load(PARAM_KINDS_PLUGIN);
        ASSERT_TRUE(loaded) << loaded.Error();
        library = loaded.Take();
    }

    // Neither helper passes an instance, so these calls reach plugMain's answers that need no
    // instance.
    FFMixed Call(uint32_t code, uint32_t value) { return library->Call(code, FFMixedFromUInt(value)); }
    FFMixed CallWith(uint32_t code, const void* pointer) { return library->Call(code, FFMixedFromPointer(pointer)); }

    std::unique_ptr<ffglhost::PluginLibrary> library;
};

TEST_F(ParamKindsPlugin, EveryKindAnswersTheParameterQueries)
{
    // This is an ASSERT because the loop below reads kParameters for as many indices as the
    // plug-in reports.
    ASSERT_EQ(Call(FF_GET_NUM_PARAMETERS, 0).UIntValue, kParameterCount);
    for (uint32_t index = 0; index < kParameterCount; ++index) {
        const ExpectedParameter& expected = kParameters[index];
        SCOPED_TRACE(expected.name);
        const char* name = static_cast<const char*>(Call(FF_GET_PARAMETER_NAME, index).PointerValue);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, expected.name);
        EXPECT_EQ(Call(FF_GET_PARAMETER_TYPE, index).UIntValue, expected.type);
        EXPECT_EQ(FFMixedToFloat(Call(FF_GET_PARAMETER_DEFAULT, index)), expected.defaultValue);
        EXPECT_EQ(Call(FF_GET_NUM_PARAMETER_ELEMENTS, index).UIntValue, expected.elements);
        // Every kind is expected to answer usage 0 and visibility true.
        EXPECT_EQ(Call(FF_GET_PARAMETER_USAGE, index).UIntValue, 0u);
        EXPECT_EQ(Call(FF_GET_PARAMETER_VISIBILITY, index).UIntValue, FF_TRUE);

        // The range is filled with -5 beforehand, so a call that reports success without writing
        // anything fails the min and max checks.
        GetRangeStruct range = {index, {-5.0f, -5.0f}};
        EXPECT_EQ(CallWith(FF_GET_RANGE, &range).UIntValue, FF_SUCCESS);
        EXPECT_EQ(range.range.min, expected.min);
        EXPECT_EQ(range.range.max, expected.max);

        // The buffer starts zeroed and one byte is kept back from maxToWrite. The copied name is
        // therefore always terminated, even though the plug-in writes no terminator; the longest,
        // "Quiet Start", fits easily.
        char buffer[32] = {};
        GetStringStruct request = {index, {buffer, sizeof buffer - 1}};
        EXPECT_EQ(CallWith(FF_GET_PARAM_DISPLAY_NAME, &request).UIntValue, FF_SUCCESS);
        EXPECT_STREQ(buffer, expected.displayName);

        // A boolean or an event has no labels to ask for.
        GetParameterElementNameStruct element = {index, 0};
        // Only parameters without labels are probed here. Mode's labels are counted through the
        // host library's options in the next test.
        if (expected.elements == 0) {
            EXPECT_EQ(CallWith(FF_GET_PARAMETER_ELEMENT_NAME, &element).PointerValue, nullptr);
            EXPECT_EQ(CallWith(FF_GET_PARAMETER_ELEMENT_VALUE, &element).UIntValue, FF_FAIL);
        }
    }
    // An index equal to the count is one past the last parameter, so the call must fail.
    EXPECT_EQ(Call(FF_GET_PARAMETER_TYPE, kParameterCount).UIntValue, FF_FAIL);
}

TEST_F(ParamKindsPlugin, TheHostLibraryDescribesEveryKind)
{
    // This table is what the host library read from the plug-in. It is checked against the same
    // rows that plugMain answered directly above.
    const std::vector<ffglhost::ParameterInfo>& table = library->Parameters();
    ASSERT_EQ(table.size(), kParameterCount);
    for (uint32_t index = 0; index < kParameterCount; ++index) {
        const ExpectedParameter& expected = kParameters[index];
        const ffglhost::ParameterInfo& read = table[index];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(read.name, expected.name);
        EXPECT_EQ(read.displayName, expected.displayName);
        EXPECT_EQ(read.typeCode, expected.type);
        EXPECT_EQ(read.kind, expected.kind);
        EXPECT_EQ(read.defaultValue, expected.defaultValue);
        // Every kind except Option must come with a range. An option may have none, and a range is
        // compared only when one is present.
        ASSERT_TRUE(read.range.has_value() || expected.kind == ffglhost::ParameterKind::Option);
        if (read.range) {
            EXPECT_EQ(read.range->minimum, expected.min);
            EXPECT_EQ(read.range->maximum, expected.max);
        }
        EXPECT_EQ(read.options.size(), expected.elements);
    }
    // Rows 2 and 3 are Enabled and Flash.
    EXPECT_STREQ(ffglhost::ParameterKindName(table[2].kind), "boolean");
    EXPECT_STREQ(ffglhost::ParameterKindName(table[3].kind), "event");
}

// What a user sees of them: ffgl-render's table of parameters, one row per parameter with
// its kind, default and range.
TEST(ParamKindsInfo, FfglRenderListsBooleansAndEvents)
{
    // Runs the ffgl-render executable as a child process and parses its standard output. A nonzero
    // exit fails the test and shows its standard error.
    const hosttest::ProcessResult result =
        hosttest::RunProcess(hosttest::FfglRenderExecutable(), {"info", PARAM_KINDS_PLUGIN});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : hosttest::SplitLines(result.standardOutput)) {
        // Columns are two or more blanks apart.
        const std::string trimmed = std::regex_replace(line, std::regex("^ +| +$"), "");
        // With -1 the iterator yields the text between separators. Once a line's outer blanks are
        // trimmed, no row starts or ends with an empty cell. Single blanks inside a cell, as in
        // "Quiet Start" or "0 .. 1", stay part of that cell.
        const std::regex separator(" {2,}");
        rows.emplace_back(std::sregex_token_iterator(trimmed.begin(), trimmed.end(), separator, -1),
                          std::sregex_token_iterator());
    }
    // Returns the first row whose first cell equals the index, or an empty vector if there is
    // none. A missing row then fails the comparison instead of reading past the table.
    auto row = [&](const std::string& index) {
        for (const auto& cells : rows)
            if (!cells.empty() && cells.front() == index)
                return cells;
        return std::vector<std::string>{};
    };
    using Cells = std::vector<std::string>;
    // The cells are index, name, display name, kind, default and range.
    EXPECT_EQ(row("2"), (Cells{"2", "Enabled", "Enabled", "boolean", "1", "0 .. 1"}));
    EXPECT_EQ(row("3"), (Cells{"3", "Flash", "Flash", "event", "0", "0 .. 1"}));
    EXPECT_EQ(row("4"), (Cells{"4", "Quiet_Start", "Quiet Start", "boolean", "0", "0 .. 1"}));
}

} // namespace
