/*
 * Builds the warning for an effect that keys on alpha but is fed opaque input, and tests frames
 * for opacity. AlphaMaskWarning works from the parameter table and the --set settings alone; the
 * message it returns is meant for input that IsOpaque finds opaque.
 */
#include "MaskSourceHint.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace ffglrender {
namespace {

bool SpeaksOfAlpha(const std::string& label)
{
    std::string lower = label;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("alpha") != std::string::npos;
}

} // namespace

std::string AlphaMaskWarning(const std::vector<ffglhost::ParameterInfo>& parameters,
                             const std::vector<ParameterSetting>& settings)
{
    // Only the first parameter named kMaskSourceName that has options is looked at; with no such
    // parameter there is nothing to warn of.
    const auto parameter = std::find_if(parameters.begin(), parameters.end(), [](const ffglhost::ParameterInfo& info) {
        return info.name == kMaskSourceName && !info.options.empty();
    });
    if (parameter == parameters.end())
        return {};
    // Start from the default; a setting for the same index replaces it with its value at the first
    // frame, and when several settings name it the last one wins.
    float value = parameter->defaultValue;
    for (const ParameterSetting& setting : settings) {
        if (setting.index == parameter->index)
            value = setting.ValueAt(0.0);
    }
    // The option nearest to that value counts as selected, and the earlier option wins a tie.
    const auto selected =
        std::min_element(parameter->options.begin(), parameter->options.end(), [&](const auto& a, const auto& b) {
            return std::fabs(a.value - value) < std::fabs(b.value - value);
        });
    if (!SpeaksOfAlpha(selected->label))
        return {};
    // The last labels first: a plug-in adds its newer and more general sources at the end
    // (Vor Glimbo's "Background", which finds a performer in any footage, after its luma key).
    std::string others;
    // Labels Alpha, Luma, Background suggest "Background or Luma".
    for (auto option = parameter->options.rbegin(); option != parameter->options.rend(); ++option) {
        if (!SpeaksOfAlpha(option->label))
            others += (others.empty() ? "" : " or ") + option->label;
    }
    const std::string name = parameter->displayName.empty() ? parameter->name : parameter->displayName;
    std::string warning = "the input has no transparency: the effect sees the whole frame as the performer";
    if (!others.empty())
        warning += "; try " + name + "=" + others;
    return warning;
}

bool IsOpaque(const std::vector<uint8_t>& rgba)
{
    // Alpha is every fourth byte, starting at index 3; an empty picture counts as opaque.
    for (size_t alpha = 3; alpha < rgba.size(); alpha += 4) {
        if (rgba[alpha] != 255)
            return false;
    }
    return true;
}

} // namespace ffglrender
