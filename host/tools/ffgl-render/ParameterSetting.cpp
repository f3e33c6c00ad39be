/*
 * Turns the text of a --set option into a ParameterSetting checked against the plug-in's parameter
 * table. ParseAssignment splits the text; ResolveParameterSetting looks up the name and sends the
 * value through ResolveOption or ResolveNumber according to the parameter's kind. For numeric
 * kinds it splits FROM..TO first and resolves each end on its own. Values that can be fitted are
 * fitted with a warning, and only text that cannot be read as a value or a label fails. ValueAt
 * later reads the result at each point of the clip.
 */
#include "ParameterSetting.h"

#include "ffglhost/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace ffglrender {
namespace {

using ffglhost::Expected;
using ffglhost::NumberText;
using ffglhost::ParameterInfo;
using ffglhost::ParameterKind;
using ffglhost::ParameterOption;

// Option values are small whole numbers sent as floats; closer than this is the same value.
constexpr float kSameOptionValue = 1e-4f;

// Accepts only text that strtof consumes to the end: "0.5" and " 0.5" pass, while "0.5x", "",
// out-of-range values that set errno, and "inf" or "nan" are refused.
std::optional<float> ParseNumber(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string JoinedNames(const std::vector<ParameterInfo>& parameters)
{
    std::string names;
    for (const ParameterInfo& parameter : parameters)
        names += (names.empty() ? "" : ", ") + parameter.name;
    return names.empty() ? "(the plug-in has none)" : names;
}

std::string JoinedLabels(const ParameterInfo& parameter)
{
    std::string labels;
    for (const ParameterOption& option : parameter.options)
        labels += (labels.empty() ? "" : ", ") + option.label;
    return labels;
}

// The range the value is clamped to, when the kind has one.
std::optional<ffglhost::ParameterRange> ClampRange(const ParameterInfo& parameter)
{
    if (parameter.range)
        return parameter.range;
    // Booleans and events without a range are clamped to 0 .. 1, so "2" becomes 1 with a warning;
    // other kinds without a range are taken as typed.
    if (parameter.kind == ParameterKind::Boolean || parameter.kind == ParameterKind::Event)
        return ffglhost::ParameterRange{0.0f, 1.0f};
    return std::nullopt;
}

Expected<ParameterSetting> ResolveNumber(const ParameterInfo& parameter, const std::string& text,
                                         ParameterSetting setting)
{
    const std::optional<ffglhost::ParameterRange> range = ClampRange(parameter);
    const std::string rangeText = range ? NumberText(range->minimum) + " .. " + NumberText(range->maximum) : "";
    const std::optional<float> number = ParseNumber(text);
    if (!number) {
        return Expected<ParameterSetting>::Failure("\"" + parameter.name + "\" needs a number" +
                                                   (range ? " in " + rangeText : "") + ", not \"" + text + "\"");
    }
    setting.value = *number;
    // Rounding comes before clamping, and when both apply the range message replaces the rounding
    // one: an integer in 0 .. 10 given "12.4" ends as 10.
    if (parameter.kind == ParameterKind::Integer && std::round(setting.value) != setting.value) {
        setting.value = std::round(setting.value);
        setting.warning = parameter.name + "=" + text + " is not a whole number; using " + NumberText(setting.value);
    }
    if (range && (setting.value < range->minimum || setting.value > range->maximum)) {
        setting.value = std::clamp(setting.value, range->minimum, range->maximum);
        setting.warning =
            parameter.name + "=" + text + " is outside " + rangeText + "; using " + NumberText(setting.value);
    }
    return Expected<ParameterSetting>::Success(std::move(setting));
}

Expected<ParameterSetting> ResolveOption(const ParameterInfo& parameter, const std::string& text,
                                         ParameterSetting setting)
{
    // FindOption's match comes first; failing that, the first label equal to the text when case is
    // ignored.
    const ParameterOption* chosen = parameter.FindOption(text);
    for (const ParameterOption& option : parameter.options) {
        if (chosen == nullptr && SameIgnoringCase(option.label, text))
            chosen = &option;
    }
    // A number picks the nearest option, the earlier one on a tie, and only a distance above
    // kSameOptionValue warns. With options 0, 1 and 2, "1.00005" is 1 with no warning and "1.6" is
    // 2 with a warning.
    if (chosen == nullptr && !parameter.options.empty()) {
        if (const std::optional<float> number = ParseNumber(text)) {
            chosen = &*std::min_element(parameter.options.begin(), parameter.options.end(),
                                        [&](const ParameterOption& a, const ParameterOption& b) {
                                            return std::abs(a.value - *number) < std::abs(b.value - *number);
                                        });
            if (std::abs(chosen->value - *number) > kSameOptionValue)
                setting.warning = parameter.name + "=" + text + " is no option's value; using \"" + chosen->label +
                                  "\" (" + NumberText(chosen->value) + ")";
        }
    }
    if (chosen == nullptr) {
        const std::string labels = JoinedLabels(parameter);
        return Expected<ParameterSetting>::Failure(
            "\"" + parameter.name + "\" has no option \"" + text + "\"" +
            (labels.empty() ? std::string("; it has no options") : "; options: " + labels));
    }
    setting.value = chosen->value;
    return Expected<ParameterSetting>::Success(std::move(setting));
}

struct Ramp {
    std::string from;
    std::string to;
};

// "A..B" with text on both sides; numbers are checked later, by the parameter's rules.
std::optional<Ramp> SplitRamp(const std::string& text)
{
    // The text splits at the first "..", and both sides must be non-empty: "0..1" and "-1..-3"
    // split, while "..1" and "1.." do not and are then read as plain values.
    const size_t dots = text.find("..");
    if (dots == std::string::npos || dots == 0 || dots + 2 >= text.size())
        return std::nullopt;
    return Ramp{text.substr(0, dots), text.substr(dots + 2)};
}

} // namespace

Expected<ParameterAssignment> ParseAssignment(const std::string& text)
{
    const size_t equals = text.find('=');
    // Splits at the first '=', so the value may itself contain '='; the name and the value must
    // each be at least one character.
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
        return Expected<ParameterAssignment>::Failure("--set needs NAME=VALUE or NAME=FROM..TO, not \"" + text + "\"");
    return Expected<ParameterAssignment>::Success({text.substr(0, equals), text.substr(equals + 1)});
}

float ParameterSetting::ValueAt(double progress) const
{
    if (!rampEnd)
        return value;
    // Computed in double, with progress clamped to 0 .. 1. From 0 to 10 at 0.25 gives 2.5, which
    // whole-number settings round to 3.
    const double along = value + (double(*rampEnd) - value) * std::clamp(progress, 0.0, 1.0);
    return static_cast<float>(wholeNumbers ? std::round(along) : along);
}

Expected<ParameterSetting> ResolveParameterSetting(const ffglhost::PluginLibrary& library, const std::string& name,
                                                   const std::string& value)
{
    const ParameterInfo* parameter = library.FindParameter(name);
    if (parameter == nullptr)
        return Expected<ParameterSetting>::Failure("no parameter \"" + name +
                                                   "\"; parameters: " + JoinedNames(library.Parameters()));
    ParameterSetting setting;
    setting.index = parameter->index;
    setting.name = parameter->name;
    // Integer parameters keep ramp values whole at every frame through ValueAt.
    setting.wholeNumbers = parameter->kind == ParameterKind::Integer;
    switch (parameter->kind) {
    case ParameterKind::Option: {
        auto option = ResolveOption(*parameter, value, std::move(setting));
        // Ramp text is reported only after it has failed as a label, so a label that itself
        // contains ".." still resolves.
        if (!option && SplitRamp(value))
            return Expected<ParameterSetting>::Failure(
                "\"" + parameter->name +
                "\" is an option parameter, which cannot ramp; options: " + JoinedLabels(*parameter));
        return option;
    }
    case ParameterKind::Range:
    case ParameterKind::Boolean:
    case ParameterKind::Event:
    case ParameterKind::Integer: {
        const std::optional<Ramp> ramp = SplitRamp(value);
        if (!ramp)
            return ResolveNumber(*parameter, value, std::move(setting));
        // Only Range and Integer parameters ramp; Boolean and Event refuse FROM..TO rather than
        // stepping between 0 and 1.
        if (parameter->kind != ParameterKind::Range && parameter->kind != ParameterKind::Integer)
            return Expected<ParameterSetting>::Failure("\"" + parameter->name + "\" is a " +
                                                       ffglhost::ParameterKindName(parameter->kind) +
                                                       " parameter, which cannot ramp");
        // Each end gets its own copy of setting, so both ends are checked and fitted by the same
        // rules; their warnings are joined with "; ".
        auto from = ResolveNumber(*parameter, ramp->from, setting);
        if (!from)
            return from;
        auto to = ResolveNumber(*parameter, ramp->to, setting);
        if (!to)
            return to;
        setting.value = from->value;
        setting.rampEnd = to->value;
        setting.warning = from->warning;
        if (!to->warning.empty())
            setting.warning += (setting.warning.empty() ? "" : "; ") + to->warning;
        return Expected<ParameterSetting>::Success(std::move(setting));
    }
    // Any other kind fails, and the message names the kind.
    default:
        return Expected<ParameterSetting>::Failure("\"" + parameter->name + "\" is a " +
                                                   ffglhost::ParameterKindName(parameter->kind) +
                                                   " parameter, which ffgl-render cannot set");
    }
}

} // namespace ffglrender
