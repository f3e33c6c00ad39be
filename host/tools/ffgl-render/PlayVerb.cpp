// ffgl-render play PLUGIN [options]: the plug-in live in a window, on a looping clip, a
// camera or the built-in performer, with a control per parameter.
//
// The plug-in draws into an offscreen framebuffer of the effect's size, exactly as render
// has it draw, and the window shows that framebuffer; a saved frame is read from it. Every
// call into the plug-in is checked like the headless host checks it: the window's context
// handed over in GL's default state, and left as it was found.
#include "ErrorOutput.h"
#include "FrameSink.h"
#include "HostClock.h"
#include "PendingFile.h"
#include "PlayCommandDriver.h"
#include "PlayCommands.h"
#include "PlayControls.h"
#include "PlayInput.h"
#include "PlayOptions.h"
#include "PlayView.h"
#include "PluginSetup.h"
#include "RenderOptions.h"
#include "StageTimes.h"
#include "Verb.h"

#include "ffglhost/ContractState.h"
#include "ffglhost/Framebuffer.h"
#include "ffglhost/GlEntryPoints.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/PngFile.h"
#include "ffglhost/RgbaImage.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

namespace ffglrender {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Width in pixels of the control panel, which sits to the right of the shown frame; the window's
// width is the view's width plus this.
constexpr int kPanelWidth = 380;
// The frame is shown at a whole zoom up to this size, or shrunk to fit it.
constexpr int kLargestView = 960;
// The window is at least this tall so the panel has room even when the frame is small.
constexpr int kSmallestWindowHeight = 720;
// Matches the OpenGL 4.1 core context that PlayInWindow asks GLFW for.
constexpr const char* kGlslVersion = "#version 410";
// Each new frame time's weight in the shown average (about the last ten frames).
constexpr double kFrameTimeSmoothing = 0.1;

void Warn(const std::string& warning)
{
    std::fprintf(stderr, "ffgl-render: warning: %s\n", warning.c_str());
}

// The newest stage times the plug-in printed (FX_PASS_TIMES), taken from the captured
// standard error on its reader thread.
class StageTimesBoard {
public:
    // Returns whether the line was a stage-times line. RunPlay hands this answer back to
    // ErrorOutput, so a line that returns true is kept off standard error. It runs on the reader
    // thread, hence the lock.
    bool Take(const std::string& line)
    {
        const std::optional<StageTimes> times = ParseStageLine(line);
        if (!times)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_latest = times;
        return true;
    }
    // Copies the latest times under the lock, so the frame loop gets a whole set rather than one
    // half written.
    std::optional<StageTimes> Latest() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_latest;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<StageTimes> m_latest;
};

// What the key handler and the commands ask of the frame loop.
struct Requests {
    // Made fresh on each pass of the frame loop; keys and panel buttons only set flags. Two
    // presses in one pass give one request, so pressing space twice in one frame toggles pause
    // once.
    bool save = false;
    bool print = false;
    bool togglePause = false;
    bool close = false;
};

// GLFW for the process: initialised once, terminated last.
class GlfwLibrary {
public:
    // The error callback is set before glfwInit so that a failure during init is printed as well.
    // The returned owner terminates GLFW when destroyed; PlayInWindow declares it first so it is
    // destroyed after the window.
    static ffglhost::Expected<std::unique_ptr<GlfwLibrary>> Start()
    {
        glfwSetErrorCallback([](int, const char* description) {
            std::fprintf(stderr, "ffgl-render: window system: %s\n", description);
        });
        if (glfwInit() != GLFW_TRUE)
            return ffglhost::Expected<std::unique_ptr<GlfwLibrary>>::Failure(
                "cannot open a window: no display (is DISPLAY set? under no X server, run in xvfb-run)");
        return ffglhost::Expected<std::unique_ptr<GlfwLibrary>>::Success(std::unique_ptr<GlfwLibrary>(new GlfwLibrary));
    }
    GlfwLibrary(const GlfwLibrary&) = delete;
    GlfwLibrary& operator=(const GlfwLibrary&) = delete;
    ~GlfwLibrary() { glfwTerminate(); }

private:
    GlfwLibrary() = default;
};

struct WindowDeleter {
    void operator()(GLFWwindow* window) const { glfwDestroyWindow(window); }
};
using Window = std::unique_ptr<GLFWwindow, WindowDeleter>;

// Dear ImGui on the window: its context and both back ends, shut down in reverse.
class ImGuiSession {
public:
    // Creates the context first and then the GLFW and OpenGL 3 back ends; the destructor shuts
    // them down in the reverse order. The window's context must already be current, since the
    // OpenGL back end is initialised here.
    explicit ImGuiSession(GLFWwindow* window)
    {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr; // no imgui.ini left in the working folder
        ImGui::StyleColorsDark();
        ImGui_ImplGlfw_InitForOpenGL(window, true);
        ImGui_ImplOpenGL3_Init(kGlslVersion);
    }
    ImGuiSession(const ImGuiSession&) = delete;
    ImGuiSession& operator=(const ImGuiSession&) = delete;
    ~ImGuiSession()
    {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
};

// Checks each plug-in call the way the headless host does and reports each distinct fault
// once, on standard error; the window shows the count.
class ContractWatch {
public:
    // Captures GL state before the call and reports any departure from the default state as the
    // window's doing. It then reports whatever differs after the call as the call's doing, and
    // returns the call's own answer unchanged.
    template <typename Call>
    auto Checked(const char* what, Call&& call)
    {
        const ffglhost::ContractState before = ffglhost::ContractState::Capture();
        for (const std::string& violation : before.DefaultStateViolations())
            Report(std::string("the window handed ") + what + " a context not in GL's default state: " + violation);
        auto answer = call();
        for (const std::string& change : ffglhost::ContractState::Capture().ChangesFrom(before))
            Report(std::string(what) + " changed the host's context state: " + change);
        return answer;
    }
    // Counts distinct report lines, not occurrences: the same fault on every frame counts once.
    size_t Faults() const { return m_seen.size(); }

private:
    void Report(const std::string& line)
    {
        // set::insert returns false for a line already seen, so each exact text is printed only
        // the first time.
        if (m_seen.insert(line).second)
            std::fprintf(stderr, "ffgl-render: %s\n", line.c_str());
    }
    std::set<std::string> m_seen;
};

// Falls back to the parameter's name when it has no display name. The pointer stays valid only
// while the control's parameter lives.
const char* ControlLabel(const Control& control)
{
    return control.parameter.displayName.empty() ? control.parameter.name.c_str()
                                                 : control.parameter.displayName.c_str();
}

// Compares values exactly. A value that matches none of the options, such as one set between two
// option values, shows as "?".
const char* OptionLabel(const Control& control)
{
    for (const ffglhost::ParameterOption& option : control.parameter.options) {
        if (option.value == control.value)
            return option.label.c_str();
    }
    return "?";
}

// Where the last item is, when it shows (not scrolled away); a slider without its label,
// so that a fraction of its width is that fraction of its travel.
std::optional<Rect> ShownItem(std::optional<float> sliderWidth = std::nullopt)
{
    // An item that is scrolled out of the panel gives empty, so no one is pointed at a place that
    // is not drawn.
    if (!ImGui::IsItemVisible())
        return std::nullopt;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // With sliderWidth the rectangle stops at the slider's right edge and leaves out the label
    // drawn beside it. So 0.25 of its width is 0.25 of the way from minimum to maximum.
    return Rect{min, sliderWidth ? ImVec2(min.x + *sliderWidth, max.y) : max};
}

// One control; changes go through ParameterControls, as every change does. `scrollToOption`
// brings an option of an open list into view.
void DrawControl(ParameterControls& controls, Control& control, size_t index, ControlLayout& layout,
                 const std::string* scrollToOption)
{
    // Controls may share a label, so the index gives each widget its own ImGui ID. Every path
    // below pops it again before leaving.
    ImGui::PushID(static_cast<int>(index));
    const char* label = ControlLabel(control);
    // Taken before drawing, because ShownItem needs the slider's width without its label.
    const float sliderWidth = ImGui::CalcItemWidth();
    switch (control.kind) {
    case ControlKind::Slider: {
        // Works on a copy: the value reaches the plug-in only through controls.Set, and only when
        // ImGui reports a change.
        float value = control.value;
        if (ImGui::SliderFloat(label, &value, control.minimum, control.maximum, "%.3f"))
            controls.Set(control, value);
        layout.controls[index] = ShownItem(sliderWidth);
        ImGui::PopID();
        return;
    }
    case ControlKind::WholeSlider: {
        // A whole-number parameter goes through int, so a stored 2.7 shows as 2.
        int value = static_cast<int>(control.value);
        if (ImGui::SliderInt(label, &value, static_cast<int>(control.minimum), static_cast<int>(control.maximum)))
            controls.Set(control, static_cast<float>(value));
        layout.controls[index] = ShownItem(sliderWidth);
        ImGui::PopID();
        return;
    }
    // An open list returns early after EndCombo. Its entry in layout.controls then stays empty as
    // DrawPanel reset it, and its options are recorded instead; a closed list breaks out and
    // records the combo's rectangle below.
    case ControlKind::List:
        if (ImGui::BeginCombo(label, OptionLabel(control))) {
            for (size_t option = 0; option < control.parameter.options.size(); ++option) {
                const ffglhost::ParameterOption& entry = control.parameter.options[option];
                ImGui::PushID(static_cast<int>(option));
                // Matched by label: the option named by the driver is centred in the open list.
                if (scrollToOption != nullptr && *scrollToOption == entry.label)
                    ImGui::SetScrollHereY(0.5f);
                if (ImGui::Selectable(entry.label.c_str(), entry.value == control.value))
                    controls.Set(control, entry.value);
                if (const std::optional<Rect> shown = ShownItem())
                    layout.openListOptions.push_back({entry.label, *shown});
                ImGui::PopID();
            }
            ImGui::EndCombo();
            ImGui::PopID();
            return;
        }
        break;
    case ControlKind::Toggle: {
        // Anything at 0.5 or above shows as on, so 0.4 shows off. A click writes exactly 0 or 1.
        bool on = control.value >= 0.5f;
        if (ImGui::Checkbox(label, &on))
            controls.Set(control, on ? 1.0f : 0.0f);
        break;
    }
    case ControlKind::Button:
        // A button is pressed rather than set, through Press.
        if (ImGui::Button(label))
            controls.Press(control);
        break;
    // A parameter kind with no widget is listed greyed out, and its text's rectangle is still
    // recorded below.
    case ControlKind::None:
        ImGui::TextDisabled("%s (%s, not settable here)", label, ffglhost::ParameterKindName(control.parameter.kind));
        break;
    }
    layout.controls[index] = ShownItem();
    ImGui::PopID();
}

// What the panel shows, refreshed by the frame loop each pass before DrawPanel reads it.
struct Figures {
    uint64_t framesDrawn = 0;
    double hostSeconds = 0.0;
    double frameMilliseconds = 0.0; // between drawn frames, smoothed
    std::optional<StageTimes> stages;
    size_t contractFaults = 0;
    bool paused = false;
};

// Redrawn every pass at a fixed place and size: left is the view's width, so the panel fills the
// strip to the right of the frame. Buttons only set Requests, which the loop acts on after the
// panel is drawn.
void DrawPanel(const PlayOptions& options, const ffglhost::PluginLibrary& library, uint32_t width, uint32_t height,
               const Figures& figures, ParameterControls& controls, CommandDriver& driver, ControlLayout& layout,
               Requests& requests, int left, int windowHeight)
{
    ImGui::SetNextWindowPos(ImVec2(float(left), 0.0f));
    ImGui::SetNextWindowSize(ImVec2(float(kPanelWidth), float(windowHeight)));
    ImGui::Begin("##panel", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    ImGui::Text("%s  %ux%u", library.Identity().name.c_str(), width, height);
    // framesDrawn counts the frames drawn, so the newest frame's number is one less. This is the
    // number that saving uses.
    if (figures.framesDrawn > 0)
        ImGui::Text("frame %llu   time %.3f s%s", static_cast<unsigned long long>(figures.framesDrawn - 1),
                    figures.hostSeconds, options.fixedSteps ? " (fixed steps)" : "");
    else
        ImGui::TextDisabled("no frame yet");
    // The rate is derived from the smoothed time: 16.7 ms shows as about 59.9 frames/s. Zero means
    // no interval has been measured yet.
    if (figures.frameMilliseconds > 0.0)
        ImGui::Text("frame time %.1f ms (%.1f frames/s)", figures.frameMilliseconds,
                    1000.0 / figures.frameMilliseconds);
    else
        ImGui::TextDisabled("frame time: no frames yet");
    if (figures.stages) {
        ImGui::Text("stage times (GPU ms, FX_PASS_TIMES):");
        for (size_t stage = 0; stage < kStageCount; ++stage)
            ImGui::Text("  %-7s %7.3f", kStageNames[stage], (*figures.stages)[stage]);
    } else {
        ImGui::TextDisabled("stage times: set FX_PASS_TIMES before starting");
    }
    if (figures.contractFaults == 0)
        ImGui::TextDisabled("GL context contract: kept");
    else
        ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.3f, 1.0f), "GL context contract: %zu faults (on stderr)",
                           figures.contractFaults);
    // The checkbox reflects the current state, and a click only requests a toggle. The loop flips
    // figures.paused after the panel, so the box shows the new state on the next pass.
    bool paused = figures.paused;
    if (ImGui::Checkbox("pause (space)", &paused))
        requests.togglePause = true;
    ImGui::SameLine();
    if (ImGui::Button("save (S)"))
        requests.save = true;
    ImGui::SameLine();
    if (ImGui::Button("print (P)"))
        requests.print = true;
    ImGui::Separator();

