/*
 * Carries play commands into the window. CommandFeed reads lines on a detached thread into a queue
 * shared through a shared_ptr, and Next takes them on the window's thread under the mutex. On each
 * UI frame, CommandDriver::Step first undoes the last frame's synthetic key or mouse press. It
 * then parses and runs commands until one uses the frame. Pointer commands take several frames,
 * counted by m_step. Keys go through OnKey, the callback the window system itself calls, so they
 * land in the KeyPresses behind the window's user pointer.
 */
#include "PlayCommandDriver.h"

#include "PlayOptions.h"

#include <backends/imgui_impl_glfw.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <thread>

namespace ffglrender {
namespace {

void Pump(std::istream& stream, std::mutex& mutex, std::deque<std::string>& lines)
{
    // Ends at the end of the stream or on a read error; nothing after that is read.
    for (std::string line; std::getline(stream, line);) {
        // The lock is held for one line at a time, so Next is never kept waiting behind a blocked
        // read.
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
    }
}

int KeyCode(CommandKey key)
{
    switch (key) {
    case CommandKey::Save:
        return GLFW_KEY_S;
    case CommandKey::Print:
        return GLFW_KEY_P;
    case CommandKey::Pause:
        return GLFW_KEY_SPACE;
    case CommandKey::Close:
        return GLFW_KEY_ESCAPE;
    }
    // Reached only for a value outside the enum.
    return GLFW_KEY_UNKNOWN;
}

} // namespace

CommandFeed::CommandFeed() : m_shared(std::make_shared<Shared>()) {}

ffglhost::Expected<std::unique_ptr<CommandFeed>> CommandFeed::Open(const std::string& source)
{
    using Result = ffglhost::Expected<std::unique_ptr<CommandFeed>>;
    // Plain new, since the constructor is private and make_unique cannot reach it.
    auto feed = std::unique_ptr<CommandFeed>(new CommandFeed);
    std::shared_ptr<Shared> shared = feed->m_shared;
    if (source == kStandardInputName) {
        // The thread holds its own shared_ptr, so the queue outlives the feed while the thread is
        // still blocked in a read.
        std::thread([shared] { Pump(std::cin, shared->mutex, shared->lines); }).detach();
    } else {
        // Held by shared_ptr so that the stream lives as long as the detached thread reading it.
        auto file = std::make_shared<std::ifstream>(source);
        if (!*file)
            return Result::Failure("cannot read the commands in " + source);
        std::thread([shared, file] { Pump(*file, shared->mutex, shared->lines); }).detach();
    }
    return Result::Success(std::move(feed));
}

std::optional<std::string> CommandFeed::Next()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->lines.empty())
        return std::nullopt;
    std::string line = std::move(m_shared->lines.front());
    m_shared->lines.pop_front();
    return line;
}

void OnKey(GLFWwindow* window, int key, int scancode, int action, int modifiers)
{
    // ImGui gets every key event first; only presses are then queued for the window's own
    // handling, not releases or repeats.
    ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, modifiers);
    if (action == GLFW_PRESS)
        static_cast<KeyPresses*>(glfwGetWindowUserPointer(window))->keys.push_back(key);
}

CommandDriver::CommandDriver(std::unique_ptr<CommandFeed> feed, ParameterControls& controls, GLFWwindow* window)
    : m_feed(std::move(feed)), m_controls(controls), m_window(window)
{
}

void CommandDriver::Step(ImGuiIO& io, const ControlLayout& layout, uint64_t framesDrawn)
{
    // Targets last one frame; the step that needs them sets them again.
    m_scrollTarget.reset();
    m_optionTarget.reset();
    // A key pressed last frame is released now, so each key command is one press and one release,
    // a frame apart.
    if (m_heldKey >= 0) {
        OnKey(m_window, m_heldKey, 0, GLFW_RELEASE, 0);
        m_heldKey = -1;
    }
    // The button goes up at the spot where it went down, so ImGui sees a full click over two
    // frames.
    if (m_mouseDown) {
        io.MouseDown[0] = false;
        io.MousePos = m_pointer;
        m_mouseDown = false;
    }
    // Commands run until one needs this frame, none is waiting, or one has failed; a finished wait
    // passes straight on to the next command in the same frame.
    while (m_feed && m_error.empty()) {
        if (!m_current && !Fetch())
            return;
        if (RunStep(io, layout, framesDrawn))
            return; // the step used this frame
    }
}

