/*
 * Checks every host parameter call by index against params, answering an unknown index with a
 * failure or null, and keeps each display text in its own string.
 */
#include "ffgl/FFGLPluginManager.h"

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
    // Sizing the buffer list to the parameter count gives each index its own string, so this call
    // overwrites only that index's text.
    displayTexts.resize(params.size());
    displayTexts[index] = params[index]->GetDisplayText();
    return displayTexts[index].c_str();
}

void CFFGLPluginManager::CopyDefaultsFrom(const CFFGLPluginManager& prototype)
{
    for (unsigned i = 0; i < params.size() && i < prototype.params.size(); ++i)
        params[i]->SetValue(prototype.params[i]->GetDefault());
}