    ImGui::BeginChild("##controls");
    // Cleared each pass so rectangles from the last pass never linger; a control that is not drawn
    // visibly stays empty.
    layout.controls.assign(controls.Controls().size(), std::nullopt);
    layout.openListOptions.clear();
    const std::optional<size_t> scrollTarget = driver.ScrollTarget();
    for (size_t index = 0; index < controls.Controls().size(); ++index) {
        // SetScrollHereY uses the cursor's position, which is where this control is about to be
        // drawn, so it is called before DrawControl.
        if (scrollTarget == index)
            ImGui::SetScrollHereY(0.5f);
        // A control index and an option label; only the control at that index receives the label.
        const auto option = driver.OptionTarget();
        DrawControl(controls, controls.Controls()[index], index, layout,
                    option && option->first == index ? &option->second : nullptr);
    }
    ImGui::EndChild();
    ImGui::End();
}

// The frame in its straight-alpha PNG form, as render writes it, under the name render
// gives the frame of that number.
ffglhost::Expected<std::string> SaveFrame(const ffglhost::Framebuffer& output, const std::string& folder,
                                          uint64_t frame)
{
    using Result = ffglhost::Expected<std::string>;
    // An existing folder is no error here; only a folder that cannot be made stops the save.
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return Result::Failure("cannot create the folder " + folder + ": " + error.message());
    // The frame number is narrowed to 32 bits for FrameFileName.
    const fs::path path = fs::path(folder) / FrameFileName(static_cast<uint32_t>(frame));
    // GL reads rows bottom to top. FromBottomUpRows puts them in image order before the conversion
    // to straight alpha.
    const std::vector<uint8_t> rows = ffglhost::ReadPixelsRGBA8(output.Id(), {0, 0, output.Width(), output.Height()});
    const ffglhost::RgbaImage picture = ffglhost::RgbaImage::FromBottomUpRows(output.Width(), output.Height(), rows);
    // The PNG is written to the temporary path and only reaches its real name through Commit. A
    // failed write returns before Commit, so the real name is not written.
    PendingFile file(path);
    const ffglhost::Status written =
        ffglhost::WritePng(file.TemporaryPath().string(), ffglhost::StraightAlpha(picture));
    if (!written)
        return Result::Failure(written.Error());
    const ffglhost::Status committed = file.Commit();
    if (!committed)
        return Result::Failure(committed.Error());
    return Result::Success(path.string());
}

// Shows the framebuffer in the window's top left and clears the rest; bindings as found.
void ShowFrame(const ffglhost::Framebuffer& output, const ViewPlacement& view, int windowWidth, int windowHeight)
{
    // Saves the viewport, both framebuffer bindings and the clear colour, and restores them at the
    // end. ImGui and the next plug-in call then see the context as it was before.
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLfloat clearColour[4] = {};
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Clears the whole window to opaque black, the panel's strip included, before the frame is
    // copied into it.
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, output.Id());
    // GL's window origin is bottom left, so the frame's rows run from top minus height to top. For
    // a 720-pixel window and a 540-pixel view, that is rows 180 to 720.
    const GLint top = windowHeight;
    // Whole zooms keep pixels sharp with GL_NEAREST; a shrunk frame is filtered with GL_LINEAR.
    glBlitFramebuffer(0, 0, GLint(output.Width()), GLint(output.Height()), 0, top - view.height, view.width, top,
                      GL_COLOR_BUFFER_BIT, view.zoom >= 1.0f ? GL_NEAREST : GL_LINEAR);

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
}

