/*
 * Soak-tests one FFGL plug-in on a headless GL context for a set number of frames. RunSoak makes
 * the context, loads the library and runs a Soak. Each frame the Soak may destroy or create
 * instances, set parameters, resize, swap the input texture, move the clock, then processes one
 * frame. Every plug-in call goes through Guarded, which checks for GL errors and changes to the
 * context state. Its answer is then checked against the promise table through CheckAnswer, and the
 * output is read back through CheckOutput. Whenever no instance is alive, the GL object census
 * must match the start. At the end the resident memory figures are compared. Any breach throws
 * Violated, which RunSoak catches and records with the frame and instance.
 */
#include "Soak.h"

#include "CallPromises.h"
#include "GlObjectCensus.h"
#include "OutputCheck.h"
#include "ResidentMemory.h"
#include "SoakRandom.h"

#include "ffglhost/ContractState.h"
#include "ffglhost/Framebuffer.h"
#include "ffglhost/HeadlessContext.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/ProcessEnvironment.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <unistd.h>

namespace ffglsoak {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// The host's own GL objects per live instance: its framebuffer, that framebuffer's colour
// texture and the input texture.
constexpr uint64_t kHostObjectsPerInstance = 3;
// The offset case adds up to this many pixels on each side of the viewport.
constexpr uint32_t kMaximumMargin = 4;       // pixels of framebuffer around an offset viewport
// A census probes thousands of names per kind, so during frames it runs only every 64th global
// frame.
constexpr uint32_t kPeakCensusInterval = 64; // frames

// What a crash handler can print without formatting anything.
char g_crashNote[512] = "ffgl-soak: crashed while loading the plug-in\n";

// Only write and strlen touch the note, so nothing here allocates or formats. Restoring the
// default action and raising again lets the process end by the original signal.
extern "C" void OnCrash(int signalNumber)
{
    const ssize_t ignored = write(2, g_crashNote, std::strlen(g_crashNote));
    (void)ignored;
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Thrown only through Violate and caught in RunSoak; unwinding runs ~Soak, which ends the
// remaining instances.
struct Violated {
    std::string what;
};

[[noreturn]] void Violate(std::string what)
{
    throw Violated{std::move(what)};
}

const char* GlErrorName(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "an unknown GL error";
    }
}

std::string FloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Parameters of the other kinds never enter m_parameters, so they are never set or read.
bool Supported(ffglhost::ParameterKind kind)
{
    switch (kind) {
    case ffglhost::ParameterKind::Range:
    case ffglhost::ParameterKind::Option:
    case ffglhost::ParameterKind::Boolean:
    case ffglhost::ParameterKind::Event:
    case ffglhost::ParameterKind::Integer:
        return true;
    default:
        return false; // text, file and buffer values do not travel as floats
    }
}

// Where a value falls for a parameter, which picks the row of the promise table.
Situation Classify(const ffglhost::ParameterInfo& parameter, float value)
{
    // NaN and infinities are sorted out first, since they would otherwise fall into one of the
    // range answers below.
    if (!std::isfinite(value))
        return Situation::ParameterNotFinite;
    switch (parameter.kind) {
    case ffglhost::ParameterKind::Option:
        // Only an exact match with a listed option value counts, so an option parameter with an
        // empty list puts every finite value out of range.
        for (const ffglhost::ParameterOption& option : parameter.options)
            if (option.value == value)
                return Situation::ParameterInRange;
        return Situation::ParameterOutOfRange;
    case ffglhost::ParameterKind::Boolean:
    case ffglhost::ParameterKind::Event:
        return value == 0.0f || value == 1.0f ? Situation::ParameterInRange : Situation::ParameterOutOfRange;
    default: {
        const ffglhost::ParameterRange range = parameter.range.value_or(ffglhost::ParameterRange{});
        // Both bounds are inclusive: for a range 0..1, the values 0 and 1 are in range.
        return value >= range.minimum && value <= range.maximum ? Situation::ParameterInRange
                                                                : Situation::ParameterOutOfRange;
    }
    }
}

// A value for the parameter: mostly sensible, often at or past the edges, sometimes absurd.
float PickValue(const ffglhost::ParameterInfo& parameter, SoakRandom& random)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float absurd[] = {std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            kInfinity,
                            -kInfinity,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            1e30f,
                            -1e30f,
                            1e6f,
                            -1e6f,
                            std::numeric_limits<float>::denorm_min(),
                            -0.0f};
    // One roll picks the whole case. Below 0.2 (20%) the value is absurd. For options, 0.2 to 0.75
    // picks a listed value and the rest a past-the-end one. For switches, 0.2 to 0.8 picks 0 or 1.
    // For ranges, the shares are 40% inside and 10% each for an edge, the default, above and
    // below.
    const double roll = random.Unit();
    if (roll < 0.2)
        return absurd[random.Below(sizeof absurd / sizeof absurd[0])];

