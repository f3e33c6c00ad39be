/*
 * Turns FFGL numeric codes for plug-in types and parameter types into readable names and host-side
 * kinds. It also looks up a parameter's options, either by value for the default or by label.
 */
#include "ffglhost/PluginDescription.h"

#include "ffgl/FFGL.h"

#include <cmath>

namespace ffglhost {

std::string PluginTypeName(uint32_t typeCode)
{
    switch (typeCode) {
    case FF_EFFECT:
        return "effect";
    case FF_SOURCE:
        return "source";
    case FF_MIXER:
        return "mixer";
    default:
        // Any code not listed above is reported with its number, so a code N gives "type N".
        return "type " + std::to_string(typeCode);
    }
}

ParameterKind ParameterKindFromTypeCode(uint32_t typeCode)
{
    switch (typeCode) {
    case FF_TYPE_STANDARD:
    case FF_TYPE_RED:
    case FF_TYPE_GREEN:
    case FF_TYPE_BLUE:
    case FF_TYPE_XPOS:
    case FF_TYPE_YPOS:
    case FF_TYPE_HUE:
    case FF_TYPE_SATURATION:
    case FF_TYPE_BRIGHTNESS:
    case FF_TYPE_ALPHA:
        // Ten distinct FFGL type codes collapse into the single Range kind.
        return ParameterKind::Range;
    case FF_TYPE_OPTION:
        return ParameterKind::Option;
    case FF_TYPE_BOOLEAN:
        return ParameterKind::Boolean;
    case FF_TYPE_EVENT:
        return ParameterKind::Event;
    case FF_TYPE_INTEGER:
        return ParameterKind::Integer;
    case FF_TYPE_TEXT:
        return ParameterKind::Text;
    case FF_TYPE_FILE:
        return ParameterKind::File;
    case FF_TYPE_BUFFER:
        return ParameterKind::Buffer;
    default:
        return ParameterKind::Unknown;
    }
}

const char* ParameterKindName(ParameterKind kind)
{
    switch (kind) {
    case ParameterKind::Range:
        return "range";
    case ParameterKind::Option:
        return "option";
    case ParameterKind::Boolean:
        return "boolean";
    case ParameterKind::Event:
        return "event";
    case ParameterKind::Integer:
        return "integer";
    case ParameterKind::Text:
        return "text";
    case ParameterKind::File:
        return "file";
    case ParameterKind::Buffer:
        return "buffer";
    // Unknown breaks to the shared return after the switch, which also covers any value outside
    // the enumerators.
    case ParameterKind::Unknown:
        break;
    }
    return "unknown";
}

// Looks for an option whose value equals the default exactly. If none matches, it treats a
// whole-number default as a position in options.
const ParameterOption* ParameterInfo::DefaultOption() const
{
    for (const ParameterOption& option : options) {
        if (option.value == defaultValue)
            return &option;
    }
    // With three options and a default of 2.0 that matches no option value, position is 2 and
    // options[2] is returned; defaults of 1.5, -1.0 or 3.0 give null.
    const float position = std::round(defaultValue);
    if (position == defaultValue && position >= 0.0f && position < static_cast<float>(options.size()))
        return &options[static_cast<size_t>(position)];
    return nullptr;
}

// Exact, case-sensitive match; when labels repeat, the first one wins.
const ParameterOption* ParameterInfo::FindOption(const std::string& label) const
{
    for (const ParameterOption& option : options) {
        if (option.label == label)
            return &option;
    }
    return nullptr;
}

} // namespace ffglhost
