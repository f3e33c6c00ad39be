// The play window's controls, one a parameter, as rules without GL or a window: which
// control a parameter gets, the value each holds, what the host sends with a frame and the
// settings written back as --set arguments for render.
#pragma once

#include "ffglhost/PluginDescription.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglrender {

enum class ControlKind {
    Slider,      // a range of numbers
    WholeSlider, // a range of whole numbers
    List,        // labelled options
    Toggle,      // a boolean
    Button,      // an event: 1 for the frame after a press, else 0
    None,        // text, files, buffers: nothing the window can set
};

ControlKind ControlKindFor(const ffglhost::ParameterInfo& parameter);

struct Control {
    ffglhost::ParameterInfo parameter;
    ControlKind kind = ControlKind::None;
    float minimum = 0.0f; // sliders
    float maximum = 1.0f;
    float value = 0.0f;
    float startValue = 0.0f; // the plug-in's own value when the window opened
    bool pressed = false;    // a button pressed since the last frame
};

// A parameter and the value it is sent.
struct ParameterValue {
    uint32_t index = 0;
    float value = 0.0f;
};

class ParameterControls {
public:
    // startValues[i] is parameter i's value as the plug-in holds it (GET_PARAMETER), or
    // nothing to take its default.
    ParameterControls(const std::vector<ffglhost::ParameterInfo>& parameters,
                      const std::vector<std::optional<float>>& startValues);

    std::vector<Control>& Controls() { return m_controls; }
    const std::vector<Control>& Controls() const { return m_controls; }
    // By name, then by display name; null when neither matches.
    Control* Find(const std::string& nameOrDisplayName);

    // What a control does when the user moves it: clamped to its range, whole numbers
    // rounded, a toggle 0 or 1, a list the nearest option's value. None of it for None.
    void Set(Control& control, float value);
    void Press(Control& control);

    // Every settable parameter's value for the next frame (a host sends them all with every
    // frame); a pressed button goes out as 1 once, then 0 again.
    std::vector<ParameterValue> TakeFrameValues();

    // "--set" and "NAME=VALUE" for every parameter whose value differs from its start value,
    // in the plug-in's order: options by label, numbers exact to the float, whole numbers
    // without a point. Buttons are no setting.
    std::vector<std::string> SetArguments() const;

private:
    std::vector<Control> m_controls;
};

// The word as a POSIX shell reads it back unchanged: bare when it holds only characters a
// shell leaves alone, else in single quotes.
std::string ShellWord(const std::string& word);
// The words, each as ShellWord, joined by blanks.
std::string ShellLine(const std::vector<std::string>& words);

} // namespace ffglrender