    if (parameter.kind == ffglhost::ParameterKind::Option && !parameter.options.empty()) {
        const float count = static_cast<float>(parameter.options.size());
        if (roll < 0.75)
            return parameter.options[random.Below(parameter.options.size())].value;
        // These are usually not listed values, but Classify checks the real list, so the expected
        // answer stays right if one matches.
        const float pastTheEnd[] = {count, count + 1.0f, count + 100.0f, -1.0f, 0.5f, count - 0.5f};
        return pastTheEnd[random.Below(sizeof pastTheEnd / sizeof pastTheEnd[0])];
    }
    if (parameter.kind == ffglhost::ParameterKind::Boolean || parameter.kind == ffglhost::ParameterKind::Event) {
        if (roll < 0.8)
            return random.Chance(0.5) ? 1.0f : 0.0f;
        const float odd[] = {0.5f, 2.0f, -1.0f};
        return odd[random.Below(3)];
    }
    const ffglhost::ParameterRange range = parameter.range.value_or(ffglhost::ParameterRange{});
    // Floored so that a range whose ends are equal still gets values pushed outside it. For a
    // range 0..1, an above pick lands between 1.001 and 4.
    const double span = std::max(1e-6, static_cast<double>(range.maximum) - range.minimum);
    float value = 0.0f;
    if (roll < 0.6)
        value = static_cast<float>(random.Between(range.minimum, range.maximum));
    else if (roll < 0.7)
        value = random.Chance(0.5) ? range.minimum : range.maximum;
    else if (roll < 0.8)
        value = parameter.defaultValue;
    else if (roll < 0.9)
        value = static_cast<float>(range.maximum + span * random.Between(0.001, 3.0));
    else
        value = static_cast<float>(range.minimum - span * random.Between(0.001, 3.0));
    // Rounding runs before Classify sees the value, so the situation matches what is actually
    // sent.
    if (parameter.kind == ffglhost::ParameterKind::Integer)
        value = std::round(value);
    return value;
}

// One plug-in instance with its own framebuffer, viewport, input texture and clock. m_live holds
// each one through unique_ptr, so a Live's address stays the same while the vector grows or
// erases.
struct Live {
    uint64_t serial = 0;                            // the n-th instance made in this run
    std::string name;                               // "#n"
    // Reset inside Destroy, which is where the instance actually ends.
    std::optional<ffglhost::PluginInstance> plugin; // empty until made
    ffglhost::Framebuffer target;
    ffglhost::Viewport viewport; // within the target
    ffglhost::Texture2D input;
    // The part of the input texture, from its lower-left corner, that holds the picture; the rest
    // is fill.
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    // Seconds of host time, never below 0 because AdvanceClock's backward steps are capped at it.
    double time = 0.0;
    float bpm = 120.0f;
    float barPhase = 0.0f;
    uint64_t frames = 0;
};

// "viewport 18x19 at (2, 2) in a 24x22 RGBA32F framebuffer, input 8x16 of 8x16 RGBA8"
std::string Describe(const Live& live)
{
    auto format = [](ffglhost::PixelFormat f) { return f == ffglhost::PixelFormat::RGBA32F ? "RGBA32F" : "RGBA8"; };
    char text[200];
    // A fixed buffer: snprintf cuts the text short if it runs longer.
    std::snprintf(text, sizeof text, "viewport %ux%u at (%u, %u) in a %ux%u %s framebuffer, input %ux%u of %ux%u %s",
                  live.viewport.width, live.viewport.height, live.viewport.x, live.viewport.y, live.target.Width(),
                  live.target.Height(), format(live.target.Colour().Format()), live.pictureWidth, live.pictureHeight,
                  live.input.Width(), live.input.Height(), format(live.input.Format()));
    return text;
}

class Soak {
public:
    Soak(const SoakOptions& options, SoakFigures& figures, ffglhost::PluginLibrary& library)
        : m_options(options), m_figures(figures), m_library(library), m_random(options.seed)
    {
        // Stores pointers into what the library reports; unsupported kinds are skipped here.
        for (const ffglhost::ParameterInfo& parameter : library.Parameters())
            if (Supported(parameter.kind))
                m_parameters.push_back(&parameter);
    }

    ~Soak()
    {
        // After a violation the instances still go, unchecked, before the library does.
        m_live.clear();
    }

    uint64_t Frame() const { return m_frame; }
    const std::string& CurrentInstance() const { return m_current; }

