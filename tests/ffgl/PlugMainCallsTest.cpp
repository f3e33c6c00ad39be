// plugMain answered call by call, without any GL context: the calls a host makes before
// instantiating, and calls a careless host makes at any time. None of them may make a GL
// call; every one is counted, from loading the library to unloading it.
#include "GlCallCount.h"

#include "ffglhost/PluginLibrary.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The VORGLIMBO_PLUGIN environment variable chooses the library. Otherwise the bare file name is
// handed to the loader.
std::string PluginPath()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    return path ? path : "VorGlimbo.so";
}

// Counting starts before the library loads and is checked only after it is unloaded. Whatever the
// library does on load, in plugMain and on unload is therefore counted.
class PlugMainWithoutContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The prototype never gets a context.
        ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
        // The counter must exist before Load so that any GL call made while loading is counted.
        glCalls.emplace();
        auto loaded = ffglhost::PluginLibrary::Load(PluginPath());
        ASSERT_TRUE(loaded) << loaded.Error();
        library = loaded.Take();
    }

    void TearDown() override
    {
        // The library is released before the check so that its DEINITIALISE and unload fall inside
        // the counted span. Only after that is the counter itself reset.
        library.reset(); // DEINITIALISE and unload
        EXPECT_EQ(glCalls->Calls(), 0) << "GL calls without a context: " << glCalls->Describe();
        glCalls.reset();
    }

    // The three overloads take a ready FFMixed, a 32-bit value or a pointer. The instance defaults
    // to null, so a call goes to plugMain's global part unless a handle is given.
    FFMixed Call(uint32_t code, FFMixed input, void* instance = nullptr)
    {
        return library->Call(code, input, instance);
    }
    FFMixed Call(uint32_t code, uint32_t value, void* instance = nullptr)
    {
        return library->Call(code, FFMixedFromUInt(value), instance);
    }
    FFMixed CallWith(uint32_t code, const void* pointer, void* instance = nullptr)
    {
        return library->Call(code, FFMixedFromPointer(pointer), instance);
    }

    // The counter is held in an optional so that SetUp and TearDown can start and end it around
    // the library's lifetime.
    std::optional<testsupport::GlCallCount> glCalls;
    std::unique_ptr<ffglhost::PluginLibrary> library;
};

TEST_F(PlugMainWithoutContext, PrototypeLifeCycleCanRepeat)
{
    // INITIALISE_V2 again keeps the one prototype, which stays until the host library's
    // initialisation and this one are both undone; then a fresh one works.
    EXPECT_EQ(Call(FF_INITIALISE_V2, 0u).UIntValue, FF_SUCCESS);
    // 26 is the plug-in's parameter count. Loading initialised once, so the extra INITIALISE_V2
    // makes two. The first DEINITIALISE leaves one, and queries still answer.
    EXPECT_EQ(Call(FF_GET_NUM_PARAMETERS, 0u).UIntValue, 26u);
    EXPECT_EQ(Call(FF_DEINITIALISE, 0u).UIntValue, FF_SUCCESS);
    EXPECT_EQ(Call(FF_GET_NUM_PARAMETERS, 0u).UIntValue, 26u);
    EXPECT_EQ(Call(FF_DEINITIALISE, 0u).UIntValue, FF_SUCCESS);
    // Without a prototype there is nothing to answer parameter queries from.
    EXPECT_EQ(Call(FF_GET_NUM_PARAMETERS, 0u).UIntValue, FF_FAIL);
    EXPECT_EQ(Call(FF_GET_PARAMETER_NAME, 0u).PointerValue, nullptr);
    // After the prototype is gone, a fresh INITIALISE_V2 makes a new one, and the count answers
    // again. TearDown's DEINITIALISE then balances it.
    EXPECT_EQ(Call(FF_INITIALISE_V2, 0u).UIntValue, FF_SUCCESS);
    EXPECT_EQ(Call(FF_GET_NUM_PARAMETERS, 0u).UIntValue, 26u);
    // None of these calls may log anything, the failing ones included.
    EXPECT_TRUE(library->LogLines().empty());
}

