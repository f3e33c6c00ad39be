/*
 * Holds the rules behind each parameter's control. The constructor picks a kind per parameter with
 * ControlKindFor, starts it at the plug-in's value or its default passed through Set, and records
 * the result as startValue. Set keeps each kind's values within its rules, and TakeFrameValues
 * hands every settable value to the next frame and clears button presses. SetArguments writes the
 * values changed since the start as --set arguments, which ShellLine can quote for a shell.
 */
#include "PlayControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ffglrender {
namespace {

using ffglhost::ParameterKind;

std::string FloatText(float value)
{
    // Nine significant digits give back the same float.
    char text[32];
    // %.9g writes 0.1f as 0.100000001, which reads back as the same float.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// An option's value, by label where no other option has the same label.
std::string OptionText(const ffglhost::ParameterInfo& parameter, float value)
{
    // Ties keep the earlier option, since min_element returns the first smallest.
    const auto nearest =
        std::min_element(parameter.options.begin(), parameter.options.end(), [&](const auto& a, const auto& b) {
            return std::abs(a.value - value) < std::abs(b.value - value);
        });
    // With no options at all, the raw value is written.
    if (nearest == parameter.options.end())
        return FloatText(value);
    const auto sameLabel = std::count_if(parameter.options.begin(), parameter.options.end(),
                                         [&](const auto& option) { return option.label == nearest->label; });
    // When two options share a label, or the label is empty, the nearest option's value is written
    // instead of the label.
    return sameLabel == 1 && !nearest->label.empty() ? nearest->label : FloatText(nearest->value);
}

} // namespace

ControlKind ControlKindFor(const ffglhost::ParameterInfo& parameter)
{
    switch (parameter.kind) {
    case ParameterKind::Range:
        return ControlKind::Slider;
    case ParameterKind::Integer:
        return ControlKind::WholeSlider;
    case ParameterKind::Option:
        // An option parameter without options gets no control, so Set never looks for the nearest
        // of no options.
        return parameter.options.empty() ? ControlKind::None : ControlKind::List;
    case ParameterKind::Boolean:
        return ControlKind::Toggle;
    case ParameterKind::Event:
        return ControlKind::Button;
    default:
        return ControlKind::None;
    }
}

ParameterControls::ParameterControls(const std::vector<ffglhost::ParameterInfo>& parameters,
                                     const std::vector<std::optional<float>>& startValues)
{
    for (size_t i = 0; i < parameters.size(); ++i) {
        Control control;
        control.parameter = parameters[i];
        control.kind = ControlKindFor(parameters[i]);
        // Without a range, a slider keeps 0 to 1.
        if (parameters[i].range) {
            control.minimum = parameters[i].range->minimum;
            control.maximum = parameters[i].range->maximum;
        }
        // The copy is pushed first and then adjusted in place through added.
        m_controls.push_back(control);
        Control& added = m_controls.back();
        added.value = added.parameter.defaultValue;
        // startValues may be shorter than parameters; missing or empty entries keep the default.
        if (i < startValues.size() && startValues[i])
            added.value = *startValues[i];
        // Buttons start at 0 whatever the plug-in holds. Other values go through Set, so a start
        // of 7.6 on a whole slider from 0 to 5 becomes 5.
        if (added.kind == ControlKind::Button)
            added.value = 0.0f;
        else
            Set(added, added.value);
        // startValue is taken after Set, so SetArguments lists only what has moved from that.
        added.startValue = added.value;
    }
}

Control* ParameterControls::Find(const std::string& nameOrDisplayName)
{
    for (Control& control : m_controls) {
        if (control.parameter.name == nameOrDisplayName)
            return &control;
    }
    // Names win over display names: a display name equal to another parameter's name finds that
    // other parameter.
    for (Control& control : m_controls) {
        if (!control.parameter.displayName.empty() && control.parameter.displayName == nameOrDisplayName)
            return &control;
    }
    return nullptr;
}

void ParameterControls::Set(Control& control, float value)
{
    // NaN or infinity leaves the value as it was.
    if (!std::isfinite(value))
        return;
    switch (control.kind) {
    case ControlKind::Slider:
        control.value = std::clamp(value, control.minimum, control.maximum);
        break;
    case ControlKind::WholeSlider:
        // Clamped, then rounded with halves away from zero: 2.5 becomes 3.
        control.value = std::round(std::clamp(value, control.minimum, control.maximum));
        break;
    case ControlKind::Toggle:
        // 0.5 and above is on.
        control.value = value >= 0.5f ? 1.0f : 0.0f;
        break;
    case ControlKind::List: {
        const auto& options = control.parameter.options;
        control.value = std::min_element(options.begin(), options.end(), [&](const auto& a, const auto& b) {
                            return std::abs(a.value - value) < std::abs(b.value - value);
                        })->value;
        break;
    }
    case ControlKind::Button:
    case ControlKind::None:
        break;
    }
}

void ParameterControls::Press(Control& control)
{
    if (control.kind == ControlKind::Button)
        control.pressed = true;
}

std::vector<ParameterValue> ParameterControls::TakeFrameValues()
{
    std::vector<ParameterValue> values;
    for (Control& control : m_controls) {
        if (control.kind == ControlKind::None)
            continue;
        float value = control.value;
        // A press goes out once, then the flag is cleared so that the next frame sends 0.
        if (control.kind == ControlKind::Button) {
            value = control.pressed ? 1.0f : 0.0f;
            control.pressed = false;
        }
        values.push_back({control.parameter.index, value});
    }
    return values;
}

std::vector<std::string> ParameterControls::SetArguments() const
{
    std::vector<std::string> arguments;
    for (const Control& control : m_controls) {
        if (control.kind == ControlKind::Button || control.kind == ControlKind::None)
            continue;
        // The comparison is exact, so any change, however small, is written.
        if (control.value == control.startValue)
            continue;
        std::string text;
        if (control.kind == ControlKind::List)
            text = OptionText(control.parameter, control.value);
        else if (control.kind == ControlKind::WholeSlider || control.kind == ControlKind::Toggle)
            text = std::to_string(static_cast<long long>(control.value));
        else
            text = FloatText(control.value);
        arguments.push_back("--set");
        arguments.push_back(control.parameter.name + "=" + text);
    }
    return arguments;
}

std::string ShellWord(const std::string& word)
{
    // Bare only for letters, digits and _-+=.,/:@%; an empty word needs quotes to stay a word.
    const bool bare = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string("_-+=.,/:@%").find(c) != std::string::npos;
    });
    if (bare)
        return word;
    std::string quoted = "'";
    for (char c : word) {
        // Nothing escapes inside single quotes, so a quote closes them, adds an escaped quote and
        // reopens them: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string ShellLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + ShellWord(word);
    return line;
}

} // namespace ffglrender