    void Run()
    {
        m_figures.residentStart = ResidentBytes();
        m_figures.residentPeak = m_figures.residentStart;
        const CensusCount start = m_census.Count();
        m_startObjects = start;
        m_figures.glObjectsAtStart = start.total;
        // With 1000 frames, warm-up ends at frame 100 and the late window starts at 100 + 901 / 2
        // = 550. The early peak then covers frames 100 to 549 and the late peak frames 550 to
        // 1000.
        m_figures.warmFrame = std::max<uint64_t>(1, m_options.frames / 10);
        m_figures.lateFrame = m_figures.warmFrame + (m_options.frames - m_figures.warmFrame + 1) / 2;
        const uint64_t progressEvery = std::max<uint64_t>(1, m_options.frames / 10);
        const auto began = std::chrono::steady_clock::now();

        for (m_frame = 1; m_frame <= m_options.frames; ++m_frame) {
            // Rewritten before each step, so a crash names this frame and a replay line that stops
            // at it with the same seed and arguments.
            std::snprintf(g_crashNote, sizeof g_crashNote,
                          "ffgl-soak: crashed at frame %llu (seed %llu)\nreplay: ffgl-soak %s --frames %llu %s\n",
                          static_cast<unsigned long long>(m_frame), static_cast<unsigned long long>(m_options.seed),
                          m_options.pluginPath.c_str(), static_cast<unsigned long long>(m_frame),
                          ReplayArguments(m_options).c_str());
            Step();
            const uint64_t resident = ResidentBytes();
            m_figures.residentPeak = std::max(m_figures.residentPeak, resident);
            // Frames before warmFrame count only toward the overall peak.
            if (m_frame >= m_figures.lateFrame)
                m_figures.residentLatePeak = std::max(m_figures.residentLatePeak, resident);
            else if (m_frame >= m_figures.warmFrame)
                m_figures.residentEarlyPeak = std::max(m_figures.residentEarlyPeak, resident);
            if (m_frame == m_options.frames)
                m_figures.residentEnd = resident;
            // A progress line every tenth of the run, unless quiet.
            if (!m_options.quiet && m_frame % progressEvery == 0) {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                std::fprintf(stderr, "ffgl-soak: frame %llu/%llu, %zu alive, %llu calls, resident %.1f MiB, %.0f s\n",
                             static_cast<unsigned long long>(m_frame),
                             static_cast<unsigned long long>(m_options.frames), m_live.size(),
                             static_cast<unsigned long long>(m_figures.calls), resident / kMiB, seconds);
            }
        }
        // The loop leaves m_frame one past the end. Setting it back makes the teardown below
        // report the last frame, and makes CheckAllGone record residentIdleLast.
        m_frame = m_options.frames;

        while (!m_live.empty())
            Destroy(m_live.size() - 1);
        // Must run before CheckMemory, which compares the idle reading this records.
        CheckAllGone();
        CheckMemory();
    }

private:
    void Step()
    {
        m_current.clear();
        if (!m_live.empty()) {
            // Per frame, a 0.4% chance of ending every instance at once, otherwise a 1.2% chance
            // of ending one at random.
            if (m_random.Chance(0.004)) {
                while (!m_live.empty())
                    Destroy(m_random.Below(m_live.size()));
            } else if (m_random.Chance(0.012)) {
                Destroy(m_random.Below(m_live.size()));
            }
            // Each moment with no instance alive runs the GL object census and may take the first
            // idle memory reading.
            if (m_live.empty())
                CheckAllGone();
        }
        // With none alive one is always made, so the pick below always has an instance. Otherwise
        // there is a 3% chance while below the instance cap.
        if (m_live.empty() || (m_live.size() < m_options.instances && m_random.Chance(0.03)))
            Create();

        Live& live = *m_live[m_random.Below(m_live.size())];
        m_current = live.name;
        // A quarter of frames change one to three parameters before processing.
        if (m_random.Chance(0.25)) {
            const uint32_t changes = m_random.Integer(1, 3);
            for (uint32_t i = 0; i < changes; ++i)
                ChangeParameter(live);
        }
        if (m_random.Chance(0.03))
            Resize(live);
        if (m_random.Chance(0.04))
            ChangeInput(live);
        AdvanceClock(live);
        ProcessFrame(live);
    }

