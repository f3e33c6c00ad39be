// ffgl-render bench PLUGIN [--vs OTHER] [options]: milliseconds per frame of one plug-in,
// or of two side by side with the ratio of their medians, and with --stages the GPU time
// of each stage that a plug-in made on the framework reports.
//
// Each plug-in is loaded, run from its first frame and unloaded on its own, so that the
// next starts from the same state. Frames are timed with pass timing off. --stages then
// loads each plug-in again with FX_PASS_TIMES set (the framework reads it as it loads)
// and runs the same frames once more to read the stage lines it prints: pass timing waits
// for the GPU after every stage, which would slow the timed frames, most of all on a GPU
// that overlaps one pass with the next.
#include "CommandLine.h"
#include "ErrorOutput.h"
#include "FrameSource.h"
#include "PluginSetup.h"
#include "RenderProgress.h"
#include "StageTimes.h"
#include "TextTable.h"
#include "Verb.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/FrameTiming.h"
#include "ffglhost/HeadlessContext.h"
#include "ffglhost/NumberText.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/ProcessEnvironment.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ffglrender {
namespace {

constexpr uint32_t kMaximumBenchFrames = 100000;
// The host clock; the walking performer moves by it.
constexpr double kFramesPerSecond = 60.0;
// The still performer, mid-stride.
constexpr double kStillPerformerSeconds = 1.0;
constexpr FrameSize kDefaultSize{1920, 1080};
constexpr int kDefaultFrames = 20;
// The walking performer fills the debris pool (96 pieces) at `Debris` 1 within about 18
// frames of its start, with every material; 30 leave room to spare.
constexpr int kDefaultWarmup = 30;

const char* const kPassTimesVariable = "FX_PASS_TIMES";
// A stage run ends once the plug-in has printed no stage line for this many frames after
// the warm-up: twice the framework's 30 frames between lines.
constexpr uint32_t kStageSilenceFrames = 60;
constexpr uint32_t kFrameworkFramesPerLine = 30;
// How long the tool waits for its own mark to come through the captured stream.
constexpr std::chrono::seconds kMarkWait{30};
// Written on standard error after each frame of a stage run; never printed.
const char* const kFrameMark = "\x01"
                               "ffgl-render bench: frame ";

enum class PerformerKind { Walking, Still };

struct BenchOptions {
    std::string plugin;
    std::string other; // empty: none
    std::optional<FrameSize> size;
    int frames = kDefaultFrames;
    int warmup = kDefaultWarmup;
    std::vector<ParameterAssignment> assignments;      // for PLUGIN
    std::vector<ParameterAssignment> otherAssignments; // for OTHER (--vs-set)
    std::optional<PerformerKind> performer;
    std::string input; // empty: the performer
    bool stages = false;
    bool quiet = false; // no progress line
};

const std::vector<OptionSpec> kOptions = {
    {"--vs", true},        {"--size", true},  {"--frames", true},  {"--warmup", true}, {"--set", true},
    {"--performer", true}, {"--input", true}, {"--stages", false}, {"--vs-set", true}, {"--quiet", false}};

ffglhost::Expected<BenchOptions> ParseBenchOptions(const std::vector<std::string>& arguments)
{
    using Result = ffglhost::Expected<BenchOptions>;
    auto items = SplitArguments(arguments, kOptions);
    if (!items)
        return Result::Failure(items.Error());
    BenchOptions options;
    for (const CommandLineItem& item : *items) {
        const std::string& value = item.value;
        if (item.option.empty()) {
            if (!options.plugin.empty())
                return Result::Failure("bench takes one plug-in file; compare another with --vs");
            options.plugin = value;
        } else if (item.option == "--vs") {
            options.other = value;
        } else if (item.option == "--size") {
            const auto size = ParseSize(value);
            if (!size)
                return Result::Failure("--size needs WIDTHxHEIGHT, each 1.." + std::to_string(kMaximumSide) +
                                       ", not \"" + value + "\"");
            options.size = *size;
        } else if (item.option == "--frames" || item.option == "--warmup") {
            const bool isFrames = item.option == "--frames";
            const auto count =
                isFrames ? ParseCount(value, kMaximumBenchFrames) : ParseCountOrZero(value, kMaximumBenchFrames);
            if (!count)
                return Result::Failure(item.option + " needs a whole number " + (isFrames ? "1" : "0") + ".." +
                                       std::to_string(kMaximumBenchFrames) + ", not \"" + value + "\"");
            (isFrames ? options.frames : options.warmup) = static_cast<int>(*count);
        } else if (item.option == "--set" || item.option == "--vs-set") {
            auto assignment = ParseAssignment(value);
            if (!assignment)
                return Result::Failure(assignment.Error());
            (item.option == "--set" ? options.assignments : options.otherAssignments).push_back(*assignment);
        } else if (item.option == "--quiet") {
            options.quiet = true;
        } else if (item.option == "--performer") {
            if (value == "walking")
                options.performer = PerformerKind::Walking;
            else if (value == "still")
                options.performer = PerformerKind::Still;
            else
                return Result::Failure("--performer is walking or still, not \"" + value + "\"");
        } else if (item.option == "--input") {
            options.input = value;
        } else if (item.option == "--stages") {
            options.stages = true;
        }
    }
    if (options.plugin.empty())
        return Result::Failure("bench needs the plug-in file");
    if (!options.otherAssignments.empty() && options.other.empty())
        return Result::Failure("--vs-set sets parameters of the --vs plug-in; give --vs OTHER too");
    if (options.performer && !options.input.empty())
        return Result::Failure("--performer and --input both choose the input; give one of them");
    return Result::Success(std::move(options));
}

std::string InputText(const BenchOptions& options)
{
    if (!options.input.empty())
        return options.input;
    if (options.performer == PerformerKind::Still)
        return "the built-in performer standing still, mid-stride";
    return "the built-in performer walking";
}

// A fresh start of the input, for each run.
ffglhost::Expected<std::unique_ptr<FrameSource>> OpenBenchInput(const BenchOptions& options, FrameSize size)
{
    using Result = ffglhost::Expected<std::unique_ptr<FrameSource>>;
    if (!options.input.empty()) {
        SourceRequest request;
        request.path = options.input;
        request.performerSize = size;
        request.framesPerSecond = kFramesPerSecond;
        return OpenInput(request);
    }
    if (options.performer == PerformerKind::Still)
        return Result::Success(OpenStillPerformer(size, kStillPerformerSeconds));
    return Result::Success(OpenPerformer(size, kFramesPerSecond));
}

// The stage lines of the captured standard error, each with the frame of the run it was
// printed in. The plug-in prints from inside its frame, on this thread, into the same
// stream: a mark the tool writes after the frame arrives after everything the frame
// printed, so the lines between two marks belong to the frame the second one names.
class StageListener {
public:
    // On the capture's thread, for every line; true for the lines it takes.
    bool Take(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (line.rfind(kFrameMark, 0) == 0) {
            const std::string number = line.substr(std::char_traits<char>::length(kFrameMark));
            m_framesPassed = static_cast<uint32_t>(std::stoul(number)) + 1;
            m_passed.notify_all();
            return true;
        }
        if (!m_reports)
            return false;
        const std::optional<StageTimes> times = ParseStageLine(line);
        if (!times)
            return false;
        m_reports->Add(m_framesPassed, *times);
        return true;
    }