TEST_F(PlugMainWithoutContext, UnknownAndRetiredCodesFail)
{
    // 1, 3, 11, 12, 14 served CPU frames in older hosts; this plug-in is GL-only.
    for (uint32_t code : {1u, 3u, 11u, 12u, 14u, 24u, 30u, 43u, 44u, 52u, 200u, 0xFFFFFFFFu}) {
        // Each of these codes, up to the largest 32-bit value, must answer FF_FAIL.
        SCOPED_TRACE(code);
        EXPECT_EQ(Call(code, 0u).UIntValue, FF_FAIL);
    }
}

TEST_F(PlugMainWithoutContext, CapabilitiesAndInputStatus)
{
    // SET_TIME is supported, and both the minimum and the maximum number of input frames answer 1.
    EXPECT_EQ(Call(FF_GET_PLUGIN_CAPS, uint32_t(FF_CAP_SET_TIME)).UIntValue, FF_SUPPORTED);
    EXPECT_EQ(Call(FF_GET_PLUGIN_CAPS, uint32_t(FF_CAP_MINIMUM_INPUT_FRAMES)).UIntValue, 1u);
    EXPECT_EQ(Call(FF_GET_PLUGIN_CAPS, uint32_t(FF_CAP_MAXIMUM_INPUT_FRAMES)).UIntValue, 1u);
    EXPECT_EQ(Call(FF_GET_PLUGIN_CAPS, uint32_t(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION)).UIntValue, FF_UNSUPPORTED);
    EXPECT_EQ(Call(FF_GET_PLUGIN_CAPS, 77u).UIntValue, FF_UNSUPPORTED);
    // The plug-in offers no short name. A thumbnail request fails even when its record is given.
    EXPECT_EQ(Call(FF_GET_PLUGIN_SHORT_NAME, 0u).PointerValue, nullptr);
    GetThumbnailStruct thumbnail = {16, 16, nullptr};
    EXPECT_EQ(CallWith(FF_GET_THUMBNAIL, &thumbnail).UIntValue, FF_FAIL);
}

TEST_F(PlugMainWithoutContext, OutOfRangeIndicesFail)
{
    // 26 is one past the last parameter index. Every query with these indices answers with its
    // kind of failure: a null pointer for names, FF_FAIL otherwise.
    for (uint32_t index : {26u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Call(FF_GET_PARAMETER_NAME, index).PointerValue, nullptr);
        EXPECT_EQ(Call(FF_GET_PARAMETER_DEFAULT, index).UIntValue, FF_FAIL);
        EXPECT_EQ(Call(FF_GET_PARAMETER_TYPE, index).UIntValue, FF_FAIL);
        EXPECT_EQ(Call(FF_GET_NUM_PARAMETER_ELEMENTS, index).UIntValue, FF_FAIL);
        EXPECT_EQ(Call(FF_GET_PARAMETER_USAGE, index).UIntValue, FF_FAIL);
        EXPECT_EQ(Call(FF_GET_PARAMETER_VISIBILITY, index).UIntValue, FF_FAIL);
        GetRangeStruct range = {index, {-5.0f, -5.0f}};
        EXPECT_EQ(CallWith(FF_GET_RANGE, &range).UIntValue, FF_FAIL);
        GetParameterElementNameStruct element = {index, 0};
        EXPECT_EQ(CallWith(FF_GET_PARAMETER_ELEMENT_NAME, &element).PointerValue, nullptr);
        EXPECT_EQ(CallWith(FF_GET_PARAMETER_ELEMENT_VALUE, &element).UIntValue, FF_FAIL);
    }
    // Element indices past the labels, and elements of a range parameter.
    for (GetParameterElementNameStruct element :
         {GetParameterElementNameStruct{8, 2}, GetParameterElementNameStruct{16, 12},
          GetParameterElementNameStruct{0, 0}}) {
        // Each record is {parameter index, element index}. Every one must fail both for the
        // element name and for the element value.
        EXPECT_EQ(CallWith(FF_GET_PARAMETER_ELEMENT_NAME, &element).PointerValue, nullptr);
        EXPECT_EQ(CallWith(FF_GET_PARAMETER_ELEMENT_VALUE, &element).UIntValue, FF_FAIL);
    }
}

