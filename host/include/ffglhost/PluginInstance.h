// One instance of a loaded plug-in, made with INSTANTIATE_GL and ended with
// DEINSTANTIATE_GL. Every call needs the GL context the instance was made on to be
// current. The library must outlive the instance.
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/InputTexture.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Viewport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

class PluginInstance {
public:
    // Fails when the plug-in answers INSTANTIATE_GL with no instance.
    static Expected<PluginInstance> Create(PluginLibrary& library, const Viewport& viewport);

    PluginInstance(PluginInstance&& other) noexcept;
    PluginInstance& operator=(PluginInstance&& other) noexcept;
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;
    ~PluginInstance();

    // Parameters. By index the plug-in's raw answer comes back; by name (or display name)
    // a host-side error says what went wrong.
    uint32_t SetParameter(uint32_t index, float value);
    Status SetParameter(const std::string& nameOrDisplayName, float value);
    // An option parameter set by its label.
    Status SetParameter(const std::string& nameOrDisplayName, const std::string& optionLabel);
    float GetParameter(uint32_t index) const;
    // GET_PARAMETER_DISPLAY's text; absent when the plug-in gives none.
    std::optional<std::string> GetParameterText(uint32_t index) const;

    // Host clock and tempo; each returns the plug-in's raw answer.
    uint32_t SetTime(double seconds);
    uint32_t SetBeat(float bpm, float barPhase);
    uint32_t SetHostInfo(const std::string& name, const std::string& version);
    uint32_t Resize(const Viewport& viewport);

    // PROCESS_OPENGL with one input (or none) drawing into hostFramebuffer, which the
    // caller has bound for drawing with the viewport set. Returns the raw answer.
    uint32_t ProcessFrame(const std::optional<InputTexture>& input, unsigned int hostFramebuffer);
    // Any number of inputs, entries may be null: what a host sends for unconnected inputs.
    uint32_t ProcessFrame(const std::vector<const InputTexture*>& inputs, unsigned int hostFramebuffer);

    void* Handle() const { return m_handle; }
    const Viewport& CurrentViewport() const { return m_viewport; }
    PluginLibrary& Library() const { return *m_library; }

private:
    PluginInstance(PluginLibrary& library, void* handle, const Viewport& viewport);
    FFMixed Call(uint32_t code, FFMixed input) const;
    void Release();

    PluginLibrary* m_library = nullptr;
    void* m_handle = nullptr;
    Viewport m_viewport;
};

} // namespace ffglhost
