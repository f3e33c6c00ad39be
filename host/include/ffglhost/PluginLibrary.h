// One loaded FFGL 2.x plug-in file: its entry point, its log and what it says about
// itself. Instances (PluginInstance) refer to it, so it must outlive them; it is neither
// copied nor moved, Load hands it out behind a unique_ptr.
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/PluginDescription.h"

#include "ffgl/FFGL.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglhost {

class PluginLog;
class LogCallbackSlot;

struct LoadOptions {
    // Also print every plug-in log line on stderr ("plug-in: ..."), as it arrives.
    bool forwardLogToStderr = false;
};

class PluginLibrary {
public:
    // Loads the file, installs the log callback, initialises the plug-in (INITIALISE_V2)
    // and reads its identity, capabilities and parameter table. Errors name the path and
    // the step that failed: no such file, not a loadable library, no plugMain, failed
    // initialisation (with the plug-in's last log line, if any). A file can be loaded once
    // at a time: the loader would hand out the same copy, globals and all.
    static Expected<std::unique_ptr<PluginLibrary>> Load(const std::string& path, LoadOptions options = {});

    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    // DEINITIALISE, then unload.
    ~PluginLibrary();

    const std::string& Path() const { return m_path; }
    const PluginIdentity& Identity() const { return m_identity; }
    const PluginCapabilities& Capabilities() const { return m_capabilities; }
    const std::vector<ParameterInfo>& Parameters() const { return m_parameters; }

    // By name first, then by display name; null when neither matches.
    const ParameterInfo* FindParameter(const std::string& nameOrDisplayName) const;

    // Every line the plug-in logged so far.
    std::vector<std::string> LogLines() const;

    // Sends exactly this call to plugMain, for callers that need a call the typed methods
    // do not make (or a deliberately wrong one).
    FFMixed Call(uint32_t code, FFMixed input, void* instance = nullptr) const;

    // Number of PluginInstance objects alive on this library.
    int LiveInstanceCount() const { return m_liveInstances; }

private:
    friend class PluginInstance;

    PluginLibrary(std::string path, void* handle, FF_Main_FuncPtr plugMain, std::shared_ptr<PluginLog> log,
                  std::unique_ptr<LogCallbackSlot> logSlot);

    // Fills display names the plug-in gave only to an instance.
    void CompleteDisplayNames(void* instance);

    std::string m_path;
    void* m_handle;
    FF_Main_FuncPtr m_plugMain;
    std::shared_ptr<PluginLog> m_log;
    std::unique_ptr<LogCallbackSlot> m_logSlot;
    PluginIdentity m_identity;
    PluginCapabilities m_capabilities;
    std::vector<ParameterInfo> m_parameters;
    int m_liveInstances = 0;
};

} // namespace ffglhost
