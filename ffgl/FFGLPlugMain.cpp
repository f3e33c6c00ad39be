// The library's entry points. Every host call arrives here and is answered from the
// registration record, the parameter prototype or the instance it names.
#include "ffgl/FFGL.h"
#include "ffgl/FFGLLog.h"
#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLPluginInfo.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <cstring>

namespace {

// Built by INITIALISE_V2 to answer the parameter queries; never gets a GL context.
CFFGLPlugin* g_prototype = nullptr;
// A host that opens this file twice (one part of it scanning plug-ins, another rendering)
// gets one shared copy from the system loader, and each opener initialises and
// de-initialises on its own. The prototype stays until the last opener is done with it.
unsigned g_initialisations = 0;
// The openers may well be on different threads.
std::mutex g_initialisationMutex;

const FFMixed kFail = FFMixedFromUInt(FF_FAIL);
const FFMixed kSuccess = FFMixedFromUInt(FF_SUCCESS);
const FFMixed kNull = FFMixedFromPointer(nullptr);

// What a call answers when it fails: a null pointer where its answer is a pointer,
// FF_FAIL everywhere else (unknown codes included).
FFMixed FailureFor(uint32_t code)
{
    switch (code) {
    case FF_GET_INFO:
    case FF_GET_EXTENDED_INFO:
    case FF_INSTANTIATE_GL:
    case FF_GET_PARAMETER_NAME:
    case FF_GET_PARAMETER_DISPLAY:
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PLUGIN_SHORT_NAME:
        return kNull;
    default:
        return kFail;
    }
}

// Turns an FFResult into the unsigned FFMixed the host reads.
FFMixed Result(FFResult result)
{
    return FFMixedFromUInt(result);
}

// Returns null when nothing is registered or the record has no factory. If the factory reports
// failure, any instance it still wrote is deleted; deleting null does nothing.
CFFGLPlugin* CreateInstance()
{
    const CFFGLPluginInfo* record = CFFGLPluginInfo::Registered();
    if (!record || !record->GetFactoryMethod())
        return nullptr;
    CFFGLPlugin* instance = nullptr;
    if (record->GetFactoryMethod()(&instance) != FF_SUCCESS) {
        delete instance;
        return nullptr;
    }
    return instance;
}

// Builds the prototype only for the first opener, or for the next one after the last
// de-initialise. Every later call just counts.
FFMixed Initialise()
{
    std::lock_guard<std::mutex> lock(g_initialisationMutex);
    if (!g_prototype) {
        const CFFGLPluginInfo* record = CFFGLPluginInfo::Registered();
        // A failing initialise callback, or a failing CreateInstance after it, returns FF_FAIL
        // without counting. The next INITIALISE_V2 then runs the callback again.
        if (record && record->GetInitialiseCallback() && record->GetInitialiseCallback()() != FF_SUCCESS)
            return kFail;
        g_prototype = CreateInstance();
        if (!g_prototype)
            return kFail;
    }
    // Each successful call counts, including those that found the prototype already built. For
    // example, two openers give 2, and the first DEINITIALISE leaves 1 and keeps the prototype.
    ++g_initialisations;
    return kSuccess;
}

FFMixed Deinitialise()
{
    std::lock_guard<std::mutex> lock(g_initialisationMutex);
    // A DEINITIALISE without its INITIALISE_V2 has nothing to undo, and must not leave a
    // debt that would keep a later opener's prototype alive.
    if (g_initialisations == 0 || --g_initialisations > 0)
        return kSuccess;
    // The prototype is destroyed before the plug-in's de-initialise callback runs.
    delete g_prototype;
    g_prototype = nullptr;
    const CFFGLPluginInfo* record = CFFGLPluginInfo::Registered();
    if (record && record->GetDeinitialiseCallback())
        record->GetDeinitialiseCallback()();
    return kSuccess;
}

FFMixed InstantiateGL(const FFGLViewportStruct* viewport)
{
    // Needs a prior INITIALISE_V2 and a viewport with a non-zero width and height.
    if (!g_prototype || !viewport || viewport->width == 0 || viewport->height == 0)
        return kNull;
    // unique_ptr deletes the instance on either early return, and if anything below throws.
    std::unique_ptr<CFFGLPlugin> instance(CreateInstance());
    if (!instance)
        return kNull;
    // CopyDefaultsFrom runs before InitGL, so InitGL sees what was copied from the prototype.
    instance->CopyDefaultsFrom(*g_prototype);
    if (instance->InitGL(viewport) != FF_SUCCESS)
        return kNull; // InitGL has already undone what it did
    // Ownership passes to the host. This pointer is the handle that instance calls carry until
    // DEINSTANTIATE_GL deletes it.
    return FFMixedFromPointer(instance.release());
}

FFMixed DeinstantiateGL(CFFGLPlugin* instance)
{
    // GL teardown runs before the destructor. Dispatch has already rejected a null handle and the
    // prototype.
    instance->DeInitGL();
    delete instance;
    return kSuccess;
}

// Copies at most maxToWrite characters, no terminator, as the interface asks.
FFMixed WriteString(const GetStringStruct* request, const std::string& text)
{
    // Fails on a null request, a null target or zero capacity, even when the text is empty.
    if (!request || !request->stringTarget.address || request->stringTarget.maxToWrite == 0)
        return kFail;
    // For example, "Speed" with maxToWrite 3 copies "Spe". Empty text copies nothing and still
    // succeeds.
    const size_t count = std::min<size_t>(text.size(), request->stringTarget.maxToWrite);
    std::memcpy(request->stringTarget.address, text.data(), count);
    return kSuccess;
}

FFMixed Capability(uint32_t code, const CFFGLPluginManager& plugin)
{
    switch (code) {
    // SET_TIME is the one capability reported as supported; ENABLE_PLUGIN_CAP accepts only it too.
    case FF_CAP_SET_TIME:
        return FFMixedFromUInt(FF_SUPPORTED);
    case FF_CAP_MINIMUM_INPUT_FRAMES:
        return FFMixedFromUInt(plugin.GetMinInputs());
    case FF_CAP_MAXIMUM_INPUT_FRAMES:
        return FFMixedFromUInt(plugin.GetMaxInputs());
    default:
        return FFMixedFromUInt(FF_UNSUPPORTED);
    }
}

const ffglqs::ParamOption* AsOption(const ffglqs::Param* param)
{
    // The static_cast happens only after the type check, so a non-option parameter gives null.
    return param && param->GetType() == FF_TYPE_OPTION ? static_cast<const ffglqs::ParamOption*>(param) : nullptr;
}

// Parameter information, answered from the prototype: the same for every instance.
FFMixed ParameterQuery(uint32_t code, FFMixed input)
{
    // Dispatch calls this only when g_prototype is set.
    const CFFGLPlugin& proto = *g_prototype;
    switch (code) {
    case FF_GET_NUM_PARAMETERS:
        return FFMixedFromUInt(proto.GetNumParams());
    case FF_GET_PARAMETER_NAME: {
        const ffglqs::Param* param = proto.GetParamInfo(input.UIntValue);
        return param ? FFMixedFromPointer(param->GetName().c_str()) : kNull;
    }
    case FF_GET_PARAMETER_DEFAULT: {
        const ffglqs::Param* param = proto.GetParamInfo(input.UIntValue);
        return param ? FFMixedFromFloat(param->GetDefault()) : kFail;
    }
    case FF_GET_PARAMETER_TYPE: {
        const ffglqs::Param* param = proto.GetParamInfo(input.UIntValue);
        return param ? FFMixedFromUInt(param->GetType()) : kFail;
    }
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
        const ffglqs::Param* param = proto.GetParamInfo(input.UIntValue);
        if (!param)
            return kFail;
        const ffglqs::ParamOption* option = AsOption(param);
        // Parameters that are not options report zero elements.
        return FFMixedFromUInt(option ? option->GetLabelCount() : 0);
    }
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
        const auto* request = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
        const bool wantsName = code == FF_GET_PARAMETER_ELEMENT_NAME;
        const ffglqs::ParamOption* option = request ? AsOption(proto.GetParamInfo(request->ParameterNumber)) : nullptr;
        // A null request or a non-option parameter gives a null option. An element index at or
        // past the label count fails too: null for a name, FF_FAIL for a value.
        if (!option || request->ElementNumber >= option->GetLabelCount())
            return FailureFor(code);
        return wantsName ? FFMixedFromPointer(option->GetLabel(request->ElementNumber).c_str())
                         : FFMixedFromFloat(option->GetLabelValue(request->ElementNumber));
    }
    case FF_GET_RANGE: {
        auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
        const ffglqs::Param* param = request ? proto.GetParamInfo(request->parameterNumber) : nullptr;
        if (!param)
            return kFail;
        // The range is written into the host's struct; the answer is only the status.
        request->range.min = param->GetMin();
        request->range.max = param->GetMax();
        return kSuccess;
    }
    case FF_GET_PARAMETER_USAGE:
        // Every existing parameter reports usage 0 and is visible; an unknown index fails.
        return proto.GetParamInfo(input.UIntValue) ? FFMixedFromUInt(0) : kFail;
    case FF_GET_PARAMETER_VISIBILITY:
        return proto.GetParamInfo(input.UIntValue) ? FFMixedFromUInt(FF_TRUE) : kFail;
    case FF_GET_NUM_ELEMENT_SEPARATORS:
    case FF_GET_SEPARATOR_ELEMENT_INDEX:
        // Always zero, without checking the parameter index.
        return FFMixedFromUInt(0);
    case FF_GET_PARAM_GROUP: {
        const auto* request = static_cast<const GetStringStruct*>(input.PointerValue);
        if (!request || !proto.GetParamInfo(request->parameterNumber))
            return kFail;
        // Every parameter is in no group. The empty string writes nothing but succeeds when the
        // target buffer is valid.
        return WriteString(request, std::string());
    }
    default:
        return kFail;
    }
}