// A reading that is not finite, such as NaN, gives an empty start value for that parameter.
std::vector<std::optional<float>> StartValues(const ffglhost::PluginInstance& instance,
                                              const std::vector<ffglhost::ParameterInfo>& parameters)
{
    std::vector<std::optional<float>> values;
    for (const ffglhost::ParameterInfo& parameter : parameters) {
        const float value = instance.GetParameter(parameter.index);
        values.push_back(std::isfinite(value) ? std::optional<float>(value) : std::nullopt);
    }
    return values;
}

// From the window opening to it closing. Declaration order matters: the GL objects and the
// instance go before the window whose context they live on.
int PlayInWindow(const Verb& verb, const PlayOptions& options, ffglhost::PluginLibrary& library, PlayInput& input,
                 const StageTimesBoard& stageBoard)
{
    // The input texture keeps the input's own size, while the output uses --size when given and
    // otherwise the input's size.
    const FrameSize inputSize = input.Size();
    const FrameSize size = options.size.value_or(inputSize);
    // render's rate for the same input and --fps: frame N here is render's frame N.
    const double framesPerSecond = HostFramesPerSecond(options.framesPerSecond, input.FramesPerSecond());

    // Declared first so that GLFW is terminated only after everything below it is destroyed.
    auto glfw = GlfwLibrary::Start();
    if (!glfw)
        return Failure(glfw.Error());
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // The first window fits the frame within 960 by 960 and adds the panel. Its height is at least
    // 720, so a 320x240 frame still gets a 720-pixel-tall window.
    const ViewPlacement first = PlaceView(size.width, size.height, kLargestView, kLargestView);
    const std::string title = "ffgl-render play: " + library.Identity().name;
    Window window(glfwCreateWindow(first.width + kPanelWidth, std::max(first.height, kSmallestWindowHeight),
                                   title.c_str(), nullptr, nullptr));
    if (!window)
        return Failure("cannot open an OpenGL 4.1 core window");
    // The context must be current before the entry points load and before any GL object or plug-in
    // instance is made.
    glfwMakeContextCurrent(window.get());
    // Swaps wait for the display's refresh, so one frame is drawn per refresh, the pace that fixed
    // steps count in.
    glfwSwapInterval(1);
    if (const ffglhost::Status loaded = ffglhost::LoadGlEntryPoints(); !loaded)
        return Failure("cannot load the OpenGL entry points: " + loaded.Error());

    ContractWatch contract;
    auto started = contract.Checked("INSTANTIATE_GL", [&] { return StartInstance(library, size.width, size.height); });
    if (!started)
        return Failure(started.Error());
    // Held in an optional so the instance can be destroyed explicitly, inside the DEINSTANTIATE_GL
    // check, while the context is still current.
    std::optional<ffglhost::PluginInstance> instance(started.Take());
    // The --set assignments are resolved again, now that an instance exists.
    auto resolved = ResolveSettings(library, options.assignments, false);
    if (!resolved)
        return UsageError(verb, resolved.Error());

    // Controls start at the plug-in's own values. The --set values then go through controls.Set,
    // so they reach the plug-in as frame values, just as panel changes do.
    ParameterControls controls(library.Parameters(), StartValues(*instance, library.Parameters()));
    for (const ParameterSetting& setting : *resolved) {
        if (!setting.warning.empty())
            Warn(setting.warning);
        // Every control with the setting's parameter index receives the value.
        for (Control& control : controls.Controls()) {
            if (control.parameter.index == setting.index)
                controls.Set(control, setting.value);
        }
    }

    // The output framebuffer has the effect's size and is cleared to transparent black, so a save
    // before the first frame would not read undefined pixels.
    auto output = ffglhost::Framebuffer::Create(size.width, size.height, ffglhost::PixelFormat::RGBA8);
    if (!output)
        return Failure("cannot make the output framebuffer: " + output.Error());
    output->Clear(0.0f, 0.0f, 0.0f, 0.0f);
    ffglhost::Texture2D inputTexture =
        ffglhost::Texture2D::Create(inputSize.width, inputSize.height, ffglhost::PixelFormat::RGBA8);

    // Stays null without --commands; the driver then has no feed to read.
    std::unique_ptr<CommandFeed> feed;
    if (!options.commands.empty()) {
        auto opened = CommandFeed::Open(options.commands);
        if (!opened)
            return Failure(opened.Error());
        feed = opened.Take();
    }
    CommandDriver driver(std::move(feed), controls, window.get());
    ImGuiSession imgui(window.get());
    KeyPresses keyPresses;
    // OnKey finds keyPresses through the window's user pointer. Keys gather during glfwPollEvents
    // and are read and cleared once per pass below.
    glfwSetWindowUserPointer(window.get(), &keyPresses);
    glfwSetKeyCallback(window.get(), OnKey);

    ControlLayout layout;
    Figures figures;
    figures.paused = options.paused;
    std::vector<uint8_t> picture;
    const Clock::time_point opened = Clock::now();
    // On resume the paused span is added here, so host time continues where it stopped instead of
    // jumping ahead.
    double pausedSeconds = 0.0; // wall-clock time spent paused, which the host clock skips
    Clock::time_point pausedAt = opened;
    Clock::time_point lastFrameAt = opened;
    // Reset while paused, so the first frame after resuming does not count the paused gap as frame
    // time.
    bool drewBefore = false; // since the clock last started

    while (!glfwWindowShouldClose(window.get())) {
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGuiIO& io = ImGui::GetIO();
        // The driver steps before NewFrame using the layout DrawPanel filled on the previous pass.
        // An error from it ends the window.
        driver.Step(io, layout, figures.framesDrawn);
        if (!driver.Error().empty())
            return Failure(driver.Error());
        ImGui::NewFrame();

        Requests requests;
        for (int key : keyPresses.keys) {
            // While a slider is taking typed text, every key of this pass is ignored; the list is
            // still cleared below.
            if (io.WantTextInput) // typing a value into a slider
                break;
            requests.save |= key == GLFW_KEY_S;
            requests.print |= key == GLFW_KEY_P;
            requests.togglePause |= key == GLFW_KEY_SPACE;
            requests.close |= key == GLFW_KEY_ESCAPE;
        }
        keyPresses.keys.clear();
        int windowWidth = 0;
        int windowHeight = 0;
        glfwGetFramebufferSize(window.get(), &windowWidth, &windowHeight);
        // Each side is at least 1, so a window narrower than the panel, or minimised to zero,
        // still gives a view to place.
        const ViewPlacement view =
            PlaceView(size.width, size.height, std::max(1, windowWidth - kPanelWidth), std::max(1, windowHeight));
        figures.stages = stageBoard.Latest();
        figures.contractFaults = contract.Faults();
        DrawPanel(options, library, size.width, size.height, figures, controls, driver, layout, requests, view.width,
                  windowHeight);
        ImGui::Render();

        // Pausing records the moment. Resuming adds the span to pausedSeconds: paused at 10 s of
        // wall time and resumed at 15 s, wall time 20 s gives 15 s of host time. Starting with
        // --paused counts from the window's opening.
        if (requests.togglePause) {
            figures.paused = !figures.paused;
            if (figures.paused)
                pausedAt = Clock::now();
            else
                pausedSeconds += std::chrono::duration<double>(Clock::now() - pausedAt).count();
        }
        if (requests.close || driver.WantsQuit())
            glfwSetWindowShouldClose(window.get(), GLFW_TRUE);

        if (!figures.paused) {
            const uint64_t frame = figures.framesDrawn;
            // With fixed steps time is frame / rate, so frame 90 at 30 frames/s is 3.0 s.
            // Otherwise it is wall time since opening, less time paused.
            const double seconds = options.fixedSteps
                                       ? frame / framesPerSecond
                                       : std::chrono::duration<double>(Clock::now() - opened).count() - pausedSeconds;
            // Wall time picks the clip frame by truncation: 2.51 s at 30 frames/s is input frame
            // 75. Fixed steps use the drawn frame's own number.
            const uint64_t inputFrame = options.fixedSteps ? frame : static_cast<uint64_t>(seconds * framesPerSecond);
            auto changed = input.PictureAt(inputFrame, picture);
            if (!changed)
                return Failure(changed.Error());
            if (const std::string warning = input.TakeWarning(); !warning.empty())
                Warn(warning);
            // PictureAt answers false when the picture has not changed, and the upload is skipped.
            if (*changed)
                inputTexture.UploadPicture(inputSize.width, inputSize.height, picture.data());

            // The queued values are taken once and sent with time and beat inside one check, so
            // one contract report covers all three calls. UINT32_MAX stands for no refusal, and
            // only the first refused index is kept.
            const std::vector<ParameterValue> values = controls.TakeFrameValues();
            const uint32_t refused = contract.Checked("SET_TIME, SET_BEAT and SET_PARAMETER", [&] {
                instance->SetTime(seconds);
                instance->SetBeat(float(options.beatsPerMinute), BarPhase(seconds, options.beatsPerMinute));
                uint32_t firstRefused = UINT32_MAX;
                for (const ParameterValue& value : values) {
                    if (instance->SetParameter(value.index, value.value) != FF_SUCCESS && firstRefused == UINT32_MAX)
                        firstRefused = value.index;
                }
                return firstRefused;
            });
            if (refused != UINT32_MAX)
                Warn(WithLastLogLine("the plug-in refused a value of parameter " + std::to_string(refused), library));

            // The plug-in draws into the output framebuffer at the effect's size, cleared first,
            // and the default framebuffer is bound again once it returns.
            glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
            glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
            output->Clear(0.0f, 0.0f, 0.0f, 0.0f);
            const uint32_t answer = contract.Checked("PROCESS_OPENGL", [&] {
                return instance->ProcessFrame(ffglhost::InputTexture::Whole(inputTexture), output->Id());
            });
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // A failed PROCESS_OPENGL ends the window with the plug-in's last log line.
            if (answer != FF_SUCCESS)
                return Failure(WithLastLogLine("PROCESS_OPENGL failed at frame " + std::to_string(frame), library));

            const Clock::time_point now = Clock::now();
            if (drewBefore) {
                const double milliseconds = std::chrono::duration<double, std::milli>(now - lastFrameAt).count();
                // An exponential average whose first sample is taken as it is. With an average of
                // 16 ms and a new interval of 26 ms, it becomes 16 + 0.1 × 10 = 17 ms.
                figures.frameMilliseconds =
                    figures.frameMilliseconds == 0.0
                        ? milliseconds
                        : figures.frameMilliseconds + kFrameTimeSmoothing * (milliseconds - figures.frameMilliseconds);
            }
            lastFrameAt = now;
            drewBefore = true;
            figures.hostSeconds = seconds;
            ++figures.framesDrawn;
        } else {
            drewBefore = false;
        }

        // The frame on screen now is the newest one drawn: what saving and printing mean.
        if (requests.save && figures.framesDrawn > 0) {
            auto saved = SaveFrame(*output, options.shots, figures.framesDrawn - 1);
            if (!saved)
                Warn("cannot save the frame: " + saved.Error());
            else
                std::printf("saved %s\n", saved->c_str());
        }
        if (requests.print) {
            const std::vector<std::string> settings = controls.SetArguments();
            // A shell comment when there is nothing to set: the line can be pasted as it is.
            std::printf("%s\n", settings.empty() ? "# every parameter at its default" : ShellLine(settings).c_str());
        }
        // Flushed each pass so that a program reading the output through a pipe sees saved and
        // printed lines at once.
        std::fflush(stdout);

        // The frame is copied first and ImGui is drawn over it, then both are shown together by
        // the swap.
        ShowFrame(*output, view, windowWidth, windowHeight);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window.get());

        // Printed after the swap, so the frame it counts is already on screen. The view's
        // rectangle starts at 0 0, the window's top left, with its width, height and zoom.
        if (driver.SyncDue()) {
            int x = 0;
            int y = 0;
            glfwGetWindowPos(window.get(), &x, &y);
            std::printf("sync %llu window %d %d view 0 0 %d %d %g\n",
                        static_cast<unsigned long long>(figures.framesDrawn), x, y, view.width, view.height,
                        static_cast<double>(view.zoom));
            std::fflush(stdout);
            driver.SyncDone();
        }
    }
    // The instance is destroyed inside a check while the context is current, before the
    // framebuffer, texture, ImGui and window go.
    contract.Checked("DEINSTANTIATE_GL", [&] {
        instance.reset();
        return 0;
    });
    return kExitOk;
}