    // Runs one plug-in call with the host's context as the host leaves it and checks the
    // parts of the contract every call shares: no GL error, the context state unchanged.
    template <typename Call>
    auto Guarded(const char* what, const Live* live, Call&& call, const std::string& detail = {})
    {
        if (m_options.trace)
            std::fprintf(stderr, "trace: frame %llu %s %s %s\n", static_cast<unsigned long long>(m_frame),
                         live != nullptr ? live->name.c_str() : "-", what, detail.c_str());
        // Binding the instance's framebuffer and viewport before capturing the state makes them
        // part of what the plug-in must leave as it found it.
        if (live != nullptr) {
            glBindFramebuffer(GL_FRAMEBUFFER, live->target.Id());
            glViewport(static_cast<GLint>(live->viewport.x), static_cast<GLint>(live->viewport.y),
                       static_cast<GLsizei>(live->viewport.width), static_cast<GLsizei>(live->viewport.height));
        }
        // Errors are drained before the call, so one left by the soak is never blamed on the
        // plug-in.
        const GLenum hostError = glGetError();
        if (hostError != GL_NO_ERROR)
            Violate(std::string("the soak itself left ") + GlErrorName(hostError) + " before " + what +
                    " (a fault of the soak, not the plug-in)");
        const ffglhost::ContractState before = ffglhost::ContractState::Capture();
        // Marks where this call's log lines begin, for LogSince.
        m_logBefore = m_library.LogLines().size();
        auto answer = call();
        ++m_figures.calls;
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            Violate(std::string(what) + " left " + GlErrorName(error));
        const std::vector<std::string> changes = ffglhost::ContractState::Capture().ChangesFrom(before);
        if (!changes.empty()) {
            std::string text = std::string(what) + " changed the host's context state:";
            for (const std::string& change : changes)
                text += "\n  " + change;
            Violate(text);
        }
        // Unbound only after the checks; the next Guarded call binds again, so the soak's own GL
        // work in between runs on framebuffer 0.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return answer;
    }

    void Expect(Situation situation, uint32_t answer)
    {
        // The promise table decides whether this answer breaks the contract in this situation; if
        // so, the plug-in's latest log lines are added to the message.
        if (auto fault = CheckAnswer(situation, answer))
            Violate(*fault + LogSince());
    }

    // The plug-in's log lines from the last call, for messages.
    std::string LogSince() const
    {
        const std::vector<std::string> lines = m_library.LogLines();
        std::string text;
        for (size_t i = m_logBefore; i < lines.size(); ++i)
            text += "\n  the plug-in logged: " + lines[i];
        return text;
    }

    ffglhost::Viewport PickViewport(ffglhost::Framebuffer& target)
    {
        ffglhost::Viewport viewport;
        // Width and height are drawn independently, each between the size bounds in the options.
        viewport.width = m_random.Integer(m_options.minimumSize, m_options.maximumSize);
        viewport.height = m_random.Integer(m_options.minimumSize, m_options.maximumSize);
        // Often the whole framebuffer, sometimes a rectangle within a larger one.
        const bool offset = m_random.Chance(0.4);
        viewport.x = offset ? m_random.Integer(0, kMaximumMargin) : 0;
        viewport.y = offset ? m_random.Integer(0, kMaximumMargin) : 0;
        // Margins are drawn separately for each side: viewport width 18 at x = 2 with a right
        // margin of 4 gives a 24-pixel-wide framebuffer.
        const uint32_t width = viewport.x + viewport.width + (offset ? m_random.Integer(0, kMaximumMargin) : 0);
        const uint32_t height = viewport.y + viewport.height + (offset ? m_random.Integer(0, kMaximumMargin) : 0);
        const ffglhost::PixelFormat format =
            m_random.Chance(0.5) ? ffglhost::PixelFormat::RGBA32F : ffglhost::PixelFormat::RGBA8;
        auto created = ffglhost::Framebuffer::Create(width, height, format);
        // A framebuffer that cannot be made stops the run as a violation too; the message puts the
        // fault on the soak.
        if (!created)
            Violate("the soak could not make a " + std::to_string(width) + "x" + std::to_string(height) +
                    " framebuffer: " + created.Error());
        target = created.Take();
        return viewport;
    }

    void Create()
    {
        auto live = std::make_unique<Live>();
        live->serial = ++m_figures.instancesCreated;
        live->name = "#" + std::to_string(live->serial);
        m_current = live->name;
        // Target, viewport and input come before instantiation, so the instance starts with this
        // viewport and Describe can print them in the trace.
        live->viewport = PickViewport(live->target);
        ChangeInput(*live);
        // One instance in five starts as far as ten hours (36000 s) into a show rather than at 0.
        live->time = m_random.Chance(0.2) ? m_random.Between(0.0, 36000.0) : 0.0;
        live->bpm = static_cast<float>(m_random.Between(60.0, 200.0));
        live->barPhase = static_cast<float>(m_random.Unit());

        auto instance = Guarded(
            "INSTANTIATE_GL", live.get(), [&] { return ffglhost::PluginInstance::Create(m_library, live->viewport); },
            Describe(*live));
        // Failure to instantiate is always a violation; the message comes from the promise table
        // for a zero answer when it has one.
        if (!instance)
            Violate(std::string(CheckAnswer(Situation::Instantiate, 0).value_or("INSTANTIATE_GL failed")) + ": " +
                    instance.Error() + LogSince());
        // Pushed only after success, so m_live never holds an instance without a plug-in.
        live->plugin.emplace(instance.Take());
        m_live.push_back(std::move(live));
        m_figures.mostAlive = std::max<uint32_t>(m_figures.mostAlive, static_cast<uint32_t>(m_live.size()));
        // Every creation updates the GL object peak.
        CountPeakObjects();
    }