// Calls that act on one instance.
FFMixed InstanceCall(uint32_t code, FFMixed input, CFFGLPlugin* instance)
{
    switch (code) {
    case FF_GET_PARAMETER_DISPLAY: {
        const char* text = instance->GetParameterDisplay(input.UIntValue);
        return text ? FFMixedFromPointer(text) : kNull;
    }
    case FF_SET_PARAMETER: {
        const auto* request = static_cast<const SetParameterStruct*>(input.PointerValue);
        if (!request)
            return kFail;
        return Result(
            instance->SetFloatParameter(request->ParameterNumber, FFMixedToFloat(request->NewParameterValue)));
    }
    case FF_GET_PARAMETER: {
        float value = 0.0f;
        // value stays 0.0 unless the getter succeeds; a failure answers FF_FAIL.
        return instance->GetFloatParameter(input.UIntValue, value) ? FFMixedFromFloat(value) : kFail;
    }
    case FF_GET_INPUT_STATUS:
        // Reports 1 for every input index below the maximum and fails for any index beyond it.
        return input.UIntValue < instance->GetMaxInputs() ? FFMixedFromUInt(1) : kFail;
    case FF_PROCESS_OPENGL:
        return Result(instance->ProcessOpenGL(static_cast<ProcessOpenGLStruct*>(input.PointerValue)));
    case FF_DEINSTANTIATE_GL:
        // The handle is freed here; later calls must not use it.
        return DeinstantiateGL(instance);
    case FF_SET_TIME: {
        const auto* seconds = static_cast<const double*>(input.PointerValue);
        // The time arrives as a pointer to a double in seconds.
        return seconds ? Result(instance->SetTime(*seconds)) : kFail;
    }
    case FF_CONNECT:
    case FF_DISCONNECT:
        return kSuccess;
    case FF_RESIZE:
        return Result(instance->Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
    case FF_SET_BEATINFO: {
        const auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
        return beat ? Result(instance->SetBeatInfo(beat->bpm, beat->barPhase)) : kFail;
    }
    case FF_SET_HOSTINFO: {
        const auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
        if (!host)
            return kFail;
        instance->SetHostInfo(host->name, host->version);
        return kSuccess;
    }
    case FF_SET_SAMPLERATE:
        instance->SetSampleRate(input.UIntValue);
        return kSuccess;
    case FF_GET_PARAMETER_EVENTS: {
        auto* events = static_cast<GetParamEventsStruct*>(input.PointerValue);
        if (!events)
            return kFail;
        events->numEvents = 0; // no parameter ever changes on its own
        return kSuccess;
    }
    case FF_ENABLE_PLUGIN_CAP:
        // Only SET_TIME can be enabled, matching what Capability reports.
        return input.UIntValue == FF_CAP_SET_TIME ? kSuccess : kFail;
    default:
        return kFail;
    }
}

FFMixed Dispatch(uint32_t code, FFMixed input, void* instanceHandle)
{
    // The handle is taken as the instance pointer; global calls pass null.
    auto* instance = static_cast<CFFGLPlugin*>(instanceHandle);
    const CFFGLPluginInfo* record = CFFGLPluginInfo::Registered();
    switch (code) {
    case FF_GET_INFO:
        // With no registration, both info calls answer null.
        return record ? FFMixedFromPointer(record->GetPluginInfo()) : kNull;
    case FF_GET_EXTENDED_INFO:
        return record ? FFMixedFromPointer(record->GetPluginExtendedInfo()) : kNull;
    case FF_INITIALISE_V2:
        return Initialise();
    case FF_DEINITIALISE:
        return Deinitialise();
    case FF_GET_PLUGIN_SHORT_NAME:
        // There is never a short name or a thumbnail.
        return kNull;
    case FF_GET_THUMBNAIL:
        return kFail;
    case FF_INSTANTIATE_GL:
        return InstantiateGL(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    case FF_GET_PLUGIN_CAPS:
        // Capabilities are answered from the prototype, so they need INITIALISE_V2 first.
        return g_prototype ? Capability(input.UIntValue, *g_prototype) : kFail;
    case FF_GET_PARAM_DISPLAY_NAME: {
        // Display names are the same for every instance; answer without one as well.
        const CFFGLPlugin* owner = instance ? instance : g_prototype;
        const auto* request = static_cast<const GetStringStruct*>(input.PointerValue);
        const ffglqs::Param* param = owner && request ? owner->GetParamInfo(request->parameterNumber) : nullptr;
        // Without a prototype, and with no instance given, this fails.
        return param ? WriteString(request, param->GetDisplayName()) : kFail;
    }
    case FF_GET_NUM_PARAMETERS:
    case FF_GET_PARAMETER_NAME:
    case FF_GET_PARAMETER_DEFAULT:
    case FF_GET_PARAMETER_TYPE:
    case FF_GET_NUM_PARAMETER_ELEMENTS:
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE:
    case FF_GET_RANGE:
    case FF_GET_PARAMETER_USAGE:
    case FF_GET_PARAMETER_VISIBILITY:
    case FF_GET_NUM_ELEMENT_SEPARATORS:
    case FF_GET_SEPARATOR_ELEMENT_INDEX:
    case FF_GET_PARAM_GROUP: {
        // Without a prototype each query answers its failure value: null for names, FF_FAIL
        // otherwise.
        if (!g_prototype)
            return FailureFor(code);
        return ParameterQuery(code, input);
    }
    case FF_GET_PARAMETER_DISPLAY:
    case FF_SET_PARAMETER:
    case FF_GET_PARAMETER:
    case FF_GET_INPUT_STATUS:
    case FF_PROCESS_OPENGL:
    case FF_DEINSTANTIATE_GL:
    case FF_SET_TIME:
    case FF_CONNECT:
    case FF_DISCONNECT:
    case FF_RESIZE:
    case FF_SET_BEATINFO:
    case FF_SET_HOSTINFO:
    case FF_SET_SAMPLERATE:
    case FF_GET_PARAMETER_EVENTS:
    case FF_ENABLE_PLUGIN_CAP:
        // The prototype's pointer is refused as a handle, so a host cannot render with the shared
        // prototype or delete it. DEINSTANTIATE_GL with it, for example, answers FF_FAIL.
        if (!instance || instance == g_prototype)
            return FailureFor(code);
        return InstanceCall(code, input, instance);
    default:
        // Unknown codes, and the retired CPU-frame codes: this plug-in is GL-only.
        return FailureFor(code);
    }
}

} // namespace

// Every host call goes through Dispatch. An exception becomes that code's failure value, and
// InstantiateGL's unique_ptr frees a half-built instance on the way out.
FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t code, FFMixed input, void* instance)
{
    // Nothing may unwind into the host.
    try {
        return Dispatch(code, input, instance);
    } catch (...) {
        return FailureFor(code);
    }
}

FFGL_EXPORT void FFGL_CALL SetLogCallback(FFGLLogFunc log)
{
    // Stores the callback in FFGLLog. Passing null stops host logging, because LogToHost calls the
    // callback only when one is set.
    FFGLLog::SetLogCallback(log);
}
