// The lines a plug-in writes through the log callback the host installs with
// SetLogCallback.
#pragma once

#include "ffgl/FFGL.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ffglhost {

class PluginLog {
public:
    explicit PluginLog(bool forwardToStderr) : m_forwardToStderr(forwardToStderr) {}

    // Keeps one line (a trailing line break dropped) and forwards it when asked to.
    void Append(const char* text);
    std::vector<std::string> Lines() const;

private:
    mutable std::mutex m_mutex; // a plug-in may log from any thread
    std::vector<std::string> m_lines;
    bool m_forwardToStderr;
};

// FFGL's log callback is a bare function pointer with no user data, so each loaded
// library gets its own function from a fixed table of trampolines, each bound to one log.
// The slot is freed when this object is destroyed; destroy it only after the library is
// unloaded, since a plug-in may log up to its last moment.
class LogCallbackSlot {
public:
    // Empty (Function() null) when every slot is taken.
    static LogCallbackSlot Acquire(std::shared_ptr<PluginLog> log);

    LogCallbackSlot() = default;
    LogCallbackSlot(LogCallbackSlot&& other) noexcept;
    LogCallbackSlot& operator=(LogCallbackSlot&& other) noexcept;
    LogCallbackSlot(const LogCallbackSlot&) = delete;
    LogCallbackSlot& operator=(const LogCallbackSlot&) = delete;
    ~LogCallbackSlot();

    FFGLLogFunc Function() const;

private:
    explicit LogCallbackSlot(int index) : m_index(index) {}
    void Release();

    int m_index = -1;
};

} // namespace ffglhost
