// libFuzzer target: plugMain without a GL context. Each input is a script of information,
// parameter and capability calls (and INITIALISE_V2 / DEINITIALISE between them) with
// fuzzed codes, indices and records. Checked beyond the sanitizers: what the interface
// promises for each answer, and that strings are written within the space the host gave.
#include "FuzzInput.h"
#include "FuzzPlugin.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using fxfuzz::Bits;
using fxfuzz::CheckReturnedText;
using fxfuzz::FuzzInput;
using fxfuzz::Violation;

namespace {

// Set once by LLVMFuzzerInitialize from the plug-in's exported plugMain; every call here passes a
// null instance.
FF_Main_FuncPtr g_plugMain = nullptr;

// Longest name or label a plug-in can sensibly hand back.
constexpr size_t kMaxReturnedText = 4096;

// Every code of the interface that needs no GL context, and a few that need an instance
// (sent without one they must fail).
const uint32_t kCodes[] = {FF_GET_INFO,
                           FF_INITIALISE_V2,
                           FF_DEINITIALISE,
                           FF_GET_NUM_PARAMETERS,
                           FF_GET_PARAMETER_NAME,
                           FF_GET_PARAMETER_DEFAULT,
                           FF_GET_PARAMETER_DISPLAY,
                           FF_SET_PARAMETER,
                           FF_GET_PARAMETER,
                           FF_GET_PLUGIN_CAPS,
                           FF_GET_EXTENDED_INFO,
                           FF_GET_PARAMETER_TYPE,
                           FF_GET_INPUT_STATUS,
                           FF_SET_TIME,
                           FF_CONNECT,
                           FF_DISCONNECT,
                           FF_GET_NUM_PARAMETER_ELEMENTS,
                           FF_GET_PARAMETER_USAGE,
                           FF_GET_PLUGIN_SHORT_NAME,
                           FF_GET_PARAMETER_ELEMENT_NAME,
                           FF_GET_PARAMETER_ELEMENT_VALUE,
                           FF_SET_PARAMETER_ELEMENT_VALUE,
                           FF_SET_BEATINFO,
                           FF_SET_HOSTINFO,
                           FF_SET_SAMPLERATE,
                           FF_GET_RANGE,
                           FF_GET_THUMBNAIL,
                           FF_GET_PARAMETER_VISIBILITY,
                           FF_GET_PARAMETER_EVENTS,
                           FF_GET_NUM_ELEMENT_SEPARATORS,
                           FF_GET_SEPARATOR_ELEMENT_INDEX,
                           FF_ENABLE_PLUGIN_CAP,
                           FF_GET_PARAM_GROUP,
                           FF_GET_PARAM_DISPLAY_NAME,
                           FF_RESIZE,
                           FF_DEINSTANTIATE_GL,
                           FF_PROCESS_OPENGL};

FFMixed Call(uint32_t code, FFMixed input)
{
    // No instance is ever passed, so every instance call in this target is made without one.
    return g_plugMain(code, input, nullptr);
}

// What the script knows about the plug-in's state, to judge answers.
struct Known {
    // True from a successful INITIALISE_V2 until the last matching DEINITIALISE resets Known.
    bool initialised = false;
    // Read from GET_NUM_PARAMETERS after each INITIALISE_V2; it bounds which indices count as
    // existing and where Index aims.
    uint32_t parameterCount = 0;
    // Every INITIALISE_V2 needs its own DEINITIALISE before the prototype goes.
    uint32_t initialisations = 0;
};

// A GetStringStruct whose target is exactly maxToWrite bytes on the heap, so that writing
// one byte more is an address-sanitizer report.
struct StringRequest {
    // Owns the string target; it is null when the size is zero or, one time in sixteen, even when
    // a size was chosen.
    std::unique_ptr<char[]> buffer;
    GetStringStruct record{};
};

StringRequest MakeStringRequest(FuzzInput& in, uint32_t parameterCount)
{
    StringRequest request;
    request.record.parameterNumber = in.Index(parameterCount);
    // One request in four gets zero bytes, the rest 1..64; e.g. byte 9 gives 1 + 9 % 64 = 10
    // bytes.
    const uint32_t size = in.Below(4) == 0 ? 0 : 1 + in.Byte() % 64;
    if (size > 0 && in.Below(16) != 0)
        request.buffer.reset(new char[size]);
    // maxToWrite may be non-zero while the address is null, which StringQuery then expects to
    // fail.
    request.record.stringTarget.address = request.buffer.get();
    request.record.stringTarget.maxToWrite = size;
    return request;
}

void ExpectFail(const char* what, FFMixed answer)
{
    // Compares the raw bits, so an answer that only means failure as a float still counts as a
    // violation.
    if (Bits(answer) != FF_FAIL)
        Violation(std::string(what) + " should have failed, answered " + std::to_string(Bits(answer)));
}

void ExpectNull(const char* what, FFMixed answer)
{
    if (answer.PointerValue != nullptr)
        Violation(std::string(what) + " should have answered null");
}

void CheckInformation()
{
    // Both information codes lead here, so every call reads both records; the basic record must
    // exist, the extended one may be null.
    const FFMixed info = Call(FF_GET_INFO, FFMixedFromUInt(0));
    const auto* record = static_cast<const PluginInfoStruct*>(info.PointerValue);
    if (!record)
        Violation("GET_INFO answered null");
    // Only the major version is held to 2.
    if (record->APIMajorVersion != 2)
        Violation("GET_INFO: API major version " + std::to_string(record->APIMajorVersion));
    const FFMixed extended = Call(FF_GET_EXTENDED_INFO, FFMixedFromUInt(0));
    if (const auto* more = static_cast<const PluginExtendedInfoStruct*>(extended.PointerValue)) {
        if (more->Description)
            CheckReturnedText("GET_EXTENDED_INFO description", FFMixedFromPointer(more->Description), kMaxReturnedText);
        if (more->About)
            CheckReturnedText("GET_EXTENDED_INFO about", FFMixedFromPointer(more->About), kMaxReturnedText);
    }
}

// One call by index (GET_PARAMETER_NAME, _DEFAULT, _TYPE, ...): inside the table it
// answers, outside (or before INITIALISE_V2) it fails.
void IndexQuery(uint32_t code, uint32_t index, const Known& known)
{
    const FFMixed answer = Call(code, FFMixedFromUInt(index));
    // Before INITIALISE_V2 no index counts as existing, whatever the plug-in's parameter count
    // would be.
    const bool exists = known.initialised && index < known.parameterCount;
    const bool returnsText = code == FF_GET_PARAMETER_NAME;
    if (!exists) {
        // Out of range, the name query must answer null, most others FF_FAIL; the separator codes
        // are left unjudged.
        if (returnsText)
            ExpectNull("GET_PARAMETER_NAME out of range", answer);
        else if (code != FF_GET_NUM_ELEMENT_SEPARATORS && code != FF_GET_SEPARATOR_ELEMENT_INDEX)
            ExpectFail("a parameter query out of range", answer);
        return;
    }
    // In range, the name must be terminated text, the type must not fail and the default must be
    // finite; other index queries are not judged.
    if (returnsText)
        CheckReturnedText("GET_PARAMETER_NAME", answer, kMaxReturnedText);
    else if (code == FF_GET_PARAMETER_TYPE && Bits(answer) == FF_FAIL)
        Violation("GET_PARAMETER_TYPE failed for parameter " + std::to_string(index));
    else if (code == FF_GET_PARAMETER_DEFAULT && !std::isfinite(FFMixedToFloat(answer)))
        Violation("GET_PARAMETER_DEFAULT is not finite for parameter " + std::to_string(index));
}

void ElementQuery(uint32_t code, FuzzInput& in, const Known& known)
{
    // The element number is aimed around 8 entries, so it can be inside, just past or far beyond.
    GetParameterElementNameStruct request{in.Index(known.parameterCount), in.Index(8)};
    // One call in sixteen passes a null record.
    const FFMixed answer = Call(code, in.Below(16) == 0 ? FFMixedFromPointer(nullptr) : FFMixedFromPointer(&request));
    // A null name is accepted; only a returned pointer is checked for a terminator.
    if (code == FF_GET_PARAMETER_ELEMENT_NAME && answer.PointerValue)
        CheckReturnedText("GET_PARAMETER_ELEMENT_NAME", answer, kMaxReturnedText);
    // A failing answer is not read as a float; any other answer must be a finite number.
    if (code == FF_GET_PARAMETER_ELEMENT_VALUE && Bits(answer) != FF_FAIL && !std::isfinite(FFMixedToFloat(answer)))
        Violation("GET_PARAMETER_ELEMENT_VALUE is not finite");
}

void RangeQuery(FuzzInput& in, const Known& known)
{
    GetRangeStruct request{};
    request.parameterNumber = in.Index(known.parameterCount);
    // The range starts as fuzzed floats, possibly NaN or reversed, so a plug-in that succeeds
    // without writing it fails the check below.
    request.range = {in.Float(), in.Float()};
    const FFMixed answer =
        Call(FF_GET_RANGE, in.Below(16) == 0 ? FFMixedFromPointer(nullptr) : FFMixedFromPointer(&request));
    // Existence is judged from the index only, so an existing parameter with a null record is
    // judged by the range values the record was prefilled with.
    const bool exists = known.initialised && request.parameterNumber < known.parameterCount;
    if (!exists) {
        ExpectFail("GET_RANGE out of range", answer);
        return;
    }
    if (Bits(answer) == FF_SUCCESS && (!std::isfinite(request.range.min) || !std::isfinite(request.range.max) ||
                                       request.range.min > request.range.max))
        Violation("GET_RANGE gave a range that is not finite and ordered");
}

void StringQuery(uint32_t code, FuzzInput& in, const Known& known)
{
    StringRequest request = MakeStringRequest(in, known.parameterCount);
    // A null record, a non-existent parameter or a null target must all fail.
    const bool nullRecord = in.Below(16) == 0;
    const FFMixed answer = Call(code, nullRecord ? FFMixedFromPointer(nullptr) : FFMixedFromPointer(&request.record));
    const bool exists = known.initialised && request.record.parameterNumber < known.parameterCount;
    // A zero-byte target with an address may succeed or fail; a larger one for an existing
    // parameter must succeed and must not write past maxToWrite.
    if (nullRecord || !exists || !request.record.stringTarget.address)
        ExpectFail("a string request without a parameter or a target", answer);
    else if (request.record.stringTarget.maxToWrite > 0 && Bits(answer) != FF_SUCCESS)
        Violation("a string request for parameter " + std::to_string(request.record.parameterNumber) + " failed");
}

// Calls that act on an instance, sent without one.
void WithoutInstance(uint32_t code, FuzzInput& in)
{
    // All records are built before the switch, so the same bytes are consumed for every code and
    // the rest of the script does not shift with the code chosen.
    SetParameterStruct parameter{in.U32(), FFMixedFromFloat(in.Float())};
    double seconds = in.Double();
    SetBeatinfoStruct beat{in.Float(), in.Float()};
    FFGLViewportStruct viewport{0, 0, 1u + in.Byte(), 1u + in.Byte()};
    void* record = nullptr;
    switch (code) {
    case FF_SET_PARAMETER:
        record = &parameter;
        break;
    case FF_SET_TIME:
        record = &seconds;
        break;
    case FF_SET_BEATINFO:
        record = &beat;
        break;
    case FF_RESIZE:
        record = &viewport;
        break;
    default:
        break;
    }
    // Codes without a record get a fuzzed 32-bit number as their argument.
    const FFMixed input = record ? FFMixedFromPointer(record) : FFMixedFromUInt(in.U32());
    const FFMixed answer = Call(code, input);
    // The display query answers text, so without an instance it must be null; every other code
    // must fail.
    if (code == FF_GET_PARAMETER_DISPLAY)
        ExpectNull("GET_PARAMETER_DISPLAY without an instance", answer);
    else
        ExpectFail("an instance call without an instance", answer);
}

void RunCall(FuzzInput& in, Known& known)
{
    // Mostly codes of the interface; now and then any number at all.
    const bool anyCode = in.Below(16) == 0;
    // With byte % 16 == 0 the code is any 32-bit number, which may still match a known code and
    // then takes that code's path.
    const uint32_t code = anyCode ? in.U32() : kCodes[in.Below(sizeof kCodes / sizeof kCodes[0])];
    switch (code) {
    case FF_GET_INFO:
    case FF_GET_EXTENDED_INFO:
        CheckInformation();
        return;
    case FF_INITIALISE_V2:
        // INITIALISE_V2 must succeed whatever its argument; each success adds one initialisation
        // to undo.
        if (Bits(Call(code, FFMixedFromUInt(in.U32()))) != FF_SUCCESS)
            Violation("INITIALISE_V2 failed");
        known.initialised = true;
        ++known.initialisations;
        known.parameterCount = Bits(Call(FF_GET_NUM_PARAMETERS, FFMixedFromUInt(0)));
        // More than 4096 parameters, or the failure value, is treated as a broken answer.
        if (known.parameterCount == FF_FAIL || known.parameterCount > 4096)
            Violation("GET_NUM_PARAMETERS answered " + std::to_string(known.parameterCount));
        return;
    case FF_DEINITIALISE:
        Call(code, FFMixedFromUInt(0));
        // Known is reset only when the last initialisation is undone; an extra DEINITIALISE with
        // none left changes nothing.
        if (known.initialisations > 0 && --known.initialisations == 0)
            known = Known{};
        return;
    case FF_GET_NUM_PARAMETERS: {
        const uint32_t count = Bits(Call(code, FFMixedFromUInt(in.U32())));
        // Before INITIALISE_V2 any count is accepted; afterwards it must match the count read
        // then.
        if (known.initialised && count != known.parameterCount)
            Violation("GET_NUM_PARAMETERS changed from " + std::to_string(known.parameterCount) + " to " +
                      std::to_string(count));
        return;
    }
    case FF_GET_PARAMETER_NAME:
    case FF_GET_PARAMETER_DEFAULT:
    case FF_GET_PARAMETER_TYPE:
    case FF_GET_NUM_PARAMETER_ELEMENTS:
    case FF_GET_PARAMETER_USAGE:
    case FF_GET_PARAMETER_VISIBILITY:
    case FF_GET_NUM_ELEMENT_SEPARATORS:
    case FF_GET_SEPARATOR_ELEMENT_INDEX:
        IndexQuery(code, in.Index(known.parameterCount), known);
        return;
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE:
        ElementQuery(code, in, known);
        return;
    case FF_GET_RANGE:
        RangeQuery(in, known);
        return;
    case FF_GET_PARAM_GROUP:
    case FF_GET_PARAM_DISPLAY_NAME:
        StringQuery(code, in, known);
        return;
    case FF_GET_PLUGIN_CAPS: {
        // The capability number is mostly 0..19, one time in four any 32-bit value; only failure
        // after INITIALISE_V2 is a violation.
        const FFMixed answer = Call(code, FFMixedFromUInt(in.Below(4) == 0 ? in.U32() : in.Byte() % 20));
        if (!known.initialised)
            return;
        if (Bits(answer) == FF_FAIL)
            Violation("GET_PLUGIN_CAPS failed after INITIALISE_V2");
        return;
    }
    case FF_GET_PLUGIN_SHORT_NAME: {
        // A null short name is accepted; a pointer must lead to terminated text.
        const FFMixed answer = Call(code, FFMixedFromUInt(0));
        if (answer.PointerValue)
            CheckReturnedText("GET_PLUGIN_SHORT_NAME", answer, kMaxReturnedText);
        return;
    }
    case FF_GET_THUMBNAIL: {
        // The pixel pointer is null and the answer is not judged, so only the sanitizers check
        // this call.
        GetThumbnailStruct thumbnail{in.Byte(), in.Byte(), nullptr};
        Call(code, FFMixedFromPointer(&thumbnail));
        return;
    }
    case FF_GET_PARAMETER_DISPLAY:
    case FF_SET_PARAMETER:
    case FF_GET_PARAMETER:
    case FF_GET_INPUT_STATUS:
    case FF_SET_TIME:
    case FF_CONNECT:
    case FF_DISCONNECT:
    case FF_SET_PARAMETER_ELEMENT_VALUE:
    case FF_SET_BEATINFO:
    case FF_SET_HOSTINFO:
    case FF_SET_SAMPLERATE:
    case FF_GET_PARAMETER_EVENTS:
    case FF_ENABLE_PLUGIN_CAP:
    case FF_RESIZE:
    case FF_DEINSTANTIATE_GL:
    case FF_PROCESS_OPENGL:
        WithoutInstance(code, in);
        return;
    // INSTANTIATE_GL is not in kCodes, so only a fuzzed any-number code lands here, and it is
    // skipped without a call.
    case FF_INSTANTIATE_GL:
        return; // needs a GL context: the GL target's part
    default:
        // Unknown and retired codes fail, whatever their argument.
        ExpectFail("an unknown code", Call(code, FFMixedFromUInt(in.U32())));
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string path = fxfuzz::FuzzedPluginPath();
    // RTLD_NOW resolves every symbol at load, so missing dependencies fail here instead of during
    // a later input.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        Violation("cannot load " + path + ": " + dlerror());
    // The exported name is looked up once; a missing one stops the run before any input.
    g_plugMain = reinterpret_cast<FF_Main_FuncPtr>(dlsym(library, "plugMain"));
    if (!g_plugMain)
        Violation(path + " has no plugMain");
    return 0; // the library stays loaded for the whole run
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    Known known;
    // Every input starts from a plug-in that was never initialised, as a host finds it: the
    // last one undid each of its initialisations, and one DEINITIALISE more is harmless.
    Call(FF_DEINITIALISE, FFMixedFromUInt(0));
    // Each RunCall reads at least one byte while input is left, so this loop ends on every input.
    while (!in.Exhausted())
        RunCall(in, known);
    // One DEINITIALISE for each INITIALISE_V2 still open, so the next input starts from the same
    // uninitialised plug-in.
    for (; known.initialisations > 0; --known.initialisations)
        Call(FF_DEINITIALISE, FFMixedFromUInt(0));
    return 0;
}