    void Destroy(size_t index)
    {
        Live& live = *m_live[index];
        m_current = live.name;
        // The host library ends an instance in its destructor and keeps the answer to
        // itself, so of DEINSTANTIATE_GL only GL errors and the context state are checked;
        // what it leaves behind shows in the GL objects once all instances are gone.
        Guarded("DEINSTANTIATE_GL", &live, [&] {
            live.plugin.reset();
            return 0;
        });
        ++m_figures.instancesDestroyed;
        // Erased only after the call, so the instance ends while its framebuffer and input texture
        // still exist.
        m_live.erase(m_live.begin() + static_cast<std::ptrdiff_t>(index));
        m_current.clear();
    }

    // Resident memory swings by tens of MiB with the number of live instances, their sizes
    // and the allocator's moods, so no two single readings compare. Two comparisons that
    // hold up: the peak of the later half of the run against the peak between warm-up and
    // the middle (a leak lifts the later one by half its total), and the readings with no
    // instance alive, first after warm-up against the last (a leak across instances).
    // Warm-up itself (shader compiles, driver caches) may cost whatever it costs.
    void CheckMemory()
    {
        // The same slack applies to both comparisons. With 50 MiB and an early peak of 300 MiB, a
        // late peak above 350 MiB is a violation.
        const double slack = m_options.memorySlackMiB * kMiB;
        const SoakFigures& f = m_figures;
        char text[300];
        // A zero early peak means no reading fell between warm-up and the middle, or the system
        // reports 0; either way this comparison is skipped.
        if (f.residentEarlyPeak > 0 && static_cast<double>(f.residentLatePeak) > f.residentEarlyPeak + slack) {
            std::snprintf(text, sizeof text,
                          "resident memory kept growing after warm-up: peak %.1f MiB in frames %llu..%llu against "
                          "%.1f MiB in frames %llu..%llu, more than the %g MiB allowed",
                          f.residentLatePeak / kMiB, static_cast<unsigned long long>(f.lateFrame),
                          static_cast<unsigned long long>(m_options.frames), f.residentEarlyPeak / kMiB,
                          static_cast<unsigned long long>(f.warmFrame),
                          static_cast<unsigned long long>(f.lateFrame - 1), m_options.memorySlackMiB);
            Violate(text);
        }
        // A zero first idle reading means no idle moment came after warm-up before the end, so
        // there is nothing to compare.
        if (f.residentIdleFirst > 0 && static_cast<double>(f.residentIdleLast) > f.residentIdleFirst + slack) {
            std::snprintf(text, sizeof text,
                          "resident memory with no instance alive grew from %.1f MiB (frame %llu) to %.1f MiB at the "
                          "end, more than the %g MiB allowed",
                          f.residentIdleFirst / kMiB, static_cast<unsigned long long>(f.idleFirstFrame),
                          f.residentIdleLast / kMiB, m_options.memorySlackMiB);
            Violate(text);
        }
    }

    void CheckAllGone()
    {
        ++m_figures.allGone;
        // Trimmed first, so this reading shows what is still held, not the heap's high-water mark.
        const uint64_t resident = ResidentBytesAfterTrim();
        if (m_frame == m_options.frames)
            m_figures.residentIdleLast = resident;
        else if (m_frame >= m_figures.warmFrame && m_figures.residentIdleFirst == 0) {
            m_figures.residentIdleFirst = resident;
            m_figures.idleFirstFrame = m_frame;
        }
        const CensusCount now = m_census.Count();
        // Any difference from the start, up or down, is a violation: with every instance gone, the
        // host's per-instance objects are gone too.
        if (now.total != m_startObjects.total)
            Violate("with no instance left, " + std::to_string(now.total) + " GL objects are alive (" + now.breakdown +
                    "); at the start there were " + std::to_string(m_startObjects.total) + " (" +
                    m_startObjects.breakdown + ")");
    }

    void CountPeakObjects()
    {
        const CensusCount now = m_census.Count();
        // With 2 instances alive, 6 objects are the host's; a census of 20 then credits 14 to the
        // plug-in.
        const uint64_t host = kHostObjectsPerInstance * m_live.size();
        // Guards the unsigned subtraction when the census finds fewer objects than the host's
        // share.
        const uint64_t plugin = now.total > host ? now.total - host : 0;
        if (plugin > m_figures.glObjectsPeak) {
            m_figures.glObjectsPeak = plugin;
            m_figures.glObjectsPeakBreakdown = now.breakdown + " with the host's " + std::to_string(host);
        }
    }