TEST_F(PlugMainWithoutContext, NullRecordsFail)
{
    // Calls whose input is a record pointer must fail on null. INSTANTIATE_GL without a viewport
    // answers a null instance.
    for (uint32_t code :
         {FF_GET_RANGE, FF_GET_PARAM_GROUP, FF_GET_PARAM_DISPLAY_NAME, FF_SET_PARAMETER_ELEMENT_VALUE}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CallWith(code, nullptr).UIntValue, FF_FAIL);
    }
    EXPECT_EQ(CallWith(FF_GET_PARAMETER_ELEMENT_NAME, nullptr).PointerValue, nullptr);
    EXPECT_EQ(CallWith(FF_GET_PARAMETER_ELEMENT_VALUE, nullptr).UIntValue, FF_FAIL);
    EXPECT_EQ(CallWith(FF_INSTANTIATE_GL, nullptr).PointerValue, nullptr);
}

// The prototype exists but no instance is passed, so each of these instance calls must fail.
TEST_F(PlugMainWithoutContext, InstanceCallsWithoutAnInstanceFail)
{
    const double seconds = 1.0;
    SetBeatinfoStruct beat = {120.0f, 0.5f};
    SetParameterStruct set = {0, FFMixedFromFloat(0.5f)};
    const struct {
        uint32_t code;
        FFMixed input;
    } calls[] = {
        {FF_SET_PARAMETER, FFMixedFromPointer(&set)},
        {FF_GET_PARAMETER, FFMixedFromUInt(0)},
        {FF_GET_INPUT_STATUS, FFMixedFromUInt(0)},
        {FF_PROCESS_OPENGL, FFMixedFromPointer(nullptr)},
        {FF_DEINSTANTIATE_GL, FFMixedFromUInt(0)},
        {FF_SET_TIME, FFMixedFromPointer(&seconds)},
        {FF_CONNECT, FFMixedFromUInt(0)},
        {FF_RESIZE, FFMixedFromPointer(nullptr)},
        {FF_SET_BEATINFO, FFMixedFromPointer(&beat)},
        {FF_SET_SAMPLERATE, FFMixedFromUInt(48000)},
        {FF_ENABLE_PLUGIN_CAP, FFMixedFromUInt(FF_CAP_SET_TIME)},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.code);
        EXPECT_EQ(Call(call.code, call.input).UIntValue, FF_FAIL);
    }
    // GET_PARAMETER_DISPLAY answers a string, so its failure is a null pointer rather than
    // FF_FAIL.
    EXPECT_EQ(Call(FF_GET_PARAMETER_DISPLAY, 0u).PointerValue, nullptr);
}

