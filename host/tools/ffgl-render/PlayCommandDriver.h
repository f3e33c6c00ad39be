// How commands (PlayCommands.h) reach the play window: read as they arrive, and replayed as
// the pointer and key input of the frames each takes, through the same window callbacks and
// Dear ImGui widgets as a user's hand.
#pragma once

#include "PlayCommands.h"
#include "PlayControls.h"

#include "ffglhost/Expected.h"

#include <GL/glew.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ffglrender {

// Command lines as they arrive, read on a thread of their own so that a pipe that stays
// quiet never holds up the window. The thread may block in a read at exit: it is detached
// and shares only this queue.
class CommandFeed {
public:
    // source: a file, or "-" for standard input.
    static ffglhost::Expected<std::unique_ptr<CommandFeed>> Open(const std::string& source);
    // The next line, or nothing when none has arrived yet.
    std::optional<std::string> Next();

private:
    struct Shared {
        std::mutex mutex;
        std::deque<std::string> lines;
    };
    CommandFeed();
    std::shared_ptr<Shared> m_shared;
};

struct Rect {
    ImVec2 min;
    ImVec2 max;
    // The point at this fraction of the width, halfway down.
    ImVec2 At(float fractionX) const { return {min.x + fractionX * (max.x - min.x), 0.5f * (min.y + max.y)}; }
};

// Where the last UI frame drew each control and each option of an open list; only what
// showed, not what was scrolled away.
struct ControlLayout {
    std::vector<std::optional<Rect>> controls;
    std::vector<std::pair<std::string, Rect>> openListOptions; // label, where
};

// Keys pressed since the last frame, taken in the window system's key callback: a tap that
// is over before the next frame (a slow plug-in's frames are long) still counts. The
// window's user pointer points at it.
struct KeyPresses {
    std::vector<int> keys;
};

// The window's key callback, for the window system's keys and the commands' alike.
void OnKey(GLFWwindow* window, int key, int scancode, int action, int modifiers);

// Runs commands one after another, each as the pointer and key input of the UI frames it
// takes. Steps happen before ImGui reads the frame's input.
class CommandDriver {
public:
    // A driver without a feed does nothing.
    CommandDriver(std::unique_ptr<CommandFeed> feed, ParameterControls& controls, GLFWwindow* window);

    // Sets this UI frame's synthetic input (after the window system's, which it overrides)
    // from the commands; `framesDrawn` is the plug-in's count so far.
    void Step(ImGuiIO& io, const ControlLayout& layout, uint64_t framesDrawn);

    // The control to scroll into view while drawing this frame, if any.
    std::optional<size_t> ScrollTarget() const { return m_scrollTarget; }
    // The list and the option to bring into view in its open list, while choosing.
    std::optional<std::pair<size_t, std::string>> OptionTarget() const { return m_optionTarget; }
    bool SyncDue() const { return m_syncDue; }
    void SyncDone() { m_syncDue = false; }
    bool WantsQuit() const { return m_quit; }
    // Empty unless a command failed; the window then closes with it.
    const std::string& Error() const { return m_error; }

private:
    bool Fetch();
    void Done();
    void Fail(const std::string& message);
    void Press(ImGuiIO& io, ImVec2 where);
    void Hover(ImGuiIO& io, ImVec2 where);
    bool RunStep(ImGuiIO& io, const ControlLayout& layout, uint64_t framesDrawn);

    std::unique_ptr<CommandFeed> m_feed;
    ParameterControls& m_controls;
    GLFWwindow* m_window;
    std::optional<PlayCommand> m_current;
    int m_step = 0;
    std::optional<size_t> m_scrollTarget;
    std::optional<std::pair<size_t, std::string>> m_optionTarget;
    int m_heldKey = -1;
    bool m_mouseDown = false;
    ImVec2 m_pointer{0.0f, 0.0f};
    bool m_syncDue = false;
    bool m_quit = false;
    std::string m_error;
};

} // namespace ffglrender