    void ChangeParameter(Live& live)
    {
        ++m_figures.parameterChanges;
        // With no supported parameters, or 3% of the time, an index past the last is set. With 5
        // parameters it is one of 5, 1005, 2005 or 3005.
        if (m_parameters.empty() || m_random.Chance(0.03)) {
            const uint32_t index = static_cast<uint32_t>(m_library.Parameters().size()) + m_random.Integer(0, 3) * 1000;
            const uint32_t answer =
                Guarded("SET_PARAMETER", &live, [&] { return live.plugin->SetParameter(index, 1.0f); });
            Expect(Situation::ParameterPastLastIndex, answer);
            return;
        }
        const ffglhost::ParameterInfo& parameter = *m_parameters[m_random.Below(m_parameters.size())];
        const float value = PickValue(parameter, m_random);
        const Situation situation = Classify(parameter, value);
        if (situation == Situation::ParameterNotFinite)
            ++m_figures.parametersNotFinite;
        else if (situation == Situation::ParameterOutOfRange)
            ++m_figures.parametersOutOfRange;
        // Reads before and after the set let CheckParameterReadBack judge the stored value against
        // the answer.
        const float before =
            Guarded("GET_PARAMETER", &live, [&] { return live.plugin->GetParameter(parameter.index); });
        const uint32_t answer = Guarded(
            "SET_PARAMETER", &live, [&] { return live.plugin->SetParameter(parameter.index, value); },
            std::to_string(parameter.index) + " '" + parameter.name + "' " + FloatText(value));
        const float after = Guarded("GET_PARAMETER", &live, [&] { return live.plugin->GetParameter(parameter.index); });
        const std::string which = " (parameter " + std::to_string(parameter.index) + " '" + parameter.name +
                                  "', value " + FloatText(value) + ")";
        // The answer is checked before the read-back, so a wrong answer is reported first.
        if (auto fault = CheckAnswer(situation, answer))
            Violate(*fault + which + LogSince());
        if (auto fault = CheckParameterReadBack(situation, before, answer, after))
            Violate(*fault + which + LogSince());
    }

    void Resize(Live& live)
    {
        ++m_figures.resizes;
        // A resize also gets a new framebuffer, picked before RESIZE and sized for the new
        // viewport.
        live.viewport = PickViewport(live.target);
        const ffglhost::Viewport viewport = live.viewport;
        const uint32_t answer = Guarded(
            "RESIZE", &live, [&] { return live.plugin->Resize(viewport); }, Describe(live));
        Expect(Situation::Resize, answer);
    }

    // A new input texture: any size in range, the picture in its lower-left corner often
    // smaller than it, and the rest filled with a colour no picture has, so that a plug-in
    // reading outside its picture shows it.
    void ChangeInput(Live& live)
    {
        // Id 0 means this is the first input, made by Create, so it is not counted as a change.
        if (live.input.Id() != 0)
            ++m_figures.inputChanges;
        const uint32_t width = m_random.Integer(m_options.minimumSize, m_options.maximumSize);
        const uint32_t height = m_random.Integer(m_options.minimumSize, m_options.maximumSize);
        const bool whole = m_random.Chance(0.4);
        // The picture covers between a third and all of each side: a width of 30 gives 10 to 30
        // columns.
        live.pictureWidth = whole ? width : m_random.Integer(std::max(1u, width / 3), width);
        live.pictureHeight = whole ? height : m_random.Integer(std::max(1u, height / 3), height);
        const ffglhost::PixelFormat format =
            m_random.Chance(0.5) ? ffglhost::PixelFormat::RGBA32F : ffglhost::PixelFormat::RGBA8;
        live.input = ffglhost::Texture2D::Create(width, height, format);
        const size_t values = size_t(width) * height * 4;
        if (format == ffglhost::PixelFormat::RGBA8) {
            // All channels are set to full first, then the second channel of each pixel is zeroed.
            m_bytes.assign(values, 255);
            for (size_t i = 1; i < values; i += 4)
                m_bytes[i] = 0; // opaque magenta
            // The whole texture is filled here. DrawPicture later overwrites only the picture's
            // corner, so the fill stays around it.
            live.input.UploadPicture(width, height, m_bytes.data());
        } else {
            m_floats.assign(values, 1.0f);
            for (size_t i = 1; i < values; i += 4)
                m_floats[i] = 0.0f;
            live.input.UploadPicture(width, height, m_floats.data());
        }
    }

