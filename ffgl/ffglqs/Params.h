// The kit's parameter objects. A range exchanges its value with the host in its own
// units; an option exchanges the index of the selected label; a boolean and an event
// exchange 0 or 1.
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
    // What a host shows for the value: "%f" when that fits the host's 16 characters, else
    // the shortest "%g" that reads back as the value.
    virtual std::string GetDisplayText() const;
    // What the parameter's uniform receives this frame: the value, except for an event.
    virtual float GetShaderValue() const { return value; }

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

// A switch. Holds 0 or 1; a host value above one half turns it on.
class ParamBool : public Param {
public:
    static std::shared_ptr<ParamBool> Create(std::string name, bool defaultValue = false);
    ParamBool(std::string name, bool defaultValue);

    bool SetValue(float newValue) override;
    std::string GetDisplayText() const override;
    float GetMin() const override { return 0.0f; }
    float GetMax() const override { return 1.0f; }

    bool IsOn() const { return value > kOnAbove; }

    static constexpr float kOnAbove = 0.5f;
};

// A momentary button. The host sets 1 while it is held (and usually 0 on release), so a
// press and its release may both arrive between two frames: a press is latched until the
// kit consumes it at the start of the next frame, and that frame then sees it as
// triggered. A host that sends the held value again does not press again; only a change
// from released to held does.
class ParamEvent : public Param {
public:
    static std::shared_ptr<ParamEvent> Create(std::string name);
    explicit ParamEvent(std::string name);

    bool SetValue(float newValue) override;
    std::string GetDisplayText() const override;
    // 1 for the one frame that consumed a press, whether or not the button is still held.
    float GetShaderValue() const override { return triggered ? 1.0f : 0.0f; }
    float GetMin() const override { return 0.0f; }
    float GetMax() const override { return 1.0f; }

    bool IsHeld() const { return value > kHeldAbove; }
    // Whether a press arrived since the previous call; clears the latch. The kit calls it
    // once per frame, before the effect runs.
    bool Consume();
    // What the last Consume answered: the current frame saw a press.
    bool WasTriggered() const { return triggered; }

    static constexpr float kHeldAbove = 0.5f;

private:
    bool latched = false;
    bool triggered = false;
};

} // namespace ffglqs