// The library is loaded and the settings checked before the input opens and the window appears, so
// a bad --set stops as a usage error with no window. Without --size, the performer's size is used.
int PlayWithPlugin(const Verb& verb, const PlayOptions& options, const StageTimesBoard& stageBoard)
{
    auto library = ffglhost::PluginLibrary::Load(options.plugin);
    if (!library)
        return Failure(library.Error());
    auto early = ResolveSettings(**library, options.assignments, true);
    if (!early)
        return UsageError(verb, early.Error());
    auto input = PlayInput::Open(options.input, options.size.value_or(kPerformerSize), options.framesPerSecond);
    if (!input)
        return Failure(input.Error());
    return PlayInWindow(verb, options, **library, *input, stageBoard);
}

} // namespace

// The kit's clock is chosen before the plug-in loads. stageBoard is declared before errorOutput so
// that it outlives the capture whose callback uses it, and the capture is closed only after the
// plug-in's work is done.
int RunPlay(const Verb& verb, const std::vector<std::string>& arguments)
{
    auto options = ParsePlayOptions(arguments);
    if (!options)
        return UsageError(verb, options.Error());
    ChooseKitClock(options->hostTime);
    // The stage-time lines the plug-in prints go on screen; every other line through.
    StageTimesBoard stageBoard;
    ErrorOutput errorOutput([&stageBoard](const std::string& line) { return stageBoard.Take(line); });
    const int status = PlayWithPlugin(verb, *options, stageBoard);
    errorOutput.Close();
    return status;
}

} // namespace ffglrender