// Every function code of the interface, made to fail the way it can fail here, answers with
// its kind of failure: a null pointer where the answer is a pointer, FF_FAIL (the whole
// 64-bit value, upper half zero) everywhere else. GET_INFO, GET_EXTENDED_INFO,
// INITIALISE_V2 and DEINITIALISE cannot be made to fail in a working plug-in.
TEST_F(PlugMainWithoutContext, EveryFunctionCodeFailsWithItsKindOfFailure)
{
    // The WithPrototype rows run first. The loop then DEINITIALISEs once before the
    // WithoutPrototype rows, and one call is enough because loading made the only prototype.
    enum class When { WithPrototype, WithoutPrototype };
    const double seconds = 1.0;
    SetBeatinfoStruct beat = {120.0f, 0.5f};
    SetParameterStruct set = {0, FFMixedFromFloat(0.5f)};
    GetThumbnailStruct thumbnail = {16, 16, nullptr};
    GetParameterElementNameStruct element = {0, 0};
    const FFMixed null = FFMixedFromPointer(nullptr);
    // FF_FAIL widened into the whole union, so that comparing the union's pointer view covers all
    // 64 bits.
    const FFMixed fail = FFMixedFromUInt(FF_FAIL);
    const struct {
        uint32_t code;
        When when;
        FFMixed input;
        FFMixed expected;
    } calls[] = {
        // Parameter queries: nothing to answer from without the prototype.
        {FF_GET_NUM_PARAMETERS, When::WithoutPrototype, FFMixedFromUInt(0), fail},
        {FF_GET_PARAMETER_NAME, When::WithoutPrototype, FFMixedFromUInt(0), null},
        {FF_GET_PARAMETER_DEFAULT, When::WithoutPrototype, FFMixedFromUInt(0), fail},
        {FF_GET_PARAMETER_TYPE, When::WithoutPrototype, FFMixedFromUInt(0), fail},
        {FF_GET_NUM_PARAMETER_ELEMENTS, When::WithoutPrototype, FFMixedFromUInt(8), fail},
        {FF_GET_PARAMETER_ELEMENT_NAME, When::WithoutPrototype, FFMixedFromPointer(&element), null},
        {FF_GET_PARAMETER_ELEMENT_VALUE, When::WithoutPrototype, FFMixedFromPointer(&element), fail},
        {FF_GET_PARAMETER_USAGE, When::WithoutPrototype, FFMixedFromUInt(0), fail},
        {FF_GET_PARAMETER_VISIBILITY, When::WithoutPrototype, FFMixedFromUInt(0), fail},
        {FF_GET_NUM_ELEMENT_SEPARATORS, When::WithoutPrototype, FFMixedFromUInt(0), fail},
        {FF_GET_SEPARATOR_ELEMENT_INDEX, When::WithoutPrototype, FFMixedFromUInt(0), fail},
        {FF_GET_PLUGIN_CAPS, When::WithoutPrototype, FFMixedFromUInt(FF_CAP_SET_TIME), fail},
        // Out of range or without their record.
        {FF_GET_RANGE, When::WithPrototype, null, fail},
        {FF_GET_PARAM_GROUP, When::WithPrototype, null, fail},
        {FF_GET_PARAM_DISPLAY_NAME, When::WithPrototype, null, fail},
        {FF_SET_PARAMETER_ELEMENT_VALUE, When::WithPrototype, null, fail},
        {FF_INSTANTIATE_GL, When::WithPrototype, null, null},
        {FF_INSTANTIATE_GL, When::WithoutPrototype, null, null},
        // Never offered.
        {FF_GET_PLUGIN_SHORT_NAME, When::WithPrototype, null, null},
        {FF_GET_THUMBNAIL, When::WithPrototype, FFMixedFromPointer(&thumbnail), fail},
        // Instance calls without an instance.
        {FF_GET_PARAMETER_DISPLAY, When::WithPrototype, FFMixedFromUInt(0), null},
        {FF_SET_PARAMETER, When::WithPrototype, FFMixedFromPointer(&set), fail},
        {FF_GET_PARAMETER, When::WithPrototype, FFMixedFromUInt(0), fail},
        {FF_GET_INPUT_STATUS, When::WithPrototype, FFMixedFromUInt(0), fail},
        {FF_PROCESS_OPENGL, When::WithPrototype, null, fail},
        {FF_DEINSTANTIATE_GL, When::WithPrototype, FFMixedFromUInt(0), fail},
        {FF_SET_TIME, When::WithPrototype, FFMixedFromPointer(&seconds), fail},
        {FF_CONNECT, When::WithPrototype, FFMixedFromUInt(0), fail},
        {FF_DISCONNECT, When::WithPrototype, FFMixedFromUInt(0), fail},
        {FF_RESIZE, When::WithPrototype, null, fail},
        {FF_SET_BEATINFO, When::WithPrototype, FFMixedFromPointer(&beat), fail},
        {FF_SET_HOSTINFO, When::WithPrototype, null, fail},
        {FF_SET_SAMPLERATE, When::WithPrototype, FFMixedFromUInt(48000), fail},
        {FF_GET_PARAMETER_EVENTS, When::WithPrototype, null, fail},
        {FF_ENABLE_PLUGIN_CAP, When::WithPrototype, FFMixedFromUInt(FF_CAP_SET_TIME), fail},
    };
    for (When when : {When::WithPrototype, When::WithoutPrototype}) {
        if (when == When::WithoutPrototype) {
            ASSERT_EQ(Call(FF_DEINITIALISE, 0u).UIntValue, FF_SUCCESS);
        }
        for (const auto& call : calls) {
            if (call.when != when)
                continue;
            SCOPED_TRACE(call.code);
            const FFMixed answer = Call(call.code, call.input);
            // Comparing PointerValue rather than UIntValue compares the whole union. A failure
            // code with anything in its upper half therefore fails the test.
            EXPECT_EQ(answer.PointerValue, call.expected.PointerValue);
        }
    }
}

TEST_F(PlugMainWithoutContext, ZeroSizeViewportIsRefused)
{
    // A zero width, a zero height or both are refused with a null instance before any GL work.
    for (FFGLViewportStruct viewport :
         {FFGLViewportStruct{0, 0, 0, 0}, FFGLViewportStruct{0, 0, 64, 0}, FFGLViewportStruct{0, 0, 0, 64}}) {
        EXPECT_EQ(CallWith(FF_INSTANTIATE_GL, &viewport).PointerValue, nullptr);
    }
}

