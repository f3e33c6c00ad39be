// ffgl-render bench PLUGIN [--vs OTHER] [options]: milliseconds per frame of one plug-in,
// or of two side by side with their ratio, over a still picture of the built-in performer.
#include "CommandLine.h"
#include "PluginSetup.h"
#include "TextTable.h"
#include "Verb.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/FrameTiming.h"
#include "ffglhost/HeadlessContext.h"
#include "ffglhost/Performer.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>

#include <cstdio>

namespace ffglrender {
namespace {

constexpr uint32_t kMaximumBenchFrames = 100000;
// The performer mid-stride, and the clock the frames are timed on.
constexpr double kPerformerSeconds = 1.0;
constexpr double kFramesPerSecond = 60.0;

struct BenchOptions {
    std::string plugin;
    std::string other; // empty: none
    FrameSize size{1920, 1080};
    int frames = 20;
    int warmup = 3;
    std::vector<ParameterAssignment> assignments; // for PLUGIN only
};

const std::vector<OptionSpec> kOptions = {
    {"--vs", true}, {"--size", true}, {"--frames", true}, {"--warmup", true}, {"--set", true}};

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
            const auto count = isFrames ? ParseCount(value, kMaximumBenchFrames)
                                        : ParseCountOrZero(value, kMaximumBenchFrames);
            if (!count)
                return Result::Failure(item.option + " needs a whole number " + (isFrames ? "1" : "0") + ".." +
                                       std::to_string(kMaximumBenchFrames) + ", not \"" + value + "\"");
            (isFrames ? options.frames : options.warmup) = static_cast<int>(*count);
        } else if (item.option == "--set") {
            auto assignment = ParseAssignment(value);
            if (!assignment)
                return Result::Failure(assignment.Error());
            options.assignments.push_back(*assignment);
        }
    }
    if (options.plugin.empty())
        return Result::Failure("bench needs the plug-in file");
    return Result::Success(std::move(options));
}

struct Measured {
    std::string name;
    std::string path;
    ffglhost::FrameTimeSummary timing;
};

// Loads the plug-in, times it and unloads it again, so that the next one starts from the
// same state. Failure: the exit code, after the message.
int Measure(const Verb& verb, const std::string& path, const std::vector<ParameterAssignment>& assignments,
            const BenchOptions& options, const ffglhost::Texture2D& input, Measured& measured)
{
    auto library = ffglhost::PluginLibrary::Load(path);
    if (!library)
        return Failure(library.Error());
    auto early = ResolveSettings(**library, assignments, true);
    if (!early)
        return UsageError(verb, early.Error());
    auto instance = StartInstance(**library, options.size.width, options.size.height);
    if (!instance)
        return Failure(instance.Error());
    auto resolved = ResolveSettings(**library, assignments, false);
    if (!resolved)
        return UsageError(verb, resolved.Error());
    for (const ParameterSetting& setting : *resolved) {
        if (!setting.warning.empty())
            std::fprintf(stderr, "ffgl-render: warning: %s\n", setting.warning.c_str());
        instance->SetParameter(setting.index, setting.value);
    }
    auto output = ffglhost::Framebuffer::Create(options.size.width, options.size.height, ffglhost::PixelFormat::RGBA8);
    if (!output)
        return Failure("cannot make the output framebuffer: " + output.Error());

    glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
    glViewport(0, 0, static_cast<GLsizei>(options.size.width), static_cast<GLsizei>(options.size.height));
    auto times = ffglhost::TimeFrames(options.warmup, options.frames, [&](int frame) {
        instance->SetTime(frame / kFramesPerSecond);
        if (instance->ProcessFrame(ffglhost::InputTexture::Whole(input), output->Id()) != FF_SUCCESS)
            return ffglhost::Status::Failure(
                WithLastLogLine("PROCESS_OPENGL failed at frame " + std::to_string(frame), **library));
        return ffglhost::Status::Ok();
    });
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!times)
        return Failure(path + ": " + times.Error());
    measured = {(*library)->Identity().name, path, ffglhost::SummariseFrameTimes(times.Take())};
    return kExitOk;
}

std::string Milliseconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

int RunBench(const Verb& verb, const std::vector<std::string>& arguments)
{
    auto options = ParseBenchOptions(arguments);
    if (!options)
        return UsageError(verb, options.Error());
    ChooseKitClock(true);

    auto context = ffglhost::HeadlessContext::Create();
    if (!context)
        return Failure("no OpenGL context: " + context.Error());
    const FrameSize size = options->size;
    ffglhost::Texture2D input = ffglhost::Texture2D::Create(size.width, size.height, ffglhost::PixelFormat::RGBA8);
    input.UploadPicture(size.width, size.height,
                        ffglhost::PerformerPicture(kPerformerSeconds, size.width, size.height).BottomUpRows().data());

    std::vector<Measured> results(1);
    if (const int code = Measure(verb, options->plugin, options->assignments, *options, input, results[0]))
        return code;
    if (!options->other.empty()) {
        results.emplace_back();
        if (const int code = Measure(verb, options->other, {}, *options, input, results[1]))
            return code;
    }

    std::printf("%s, %d frames after %d warm-up, glFinish after each frame (%s)\n",
                SizeText(size.width, size.height).c_str(), options->frames, options->warmup,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    TextTable table({"plug-in", "median ms", "middle half", "min .. max", "file"});
    for (const Measured& result : results) {
        const ffglhost::FrameTimeSummary& timing = result.timing;
        table.AddRow({result.name, Milliseconds(timing.median),
                      Milliseconds(timing.lowerQuartile) + " .. " + Milliseconds(timing.upperQuartile),
                      Milliseconds(timing.minimum) + " .. " + Milliseconds(timing.maximum), result.path});
    }
    table.Print(stdout, "");
    if (results.size() == 2 && results[1].timing.median > 0.0)
        std::printf("ratio %.2f (%s / %s, medians)\n", results[0].timing.median / results[1].timing.median,
                    results[0].name.c_str(), results[1].name.c_str());
    return kExitOk;
}

} // namespace ffglrender