// The next command, or false when none has arrived yet.
bool CommandDriver::Fetch()
{
    // Blank and comment lines parse to nothing and are skipped here. A parse error stops the
    // driver for good, since Step runs nothing once m_error is set.
    while (std::optional<std::string> line = m_feed->Next()) {
        auto parsed = ParsePlayCommand(*line);
        if (!parsed) {
            m_error = "command \"" + *line + "\": " + parsed.Error();
            return false;
        }
        if (*parsed) {
            m_current = **parsed;
            m_step = 0;
            return true;
        }
    }
    return false;
}

void CommandDriver::Done()
{
    m_current.reset();
    m_step = 0;
}

void CommandDriver::Fail(const std::string& message)
{
    m_error = message;
    m_current.reset();
}

void CommandDriver::Press(ImGuiIO& io, ImVec2 where)
{
    m_pointer = where;
    io.MousePos = where;
    io.MouseDown[0] = true;
    m_mouseDown = true;
}

void CommandDriver::Hover(ImGuiIO& io, ImVec2 where)
{
    m_pointer = where;
    io.MousePos = where;
}

// One step of the current command; true when it used this frame's input.
bool CommandDriver::RunStep(ImGuiIO& io, const ControlLayout& layout, uint64_t framesDrawn)
{
    PlayCommand& command = *m_current;
    switch (command.kind) {
    case CommandKind::Slide:
    case CommandKind::Click:
    case CommandKind::Choose: {
        Control* control = m_controls.Find(command.name);
        if (control == nullptr) {
            Fail("no parameter \"" + command.name + "\"");
            return false;
        }
        // The control's offset in Controls() serves as its index into layout.controls and as the
        // scroll target.
        const size_t index = static_cast<size_t>(control - m_controls.Controls().data());
        // Nothing is laid out before the first frame.
        const std::optional<Rect> rect =
            index < layout.controls.size() ? layout.controls[index] : std::optional<Rect>();
        // m_step advances on every call, so each case runs in a frame of its own: slide and click
        // take steps 0 to 3, choose takes steps 0 to 7.
        const int step = m_step++;
        switch (step) {
        case 0: // scroll it into view; it moves on the next frame
            m_scrollTarget = index;
            return true;
        case 1: // drawn where it is now
            return true;
        case 2:
            // rect is empty when the control did not show in the last frame, even after the
            // scroll.
            if (!rect) {
                Fail("\"" + command.name + "\" has no control in the window");
                return false;
            }
            // A slide presses at its fraction of the width: 0.25 of a slider from x=100 to x=300
            // is x=150. Click and choose press the middle.
            Press(io, rect->At(command.kind == CommandKind::Slide ? command.fraction : 0.5f));
            return true;
        case 3: // released at the start of this frame; a list opened
            if (command.kind != CommandKind::Choose)
                Done();
            else
                m_optionTarget = {index, command.label};
            return true;
        case 4: // the open list scrolled to the option
            m_optionTarget = {index, command.label};
            return true;
        case 5:
        case 6: {
            m_optionTarget = {index, command.label};
            const auto option = std::find_if(layout.openListOptions.begin(), layout.openListOptions.end(),
                                             [&](const auto& entry) { return entry.first == command.label; });
            if (option == layout.openListOptions.end()) {
                Fail("\"" + command.name + "\" shows no option \"" + command.label + "\"");
                return false;
            }
            // The pointer comes over the option a frame before it presses, as a hand's does.
            if (step == 5)
                Hover(io, option->second.At(0.5f));
            else
                Press(io, option->second.At(0.5f));
            return true;
        }
        default: // released: the option is chosen
            Done();
            return true;
        }
    }
    case CommandKind::Key:
        // The key is held until the next Step releases it.
        m_heldKey = KeyCode(command.key);
        OnKey(m_window, m_heldKey, 0, GLFW_PRESS, 0);
        Done();
        return true;
    case CommandKind::Frames:
        // framesDrawn counts from the window's opening, so "frames 100" after 150 drawn frames
        // ends at once.
        if (framesDrawn < command.frames)
            return true;
        Done();
        // false: the wait is over, and the next command may use this same frame.
        return false;
    case CommandKind::Sync:
        // Returns true, so no command after sync runs in the frame where it is raised.
        m_syncDue = true;
        Done();
        return true;
    case CommandKind::Quit:
        m_quit = true;
        Done();
        return true;
    }
    return false;
}

} // namespace ffglrender