TEST_F(PlugMainWithoutContext, StringRequestsCopyAtMostMaxToWriteWithoutTerminator)
{
    char buffer[32];
    auto request = [&](uint32_t code, uint32_t parameter, uint32_t maxToWrite) {
        // The buffer is filled with '#' before every request. The first '#' after the copied text
        // shows where writing stopped and that no terminator was added.
        std::memset(buffer, '#', sizeof buffer);
        GetStringStruct get = {parameter, {buffer, maxToWrite}};
        return CallWith(code, &get).UIntValue;
    };
    // "Render_Scale" shows as "Render Scale".
    EXPECT_EQ(request(FF_GET_PARAM_DISPLAY_NAME, 22, 32), FF_SUCCESS);
    EXPECT_EQ(std::string(buffer, 13), "Render Scale#");
    EXPECT_EQ(request(FF_GET_PARAM_DISPLAY_NAME, 22, 6), FF_SUCCESS);
    EXPECT_EQ(std::string(buffer, 7), "Render#");
    EXPECT_EQ(request(FF_GET_PARAM_DISPLAY_NAME, 22, 0), FF_FAIL);
    EXPECT_EQ(request(FF_GET_PARAM_DISPLAY_NAME, 26, 32), FF_FAIL);
    // Groups are empty: nothing is written.
    EXPECT_EQ(request(FF_GET_PARAM_GROUP, 0, 32), FF_SUCCESS);
    EXPECT_EQ(buffer[0], '#');
    // A null address fails even though room is given.
    GetStringStruct nullAddress = {0, {nullptr, 32}};
    EXPECT_EQ(CallWith(FF_GET_PARAM_DISPLAY_NAME, &nullAddress).UIntValue, FF_FAIL);
}

TEST_F(PlugMainWithoutContext, FloatsTravelAsTheirBitPattern)
{
    // The upper half of the 64-bit union must never carry garbage.
    const FFMixed value = Call(FF_GET_PARAMETER_DEFAULT, 4u); // Boil, 8
    EXPECT_EQ(FFMixedToFloat(value), 8.0f);
    const FFMixed option = Call(FF_GET_PARAMETER_DEFAULT, 19u); // Scope, "Person"
    EXPECT_EQ(FFMixedToFloat(option), 1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(option.PointerValue) >> 32, 0u);
}

// The counting sees every GL function the plug-in can reach: each plain GL export it
// imports binds to this executable's counting version, each GLEW entry point it imports is
// replaced while counting.
TEST(GlCallCounting, CoversEveryGlSymbolThePluginImports)
{
    // nm lists the dynamic symbols the plug-in imports. The last word of each line is the name,
    // and any version suffix from '@' onward is cut off.
    const std::string command = "nm -D --undefined-only '" + PluginPath() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> uncounted;
    int glSymbols = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string symbol = line;
        symbol = symbol.substr(symbol.find_last_of(' ') + 1);
        symbol = symbol.substr(0, symbol.find_first_of("@\n"));
        // Two shapes count as GL names: GLEW's "__glew" entry points, and "gl" followed by an
        // upper-case letter, as in glBindTexture. Other names that merely begin with lower-case
        // "gl" are skipped.
        const bool glewEntry = symbol.rfind("__glew", 0) == 0;
        const bool plainExport = symbol.size() > 2 && symbol.rfind("gl", 0) == 0 && std::isupper(symbol[2]);
        if (!glewEntry && !plainExport)
            continue;
        ++glSymbols;
        const bool counted = glewEntry ? testsupport::GlCallCount::CountsGlewEntryPoint(symbol)
                                       : testsupport::GlCallCount::CountsPlainExport(symbol);
        if (!counted)
            uncounted.push_back(symbol);
    }
    // pclose returns nm's exit status, and 0 means the listing ran to its end.
    EXPECT_EQ(pclose(pipe), 0);
    // glGetIntegerv, glBindTexture, glGenQueries, ... at the very least.
    EXPECT_GT(glSymbols, 10);
    EXPECT_EQ(uncounted, std::vector<std::string>{});
}

} // namespace
