// The kit's parameter objects. A range exchanges its value with the host in its own
// units; an option exchanges the index of the selected label.
#pragma once

#include "ffgl/FFGL.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglqs {

class Param {
public:
    virtual ~Param() = default;

    const std::string& GetName() const { return name; }
    const std::string& GetDisplayName() const { return displayName; }
    void SetDisplayName(std::string text) { displayName = std::move(text); }
    FFGLParamType GetType() const { return type; }

    float GetDefault() const { return defaultValue; }
    float GetValue() const { return value; }
    // False (and the value kept) for a value the parameter cannot hold.
    virtual bool SetValue(float newValue);

    virtual float GetMin() const = 0;
    virtual float GetMax() const = 0;

protected:
    Param(std::string name, FFGLParamType type, float defaultValue);
    float value;

private:
    std::string name;
    std::string displayName;
    FFGLParamType type;
    float defaultValue;
};

class ParamRange : public Param {
public:
    struct Range {
        float min, max;
    };
    static std::shared_ptr<ParamRange> Create(std::string name, float defaultValue, Range range);
    ParamRange(std::string name, float defaultValue, Range range);

    float GetMin() const override { return range.min; }
    float GetMax() const override { return range.max; }

private:
    Range range;
};

class ParamOption : public Param {
public:
    static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> labels,
                                               unsigned defaultIndex = 0);
    ParamOption(std::string name, std::vector<std::string> labels, unsigned defaultIndex);

    bool SetValue(float newValue) override;
    float GetMin() const override { return 0.0f; }
    float GetMax() const override { return labels.empty() ? 0.0f : float(labels.size() - 1); }

    unsigned GetLabelCount() const { return unsigned(labels.size()); }
    const std::string& GetLabel(unsigned index) const { return labels[index]; }
    // Labels are valued 0, 1, 2, ... in list order.
    float GetLabelValue(unsigned index) const { return float(index); }

private:
    std::vector<std::string> labels;
};

} // namespace ffglqs
