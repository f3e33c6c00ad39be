// Parameters and input counts of a plug-in object, and their marshalling towards the
// host. The prototype answers the host's queries from here; every instance has its own
// values.
#pragma once

#include "ffgl/FFGL.h"
#include "ffgl/ffglqs/Params.h"

#include <memory>
#include <string>
#include <vector>

class CFFGLPluginManager {
public:
    virtual ~CFFGLPluginManager() = default;
    CFFGLPluginManager(const CFFGLPluginManager&) = delete;
    CFFGLPluginManager& operator=(const CFFGLPluginManager&) = delete;

    unsigned GetMinInputs() const { return minInputs; }
    unsigned GetMaxInputs() const { return maxInputs; }

    unsigned GetNumParams() const { return unsigned(params.size()); }
    // Null for an index out of range.
    const ffglqs::Param* GetParamInfo(unsigned index) const;

    // Host-side parameter calls. Non-finite values and unknown indices fail, keeping the
    // previous value.
    FFResult SetFloatParameter(unsigned index, float value);
    // The value as stored; false for an index out of range.
    bool GetFloatParameter(unsigned index, float& value) const;
    // The value text the parameter gives (Param::GetDisplayText), kept until the next call
    // for the same index. Null for an index out of range.
    const char* GetParameterDisplay(unsigned index);

    // Sets every value to the default of the same parameter of another object.
    void CopyDefaultsFrom(const CFFGLPluginManager& prototype);

protected:
    CFFGLPluginManager() = default;

    void SetMinInputs(unsigned count) { minInputs = count; }
    void SetMaxInputs(unsigned count) { maxInputs = count; }

    std::vector<std::shared_ptr<ffglqs::Param>> params;

private:
    unsigned minInputs = 0;
    unsigned maxInputs = 0;
    std::vector<std::string> displayTexts; // one buffer per parameter, kept for the host
};
