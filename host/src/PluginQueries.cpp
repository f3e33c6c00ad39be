/*
 * Reads a plug-in's static description through plugMain with no instance: its identity record, its
 * capability flags, and a parameter table of names, types, defaults, option lists and ranges.
 * Pointer answers are screened for both null and FF_FAIL, and fixed-width text fields are cut at
 * the first NUL. ReadDisplayName also accepts an instance, which PluginLibrary uses after
 * instantiation to fill in names left empty here.
 */
#include "PluginQueries.h"

#include <algorithm>
#include <array>

namespace ffglhost {
namespace {

// Longest display name read back; FFGL names are short, the rest is cut.
constexpr uint32_t kDisplayNameCapacity = 256;

FFMixed Query(FF_Main_FuncPtr plugMain, uint32_t code, FFMixed input, void* instance = nullptr)
{
    return plugMain(code, input, instance);
}

FFMixed QueryIndex(FF_Main_FuncPtr plugMain, uint32_t code, uint32_t index)
{
    return Query(plugMain, code, FFMixedFromUInt(index));
}

// A pointer answer; the historic kit signalled failure with 0xFFFFFFFF as well as null.
const char* TextAnswer(FFMixed answer)
{
    // FF_FAIL is compared against the pointer's integer bits, so a 32-bit failure code returned in
    // the pointer field is caught.
    const auto bits = reinterpret_cast<uintptr_t>(answer.PointerValue);
    if (answer.PointerValue == nullptr || bits == FF_FAIL)
        return nullptr;
    return static_cast<const char*>(answer.PointerValue);
}

// A fixed-width character field: up to the first NUL or the full width.
std::string FixedText(const char* field, size_t width)
{
    // With a width of 16, a field holding "Blur" and then NULs gives "Blur"; a field with no NUL
    // keeps all 16 characters.
    return std::string(field, std::find(field, field + width, '\0'));
}

} // namespace

Expected<PluginIdentity> ReadIdentity(FF_Main_FuncPtr plugMain)
{
    const FFMixed infoAnswer = Query(plugMain, FF_GET_INFO, FFMixedFromUInt(0));
    // The record is a struct, not text; TextAnswer is used here only to screen out null and
    // FF_FAIL.
    if (TextAnswer(infoAnswer) == nullptr)
        return Expected<PluginIdentity>::Failure("the plug-in gave no information record (GET_INFO)");
    const auto* info = static_cast<const PluginInfoStruct*>(infoAnswer.PointerValue);

    PluginIdentity identity;
    identity.apiMajorVersion = info->APIMajorVersion;
    identity.apiMinorVersion = info->APIMinorVersion;
    // These fields may fill their full width with no terminator, so they are read with their size.
    identity.uniqueId = FixedText(info->PluginUniqueID, sizeof info->PluginUniqueID);
    identity.name = FixedText(info->PluginName, sizeof info->PluginName);
    identity.typeCode = info->PluginType;

    const FFMixed extendedAnswer = Query(plugMain, FF_GET_EXTENDED_INFO, FFMixedFromUInt(0));
    // Extended info is optional; when it is missing, the plug-in version fields, description and
    // about text keep PluginIdentity's defaults.
    if (TextAnswer(extendedAnswer) != nullptr) {
        const auto* extended = static_cast<const PluginExtendedInfoStruct*>(extendedAnswer.PointerValue);
        identity.pluginMajorVersion = extended->PluginMajorVersion;
        identity.pluginMinorVersion = extended->PluginMinorVersion;
        identity.description = extended->Description != nullptr ? extended->Description : "";
        identity.about = extended->About != nullptr ? extended->About : "";
    }
    return Expected<PluginIdentity>::Success(std::move(identity));
}

PluginCapabilities ReadCapabilities(FF_Main_FuncPtr plugMain)
{
    PluginCapabilities capabilities;
    // Each capability is a separate query, and only an FF_SUPPORTED answer counts as true.
    capabilities.setTime = QueryIndex(plugMain, FF_GET_PLUGIN_CAPS, FF_CAP_SET_TIME).UIntValue == FF_SUPPORTED;
    // The input counts are stored exactly as the plug-in answers them.
    capabilities.minimumInputs = QueryIndex(plugMain, FF_GET_PLUGIN_CAPS, FF_CAP_MINIMUM_INPUT_FRAMES).UIntValue;
    capabilities.maximumInputs = QueryIndex(plugMain, FF_GET_PLUGIN_CAPS, FF_CAP_MAXIMUM_INPUT_FRAMES).UIntValue;
    capabilities.topLeftTextureOrientation =
        QueryIndex(plugMain, FF_GET_PLUGIN_CAPS, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION).UIntValue == FF_SUPPORTED;
    return capabilities;
}

std::string ReadDisplayName(FF_Main_FuncPtr plugMain, uint32_t index, void* instance)
{
    // The buffer is one byte longer than maxToWrite and zero-filled, so even a name of the full
    // 256 characters stays terminated.
    std::array<char, kDisplayNameCapacity + 1> buffer{}; // the plug-in writes no terminator
    GetStringStruct request{};
    request.parameterNumber = index;
    request.stringTarget.address = buffer.data();
    request.stringTarget.maxToWrite = kDisplayNameCapacity;
    // A refusal yields an empty string, which CompleteDisplayNames treats as not yet read.
    if (Query(plugMain, FF_GET_PARAM_DISPLAY_NAME, FFMixedFromPointer(&request), instance).UIntValue != FF_SUCCESS)
        return {};
    return std::string(buffer.data());
}

std::vector<ParameterInfo> ReadParameterTable(FF_Main_FuncPtr plugMain)
{
    const uint32_t count = Query(plugMain, FF_GET_NUM_PARAMETERS, FFMixedFromUInt(0)).UIntValue;
    std::vector<ParameterInfo> table;
    // An FF_FAIL count leaves the plug-in with an empty parameter table.
    if (count == FF_FAIL)
        return table;

    for (uint32_t index = 0; index < count; ++index) {
        ParameterInfo parameter;
        parameter.index = index;
        const char* name = TextAnswer(QueryIndex(plugMain, FF_GET_PARAMETER_NAME, index));
        parameter.name = name != nullptr ? name : "";
        // No instance exists yet, so names that need one come back empty here.
        parameter.displayName = ReadDisplayName(plugMain, index, nullptr);
        parameter.typeCode = QueryIndex(plugMain, FF_GET_PARAMETER_TYPE, index).UIntValue;
        parameter.kind = ParameterKindFromTypeCode(parameter.typeCode);
        parameter.defaultValue = FFMixedToFloat(QueryIndex(plugMain, FF_GET_PARAMETER_DEFAULT, index));

        if (parameter.kind == ParameterKind::Option) {
            const uint32_t labels = QueryIndex(plugMain, FF_GET_NUM_PARAMETER_ELEMENTS, index).UIntValue;
            // The FF_FAIL check in the loop condition means a failed element count produces no
            // options instead of a huge loop.
            for (uint32_t element = 0; labels != FF_FAIL && element < labels; ++element) {
                const GetParameterElementNameStruct nameRequest{index, element};
                const char* label =
                    TextAnswer(Query(plugMain, FF_GET_PARAMETER_ELEMENT_NAME, FFMixedFromPointer(&nameRequest)));
                const GetParameterElementValueStruct valueRequest{index, element};
                const float value =
                    FFMixedToFloat(Query(plugMain, FF_GET_PARAMETER_ELEMENT_VALUE, FFMixedFromPointer(&valueRequest)));
                // Options are kept in element order with missing labels stored as empty, so an
                // option's position equals its element index, which DefaultOption relies on.
                parameter.options.push_back({label != nullptr ? label : "", value});
            }
        } else {
            GetRangeStruct rangeRequest{};
            rangeRequest.parameterNumber = index;
            // The range is stored only when GET_RANGE succeeds; otherwise the parameter's range
            // keeps its default.
            if (Query(plugMain, FF_GET_RANGE, FFMixedFromPointer(&rangeRequest)).UIntValue == FF_SUCCESS)
                parameter.range = ParameterRange{rangeRequest.range.min, rangeRequest.range.max};
        }
        table.push_back(std::move(parameter));
    }
    return table;
}

} // namespace ffglhost