    void Begin(uint32_t warmup)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.emplace(warmup);
        m_framesPassed = 0;
    }

    // Marks the end of `frame` and waits until the mark has come through, so that the
    // frame's lines have been taken. False when it does not come.
    bool FrameDone(uint32_t frame)
    {
        const std::string mark = kFrameMark + std::to_string(frame) + "\n";
        // One write: standard error is unbuffered.
        std::fwrite(mark.data(), 1, mark.size(), stderr);
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_passed.wait_for(lock, kMarkWait, [&] { return m_framesPassed > frame; });
    }

    StageReports Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return *m_reports;
    }

    // Stops taking stage lines.
    StageReports End()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        StageReports reports = *m_reports;
        m_reports.reset();
        return reports;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_passed;
    uint32_t m_framesPassed = 0;
    std::optional<StageReports> m_reports; // while a stage run listens
};

struct Measured {
    std::string name;
    std::string path;
    ffglhost::FrameTimeSummary timing;
    std::optional<StageReports> stages;
    uint32_t stageRunFrames = 0;
};

struct BenchRun {
    const Verb& verb;
    const BenchOptions& options;
    FrameSize size; // the output's
    ProgressLine& statusLine;
    StageListener& listener;
};

// Loads the plug-in, runs the frames and unloads it again. With `stageRun` it is loaded
// with pass timing on and the stage lines are read instead of frame times. Failure: the
// exit code, after the message.
int RunPlugin(const BenchRun& run, const std::string& path, const std::vector<ParameterAssignment>& assignments,
              bool stageRun, Measured& measured)
{
    const BenchOptions& options = run.options;
    // Read by the framework as the library loads: set only for the stage run, and removed
    // otherwise, whatever value it has (any value switches it on).
    const bool switched = stageRun ? ffglhost::SetEnvironmentValue(kPassTimesVariable, "1")
                                   : ffglhost::RemoveEnvironmentValue(kPassTimesVariable);
    if (!switched)
        return Failure(std::string("cannot ") + (stageRun ? "set " : "remove ") + kPassTimesVariable);

    auto library = ffglhost::PluginLibrary::Load(path);
    if (!library)
        return Failure(library.Error());
    auto early = ResolveSettings(**library, assignments, true);
    if (!early)
        return UsageError(run.verb, early.Error());
    auto instance = StartInstance(**library, run.size.width, run.size.height);
    if (!instance)
        return Failure(instance.Error());
    auto resolved = ResolveSettings(**library, assignments, false);
    if (!resolved)
        return UsageError(run.verb, resolved.Error());
    for (const ParameterSetting& setting : *resolved) {
        if (setting.rampEnd)
            return UsageError(run.verb,
                              "bench holds every parameter at one value; " + setting.name + " was given a ramp");
        if (!setting.warning.empty() && !stageRun)
            std::fprintf(stderr, "ffgl-render: warning: %s\n", setting.warning.c_str());
        instance->SetParameter(setting.index, setting.value);
    }

    auto source = OpenBenchInput(options, run.size);
    if (!source)
        return Failure(source.Error());
    FrameSource& frames = **source;
    const FrameSize inputSize = frames.Size();
    ffglhost::Texture2D input =
        ffglhost::Texture2D::Create(inputSize.width, inputSize.height, ffglhost::PixelFormat::RGBA8);
    auto output = ffglhost::Framebuffer::Create(run.size.width, run.size.height, ffglhost::PixelFormat::RGBA8);
    if (!output)
        return Failure("cannot make the output framebuffer: " + output.Error());

    const std::string name = (*library)->Identity().name;
    const uint32_t total = static_cast<uint32_t>(options.warmup + options.frames);
    RenderProgress progress(options.quiet ? nullptr : &run.statusLine, total,
                            (stageRun ? "stages of " : "timing ") + name);

    // What a host does between frames, outside the timing: the next picture uploaded.
    std::vector<uint8_t> picture;
    ffglhost::Status prepared = ffglhost::Status::Ok();
    bool uploaded = false;
    const auto prepare = [&](int frame) {
        progress.FrameDone(static_cast<uint32_t>(frame));
        if (!prepared || (frames.IsStill() && uploaded))
            return;
        prepared = frames.Next(static_cast<uint32_t>(frame), picture);
        if (prepared)
            input.UploadPicture(inputSize.width, inputSize.height, picture.data());
        uploaded = true;
    };
    const auto render = [&](int frame) {
        if (!prepared)
            return prepared;
        instance->SetTime(frame / kFramesPerSecond);
        if (instance->ProcessFrame(ffglhost::InputTexture::Whole(input), output->Id()) != FF_SUCCESS)
            return ffglhost::Status::Failure(
                WithLastLogLine("PROCESS_OPENGL failed at frame " + std::to_string(frame), **library));
        return ffglhost::Status::Ok();
    };

    glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
    glViewport(0, 0, static_cast<GLsizei>(run.size.width), static_cast<GLsizei>(run.size.height));
    measured.name = name;
    measured.path = path;
    if (!stageRun) {
        auto times = ffglhost::TimeFrames(options.warmup, options.frames, render, prepare);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        progress.FrameDone(total);
        progress.Finish();
        if (!times)
            return Failure(path + ": " + times.Error());
        measured.timing = ffglhost::SummariseFrameTimes(times.Take());
        return kExitOk;
    }

    // Until the lines after the warm-up cover the frames asked for, or the plug-in stays
    // silent too long.
    const uint32_t warmup = static_cast<uint32_t>(options.warmup);
    const uint32_t wanted = static_cast<uint32_t>(options.frames);
    // A guess for the progress bar: the framework's lines come every 30 frames.
    uint32_t expected =
        warmup + (wanted + kFrameworkFramesPerLine - 1) / kFrameworkFramesPerLine * kFrameworkFramesPerLine;
    progress.SetTotal(expected);
    run.listener.Begin(warmup);
    std::string failure;
    uint32_t frame = 0;
    for (;; ++frame) {
        if (frame >= expected) {
            expected += kFrameworkFramesPerLine;
            progress.SetTotal(expected);
        }
        prepare(static_cast<int>(frame));
        const ffglhost::Status rendered = render(static_cast<int>(frame));
        if (!rendered) {
            failure = path + ": " + rendered.Error();
            break;
        }
        if (!run.listener.FrameDone(frame)) {
            failure = "the plug-in's standard error stopped coming through at frame " + std::to_string(frame);
            break;
        }
        const StageReports reports = run.listener.Reports();
        if (reports.MeasuredFrames() >= wanted)
            break;
        if (frame + 1 >= warmup) {
            const std::optional<uint32_t> last = reports.LastLineFrame();
            const uint32_t silent = last ? frame - *last : frame + 1;
            if (silent >= kStageSilenceFrames)
                break;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    measured.stages = run.listener.End();
    measured.stageRunFrames = frame + 1;
    progress.SetTotal(frame + 1);
    progress.FrameDone(frame + 1);
    progress.Finish();
    if (!failure.empty())
        return Failure(failure);
    return kExitOk;
}

std::string Milliseconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Ratio(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", value);
    return text;
}

// The plug-in's name, and for OTHER of the same name (often the same file, or another
// build of it) which side it is.
std::string Label(const std::vector<Measured>& results, const Measured& result)
{
    const bool sameNames = results.size() == 2 && results[0].name == results[1].name;
    return result.name + (sameNames && &result == &results[1] ? " (--vs)" : "");
}

void PrintTimes(const std::vector<Measured>& results)
{
    TextTable table({"plug-in", "median ms", "middle half", "min .. max", "file"});
    for (const Measured& result : results) {
        const ffglhost::FrameTimeSummary& timing = result.timing;
        table.AddRow({Label(results, result), Milliseconds(timing.median),
                      Milliseconds(timing.lowerQuartile) + " .. " + Milliseconds(timing.upperQuartile),
                      Milliseconds(timing.minimum) + " .. " + Milliseconds(timing.maximum), result.path});
    }
    table.Print(stdout, "");
    if (results.size() == 2 && results[1].timing.median > 0.0)
        std::printf("ratio %.2f (%s / %s, medians)\n", results[0].timing.median / results[1].timing.median,
                    Label(results, results[0]).c_str(), Label(results, results[1]).c_str());
}

// Each stage of every plug-in that reported some, and with --vs each stage of PLUGIN as
// a multiple of OTHER's median frame: what the stage costs in units of the reference.
void PrintStages(const std::vector<Measured>& results)
{
    std::printf("\nGPU ms per frame of each stage (%s), from the same frames run again with it on:\n",
                kPassTimesVariable);
    std::vector<const Measured*> reporting;
    for (const Measured& result : results) {
        if (result.stages && result.stages->MeasuredFrames() > 0)
            reporting.push_back(&result);
    }
    const bool ratios =
        results.size() == 2 && reporting.size() > 0 && reporting[0] == &results[0] && results[1].timing.median > 0.0;
    if (!reporting.empty()) {
        std::vector<std::string> header = {"stage"};
        for (const Measured* result : reporting)
            header.push_back(Label(results, *result) + " ms");
        if (ratios)
            header.push_back("/ " + Label(results, results[1]) + " frame");
        TextTable table(header);
        std::vector<StageTimes> averages;
        for (const Measured* result : reporting)
            averages.push_back(result->stages->Average());
        const auto addRow = [&](const std::string& stage, const std::vector<double>& values) {
            std::vector<std::string> row = {stage};
            for (double value : values)
                row.push_back(Milliseconds(value));
            if (ratios)
                row.push_back(Ratio(values.front() / results[1].timing.median));
            table.AddRow(row);
        };
        std::vector<double> sums(reporting.size(), 0.0);
        for (size_t stage = 0; stage < kStageCount; ++stage) {
            std::vector<double> values;
            for (size_t i = 0; i < reporting.size(); ++i) {
                values.push_back(averages[i][stage]);
                sums[i] += averages[i][stage];
            }
            addRow(kStageNames[stage], values);
        }
        addRow("all", sums);
        table.Print(stdout, "");
    }
    for (const Measured& result : results) {
        const StageReports& stages = *result.stages;
        const std::string who = Label(results, result);
        if (stages.MeasuredFrames() > 0)
            std::printf("%s: averaged over %u frames after the warm-up\n", who.c_str(), stages.MeasuredFrames());
        else if (stages.AnyLine())
            std::printf("%s printed stage lines, but none that averages frames after the warm-up only, in %u "
                        "frames\n",
                        who.c_str(), result.stageRunFrames);
        else
            std::printf("%s reports no stage times: no \"passes ms:\" line on its standard error in %u frames with "
                        "%s set\n",
                        who.c_str(), result.stageRunFrames, kPassTimesVariable);
    }
}

// Everything from the first plug-in loaded to the last unloaded; figures into `results`.
int Bench(const Verb& verb, const BenchOptions& options, ErrorOutput& errorOutput, StageListener& listener,
          std::vector<Measured>& results, std::string& heading)
{
    if (options.stages && !errorOutput.Capturing())
        return Failure("--stages reads the plug-in's standard error, which cannot be captured here");

    // The input is opened once before any plug-in is loaded: a wrong path costs nothing.
    FrameSize size = options.size.value_or(kDefaultSize);
    {
        auto source = OpenBenchInput(options, size);
        if (!source)
            return Failure(source.Error());
        if (!options.input.empty()) {
            size = options.size.value_or((*source)->Size());
            const std::optional<uint32_t> count = (*source)->FrameCount();
            const uint32_t needed = static_cast<uint32_t>(options.warmup + options.frames);
            if (count && *count < needed)
                std::fprintf(stderr, "ffgl-render: warning: the input has %u frames; the last one repeats to make %u\n",
                             *count, needed);
        }
    }

    auto context = ffglhost::HeadlessContext::Create();
    if (!context)
        return Failure("no OpenGL context: " + context.Error());
    heading = SizeText(size.width, size.height) + ", " + std::to_string(options.frames) + " frames after " +
              std::to_string(options.warmup) + " warm-up, glFinish after each frame (" +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ")\ninput: " + InputText(options) + ", " +
              ffglhost::NumberText(kFramesPerSecond) + " frames/s host clock\n";

    const BenchRun run{verb, options, size, errorOutput.StatusLine(), listener};
    std::vector<std::pair<std::string, std::vector<ParameterAssignment>>> plugins = {
        {options.plugin, options.assignments}};
    if (!options.other.empty())
        plugins.push_back({options.other, options.otherAssignments}); // else at its defaults
    results.assign(plugins.size(), Measured{});
    for (size_t i = 0; i < plugins.size(); ++i) {
        if (const int code = RunPlugin(run, plugins[i].first, plugins[i].second, false, results[i]))
            return code;
    }
    if (options.stages) {
        for (size_t i = 0; i < plugins.size(); ++i) {
            Measured staged;
            if (const int code = RunPlugin(run, plugins[i].first, plugins[i].second, true, staged))
                return code;
            results[i].stages = staged.stages;
            results[i].stageRunFrames = staged.stageRunFrames;
        }
    }
    return kExitOk;
}

} // namespace

int RunBench(const Verb& verb, const std::vector<std::string>& arguments)
{
    auto options = ParseBenchOptions(arguments);
    if (!options)
        return UsageError(verb, options.Error());
    ChooseKitClock(true);

    // Declared before the capture, which hands it lines until it is closed.
    StageListener listener;
    std::vector<Measured> results;
    std::string heading;
    int status = kExitOk;
    {
        ErrorOutput errorOutput([&listener](const std::string& line) { return listener.Take(line); });
        status = Bench(verb, *options, errorOutput, listener, results, heading);
        // Every line of standard error first: the figures come last, as they happened.
        errorOutput.Close();
    }
    if (status != kExitOk)
        return status;
    std::fputs(heading.c_str(), stdout);
    PrintTimes(results);
    if (options->stages)
        PrintStages(results);
    return kExitOk;
}

} // namespace ffglrender
