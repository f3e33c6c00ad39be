#include "ffgl/ffglqs/Params.h"

#include <cmath>

namespace ffglqs {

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

} // namespace ffglqs