    // A soft disc moving over a transparent ground, premultiplied, so that effects keyed on
    // alpha or on motion have something to work on.
    void DrawPicture(Live& live)
    {
        const uint32_t width = live.pictureWidth;
        const uint32_t height = live.pictureHeight;
        // t grows by 0.05 for each frame this instance has processed, so each instance's disc
        // moves on its own schedule.
        const double t = static_cast<double>(live.frames) * 0.05;
        const double cx = width * (0.5 + 0.3 * std::sin(t));
        const double cy = height * (0.5 + 0.3 * std::cos(t * 0.7));
        // For a 16x16 picture the radius is 5.3; a pixel whose centre lies 4.8 away gets alpha
        // 0.5, giving a soft edge one pixel wide.
        const double radius = 0.3 * std::min(width, height) + 0.5;
        const bool bytes = live.input.Format() == ffglhost::PixelFormat::RGBA8;
        const size_t values = size_t(width) * height * 4;
        if (bytes)
            m_bytes.resize(values);
        else
            m_floats.resize(values);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const double alpha = std::clamp(radius - distance, 0.0, 1.0);
                // Every channel is scaled by alpha, which keeps the picture valid premultiplied
                // colour in both formats.
                const double colour[4] = {alpha * (0.5 + 0.5 * x / width), alpha * 0.6,
                                          alpha * (0.5 + 0.5 * y / height), alpha};
                const size_t at = (size_t(y) * width + x) * 4;
                for (int c = 0; c < 4; ++c) {
                    if (bytes)
                        m_bytes[at + c] = static_cast<uint8_t>(std::lround(colour[c] * 255.0));
                    else
                        m_floats[at + c] = static_cast<float>(colour[c]);
                }
            }
        }
        // Only pictureWidth x pictureHeight values are uploaded; the buffers keep their capacity
        // from frame to frame.
        if (bytes)
            live.input.UploadPicture(width, height, m_bytes.data());
        else
            live.input.UploadPicture(width, height, m_floats.data());
    }

    // Host time as shows make it: mostly steady, sometimes stalled, thrown back, paused for
    // seconds or leaping hours ahead; the bar phase runs with it and wraps.
    void AdvanceClock(Live& live)
    {
        // 70% of steps are exactly 1/60 s; the rest vary between 1/144 and 1/24 s.
        double step = m_random.Chance(0.7) ? 1.0 / 60.0 : m_random.Between(1.0 / 144.0, 1.0 / 24.0);
        const double roll = m_random.Unit();
        // After that, one roll may replace the step: 6% stalled, 3% thrown back, 3% paused, 1% a
        // leap of minutes to hours, 0.5% back to 0.
        if (roll < 0.06) {
            step = 0.0; // stalled
        } else if (roll < 0.09) {
            // Capped at the current time, so time never goes below 0.
            step = -std::min(live.time, m_random.Between(0.05, 30.0)); // thrown back
        } else if (roll < 0.12) {
            step = m_random.Between(1.0, 10.0); // paused
        } else if (roll < 0.13) {
            step = m_random.Between(60.0, 4.0 * 3600.0); // hours into a show
        } else if (roll < 0.135) {
            step = -live.time; // back to the start
        }
        // Ordinary steps are positive and at most 1/24 s, so only the replaced ones counted here
        // reach zero, go negative or exceed a second.
        if (step != 1.0 / 60.0 && (step <= 0.0 || step > 1.0))
            ++m_figures.timeJumps;
        live.time += step;

        if (m_random.Chance(0.02))
            live.bpm = static_cast<float>(m_random.Between(40.0, 240.0));
        else if (m_random.Chance(0.005))
            live.bpm = m_random.Chance(0.5) ? 0.0f : 1e6f;
        if (m_random.Chance(0.01)) {
            // The last edge is the largest float below 1, the highest phase allowed.
            const float edges[] = {0.0f, 0.5f, std::nextafter(1.0f, 0.0f)};
            live.barPhase = edges[m_random.Below(3)];
        } else {
            // Four beats a bar.
            const double phase = live.barPhase + std::max(step, 0.0) * live.bpm / 240.0;
            live.barPhase = static_cast<float>(phase - std::floor(phase));
            // Rounding a double just under 1 to float can give exactly 1.0, which is wrapped to 0
            // to keep the phase below 1.
            if (live.barPhase >= 1.0f)
                live.barPhase = 0.0f;
        }

        // SET_TIME is sent only to plug-ins that say they take host time; SET_BEATINFO goes to
        // every plug-in.
        if (m_library.Capabilities().setTime) {
            const double time = live.time;
            char text[40];
            // %.17g prints the exact double in the trace.
            std::snprintf(text, sizeof text, "%.17g", time);
            const uint32_t answer = Guarded(
                "SET_TIME", &live, [&] { return live.plugin->SetTime(time); }, text);
            Expect(Situation::SetTime, answer);
        }
        // Zero, negative and 1000 bpm or more all count as odd; the promise table decides what the
        // plug-in may answer.
        const bool oddTempo = !(live.bpm > 0.0f && live.bpm < 1000.0f);
        const uint32_t answer = Guarded(
            "SET_BEATINFO", &live, [&] { return live.plugin->SetBeat(live.bpm, live.barPhase); },
            FloatText(live.bpm) + " bpm, phase " + FloatText(live.barPhase));
        Expect(oddTempo ? Situation::SetBeatOddTempo : Situation::SetBeatInRange, answer);
    }

    void ProcessFrame(Live& live)
    {
        // The picture is drawn before the frame count moves on, so an instance's first picture is
        // drawn at t = 0.
        DrawPicture(live);
        ++live.frames;
        ++m_figures.frames;
        // Cleared each frame, so CheckOutput can demand the exact fill outside the viewport.
        live.target.Clear(kHostFill[0], kHostFill[1], kHostFill[2], kHostFill[3]);
        const ffglhost::InputTexture input =
            ffglhost::InputTexture::Picture(live.input, live.pictureWidth, live.pictureHeight);
        const GLuint framebuffer = live.target.Id();
        const uint32_t answer = Guarded(
            "PROCESS_OPENGL", &live, [&] { return live.plugin->ProcessFrame(input, framebuffer); }, Describe(live));
        Expect(Situation::ProcessFrame, answer);

        const uint32_t width = live.target.Width();
        const uint32_t height = live.target.Height();
        std::optional<std::string> fault;
        // The whole framebuffer is read back, margins included, in the format it was made with.
        if (live.target.Colour().Format() == ffglhost::PixelFormat::RGBA32F)
            fault = CheckOutput(ffglhost::ReadPixelsRGBAFloat(framebuffer, {0, 0, width, height}), width, height,
                                live.viewport);
        else
            fault = CheckOutput(ffglhost::ReadPixelsRGBA8(framebuffer, {0, 0, width, height}), width, height,
                                live.viewport);
        if (fault) {
            const char* format = live.target.Colour().Format() == ffglhost::PixelFormat::RGBA32F ? "RGBA32F" : "RGBA8";
            Violate("PROCESS_OPENGL: " + *fault + " (" + format + " target, input picture " +
                    std::to_string(live.pictureWidth) + "x" + std::to_string(live.pictureHeight) + " of " +
                    std::to_string(live.input.Width()) + "x" + std::to_string(live.input.Height()) + ")" + LogSince());
        }
        // Counted on the global frame number, not the instance's own.
        if (m_frame % kPeakCensusInterval == 0)
            CountPeakObjects();
    }

    const SoakOptions& m_options;
    SoakFigures& m_figures;
    ffglhost::PluginLibrary& m_library;
    // Seeded from the options, so the same seed, options and plug-in give the same sequence of
    // choices for a replay.
    SoakRandom m_random;
    GlObjectCensus m_census;
    CensusCount m_startObjects;
    std::vector<const ffglhost::ParameterInfo*> m_parameters;
    // Order matters only for the final teardown, which ends the newest instance first.
    std::vector<std::unique_ptr<Live>> m_live;
    uint64_t m_frame = 0;
    // The instance reported with a violation; empty while no instance is involved.
    std::string m_current;
    size_t m_logBefore = 0;
    // Reused picture buffers, so that the soak's own memory settles at once.
    std::vector<uint8_t> m_bytes;
    std::vector<float> m_floats;
};

} // namespace

SoakResult RunSoak(const SoakOptions& options)
{
    SoakResult result;
    // Installed before the plug-in loads, so a crash while loading prints the initial note.
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signalNumber, OnCrash);

    auto context = ffglhost::HeadlessContext::Create();
    if (!context) {
        result.setupError = "no GL context: " + context.Error();
        return result;
    }
    // Kit-built plug-ins follow the host's clock only when asked; the soak's clock is the
    // point, so ask before any instance exists.
    ffglhost::SetEnvironmentValue("FFGL_TIME_FROM_HOST", "1");
    auto library = ffglhost::PluginLibrary::Load(options.pluginPath);
    if (!library) {
        result.setupError = library.Error();
        return result;
    }

    const auto began = std::chrono::steady_clock::now();
    {
        // The inner scope ends the Soak, and with it every instance, while the library is still
        // loaded. The timing includes that teardown.
        Soak soak(options, result.figures, **library);
        try {
            soak.Run();
        } catch (const Violated& violated) {
            // The frame and instance are read after unwinding, from the values they held at the
            // violation.
            result.violation = SoakViolation{soak.Frame(), soak.CurrentInstance(), violated.what};
        }
    }
    result.figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

} // namespace ffglsoak
