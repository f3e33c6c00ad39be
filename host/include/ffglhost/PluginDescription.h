// What a plug-in tells about itself before any instance exists: identity, capabilities
// and its parameter table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

struct PluginIdentity {
    uint32_t apiMajorVersion = 0;
    uint32_t apiMinorVersion = 0;
    std::string uniqueId; // up to 4 characters
    std::string name;     // up to 16 characters
    uint32_t typeCode = 0;
    // From the extended information record; absent when the plug-in gives none.
    std::optional<uint32_t> pluginMajorVersion;
    std::optional<uint32_t> pluginMinorVersion;
    std::string description;
    std::string about;
};

// "effect", "source", "mixer" or "type N".
std::string PluginTypeName(uint32_t typeCode);

// Answers to GET_PLUGIN_CAPS. Input counts are the raw answers (FF_FAIL when refused).
struct PluginCapabilities {
    bool setTime = false;
    uint32_t minimumInputs = 0;
    uint32_t maximumInputs = 0;
    bool topLeftTextureOrientation = false;
};

// How a parameter exchanges its value, grouped from the FFGL type codes.
enum class ParameterKind {
    Range,  // a float in its range's units (standard, colour, position, hue, ...)
    Option, // one of a list of labelled values
    Boolean,
    Event,
    Integer,
    Text,
    File,
    Buffer,
    Unknown,
};

ParameterKind ParameterKindFromTypeCode(uint32_t typeCode);
// "range", "option", "boolean", ...
const char* ParameterKindName(ParameterKind kind);

struct ParameterRange {
    float minimum = 0.0f;
    float maximum = 1.0f;
};

struct ParameterOption {
    std::string label;
    float value = 0.0f;
};

struct ParameterInfo {
    uint32_t index = 0;
    std::string name;
    // Empty when the plug-in did not give one (it may need an instance for that).
    std::string displayName;
    uint32_t typeCode = 0;
    ParameterKind kind = ParameterKind::Unknown;
    // Present when the plug-in answered GET_RANGE.
    std::optional<ParameterRange> range;
    // The float bits GET_PARAMETER_DEFAULT answered; an option's default selects a label.
    float defaultValue = 0.0f;
    std::vector<ParameterOption> options;

    // The option whose value (or, failing that, whose position) is the default.
    const ParameterOption* DefaultOption() const;
    // The option with this label, or null.
    const ParameterOption* FindOption(const std::string& label) const;
};

} // namespace ffglhost
