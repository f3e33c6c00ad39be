#include "ffgl/FFGLPluginManager.h"

#include <cstdio>
#include <cstdlib>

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

} // namespace

const ffglqs::Param* CFFGLPluginManager::GetParamInfo(unsigned index) const
{
    return index < params.size() ? params[index].get() : nullptr;
}

FFResult CFFGLPluginManager::SetFloatParameter(unsigned index, float value)
{
    if (index >= params.size())
        return FF_FAIL;
    return params[index]->SetValue(value) ? FF_SUCCESS : FF_FAIL;
}

bool CFFGLPluginManager::GetFloatParameter(unsigned index, float& value) const
{
    if (index >= params.size())
        return false;
    value = params[index]->GetValue();
    return true;
}

const char* CFFGLPluginManager::GetParameterDisplay(unsigned index)
{
    if (index >= params.size())
        return nullptr;
    displayTexts.resize(params.size());
    displayTexts[index] = ValueText(params[index]->GetValue());
    return displayTexts[index].c_str();
}

void CFFGLPluginManager::CopyDefaultsFrom(const CFFGLPluginManager& prototype)
{
    for (unsigned i = 0; i < params.size() && i < prototype.params.size(); ++i)
        params[i]->SetValue(prototype.params[i]->GetDefault());
}
