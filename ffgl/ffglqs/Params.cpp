#include "ffgl/ffglqs/Params.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ffglqs {
namespace {

constexpr size_t kDisplayCharacters = 16;  // what a host shows of a value text
constexpr int kMostSignificantDigits = 10; // a float needs 9; 10 writes up to 2^32 whole

// "%f" while it fits. Past that its first 16 characters are another number (3e30 would
// read 2999999894026671), so the shortest "%g" text that reads back as the same float.
// Ten significant digits still fit: "-3.402823466e+38" is 16 characters.
std::string ValueText(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    std::string best = text;
    if (best.size() <= kDisplayCharacters)
        return best;
    best.clear();
    for (int digits = 1; digits <= kMostSignificantDigits; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        const std::string candidate = text;
        const bool readsBack = std::strtof(text, nullptr) == value;
        if (readsBack && candidate.size() <= kDisplayCharacters && (best.empty() || candidate.size() < best.size()))
            best = candidate;
    }
    return best;
}

// 0 or 1 from a host value; false for a value that is not a number.
bool ToSwitch(float hostValue, float onAbove, float& stored)
{
    if (!std::isfinite(hostValue))
        return false;
    stored = hostValue > onAbove ? 1.0f : 0.0f;
    return true;
}

} // namespace

Param::Param(std::string name_, FFGLParamType type_, float defaultValue_)
    : value(defaultValue_), name(std::move(name_)), displayName(name), type(type_), defaultValue(defaultValue_)
{
}

bool Param::SetValue(float newValue)
{
    // One NaN from a host would otherwise poison every temporal filter for the rest of a show.
    if (!std::isfinite(newValue))
        return false;
    value = newValue;
    return true;
}

std::string Param::GetDisplayText() const
{
    return ValueText(value);
}

std::shared_ptr<ParamRange> ParamRange::Create(std::string name, float defaultValue, Range range)
{
    return std::make_shared<ParamRange>(std::move(name), defaultValue, range);
}

ParamRange::ParamRange(std::string name_, float defaultValue_, Range range_)
    : Param(std::move(name_), FF_TYPE_STANDARD, defaultValue_), range(range_)
{
}

std::shared_ptr<ParamOption> ParamOption::Create(std::string name, std::vector<std::string> labels,
                                                 unsigned defaultIndex)
{
    return std::make_shared<ParamOption>(std::move(name), std::move(labels), defaultIndex);
}

ParamOption::ParamOption(std::string name_, std::vector<std::string> labels_, unsigned defaultIndex)
    : Param(std::move(name_), FF_TYPE_OPTION, float(defaultIndex)), labels(std::move(labels_))
{
}

bool ParamOption::SetValue(float newValue)
{
    if (!std::isfinite(newValue))
        return false;
    // An option holds a label index; a value past the last label (or below the first)
    // selects the first label.
    const float index = std::round(newValue);
    // Not `index` for the first label: rounding -0.3 gives -0, which a host would show as
    // "-0.000000" and read back with its sign bit set.
    value = (index <= 0.0f || index >= float(labels.size())) ? 0.0f : index;
    return true;
}

std::shared_ptr<ParamBool> ParamBool::Create(std::string name, bool defaultValue)
{
    return std::make_shared<ParamBool>(std::move(name), defaultValue);
}

ParamBool::ParamBool(std::string name_, bool defaultValue_)
    : Param(std::move(name_), FF_TYPE_BOOLEAN, defaultValue_ ? 1.0f : 0.0f)
{
}

bool ParamBool::SetValue(float newValue)
{
    return ToSwitch(newValue, kOnAbove, value);
}

std::string ParamBool::GetDisplayText() const
{
    return IsOn() ? "On" : "Off";
}

std::shared_ptr<ParamEvent> ParamEvent::Create(std::string name)
{
    return std::make_shared<ParamEvent>(std::move(name));
}

ParamEvent::ParamEvent(std::string name_) : Param(std::move(name_), FF_TYPE_EVENT, 0.0f) {}

bool ParamEvent::SetValue(float newValue)
{
    const bool wasHeld = IsHeld();
    if (!ToSwitch(newValue, kHeldAbove, value))
        return false;
    if (IsHeld() && !wasHeld)
        latched = true;
    return true;
}

std::string ParamEvent::GetDisplayText() const
{
    return IsHeld() ? "Pressed" : "Released";
}

bool ParamEvent::Consume()
{
    triggered = latched;
    latched = false;
    return triggered;
}

} // namespace ffglqs
