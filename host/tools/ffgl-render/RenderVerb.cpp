// ffgl-render render PLUGIN [options]: runs an effect over an input the way a host runs it,
// frame after frame on one instance, and writes the output frames as PNG files or a video.
//
// Three threads share the work so that the plug-in sets the pace: one reads the input's
// next frames, this one drives the plug-in and reads frames back through pixel buffer
// objects (frame N comes back while N + 1 renders), one turns read-back frames into files.
#include "ContactSheet.h"
#include "ErrorOutput.h"
#include "Ffmpeg.h"
#include "FramePrefetch.h"
#include "HostClock.h"
#include "FrameSink.h"
#include "FrameSource.h"
#include "FrameWriter.h"
#include "Interruption.h"
#include "MaskSourceHint.h"
#include "OutputChecks.h"
#include "PendingFile.h"
#include "PluginSetup.h"
#include "RenderOptions.h"
#include "RenderProgress.h"
#include "Verb.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/HeadlessContext.h"
#include "ffglhost/NumberText.h"
#include "ffglhost/PixelReadBackQueue.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/PngFile.h"
#include "ffglhost/ProcessEnvironment.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace ffglrender {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void Warn(const std::string& warning)
{
    std::fprintf(stderr, "ffgl-render: warning: %s\n", warning.c_str());
}

// Everything a run needs that the command line and the input decided.
struct RenderPlan {
    const RenderOptions& options;
    FrameSource& source;
    FrameSize size; // the output's
    uint32_t frames;
    double framesPerSecond;   // the host clock's rate: --fps, else a video's own
    bool untilItEnds;         // a stream without a length given: frames is only a limit
    std::string contactSheet; // empty: none
    std::optional<Background> background;
};

std::string ContactSheetPath(const RenderOptions& options)
{
    if (!options.contactSheet.empty())
        return options.contactSheet;
    if (options.output.video == nullptr && !options.noContactSheet)
        return (fs::path(options.output.path) / kContactSheetName).string();
    return {};
}

ffglhost::Status WriteContactSheet(const std::string& path, const ContactSheet& sheet)
{
    PendingFile file(path);
    const ffglhost::Status written = ffglhost::WritePng(file.TemporaryPath().string(), sheet.Image());
    return written ? file.Commit() : written;
}

// The GL part of the run. Declaration order matters: the GL objects and the instance go
// before the context they were made on, the writer before the sink it writes to. What the
// run prints on standard output at the end goes into `summary`.
int RenderFrames(const Verb& verb, ffglhost::PluginLibrary& library, const RenderPlan& plan, ProgressLine& statusLine,
                 std::string& summary)
{
    const RenderOptions& options = plan.options;
    const uint32_t width = plan.size.width;
    const uint32_t height = plan.size.height;

    auto context = ffglhost::HeadlessContext::Create();
    if (!context)
        return Failure("no OpenGL context: " + context.Error());
    GLint largestTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
    if (const auto problem =
            FrameSizeProblem(plan.size, static_cast<uint32_t>(largestTexture), ffglhost::PhysicalMemoryBytes()))
        return Failure("cannot render here: " + *problem);
    auto instance = StartInstance(library, width, height);
    if (!instance)
        return Failure(instance.Error());

    auto resolved = ResolveSettings(library, options.assignments, false);
    if (!resolved)
        return UsageError(verb, resolved.Error());
    const std::vector<ParameterSetting> settings = resolved.Take();
    for (const ParameterSetting& setting : settings) {
        if (!setting.warning.empty())
            Warn(setting.warning);
    }

    // Only a run that can start leaves a folder or a file behind.
    auto sink = options.output.video != nullptr ? OpenVideoFile(options.output, width, height, plan.framesPerSecond)
                                                : OpenPngFolder(options.output.path);
    if (!sink)
        return Failure(sink.Error());
    if (options.output.video == nullptr) {
        auto removed = RemoveOldFrames(options.output.path);
        if (!removed)
            return Failure(removed.Error());
        if (*removed > 0)
            std::fprintf(stderr, "ffgl-render: removed %u frames of an earlier render from %s\n", *removed,
                         options.output.path.c_str());
    }

    auto output = ffglhost::Framebuffer::Create(width, height, ffglhost::PixelFormat::RGBA8);
    if (!output)
        return Failure("cannot make the output framebuffer: " + output.Error());
    const FrameSize inputSize = plan.source.Size();
    // Two input textures taking turns: the next frame is uploaded into the one the GPU is
    // not reading.
    std::array<ffglhost::Texture2D, 2> inputs = {
        ffglhost::Texture2D::Create(inputSize.width, inputSize.height, ffglhost::PixelFormat::RGBA8),
        ffglhost::Texture2D::Create(inputSize.width, inputSize.height, ffglhost::PixelFormat::RGBA8)};
    ffglhost::PixelReadBackQueue readBack(width, height);

    std::optional<ContactSheet> sheet;
    if (!plan.contactSheet.empty())
        sheet.emplace(width, height, plan.untilItEnds ? ContactSheet::kMaximumCells : plan.frames);
    FrameWriter writer(**sink, width, height, plan.background, sheet ? &*sheet : nullptr);
    RenderProgress progress(options.forwardLog || options.quiet ? nullptr : &statusLine,
                            plan.untilItEnds ? 0 : plan.frames);
    const auto fail = [&](const std::string& message) {
        progress.Finish();
        return Failure(message);
    };

    // Given once the first input frames all turned out opaque.
    std::string maskWarning = AlphaMaskWarning(library.Parameters(), settings);
    uint32_t opaqueFrames = 0;
    const auto lookForTransparency = [&](const std::vector<uint8_t>& picture, bool still) {
        if (maskWarning.empty())
            return;
        if (!IsOpaque(picture))
            maskWarning.clear();
        else if (still || ++opaqueFrames == std::min(kOpaqueFramesBeforeWarning, plan.frames))
            Warn(std::exchange(maskWarning, {}));
    };

    std::optional<FramePrefetch> prefetch;
    if (plan.source.IsStill()) {
        std::vector<uint8_t> picture;
        const ffglhost::Status read = plan.source.Next(0, picture);
        if (!read)
            return fail(read.Error());
        lookForTransparency(picture, true);
        inputs[0].UploadPicture(inputSize.width, inputSize.height, picture.data());
    } else {
        prefetch.emplace(plan.source, plan.frames);
    }

    double insidePlugin = 0.0; // seconds, with --timing
    uint32_t written = 0;
    std::vector<uint8_t> pixels;
    const auto writeOldest = [&]() {
        if (!readBack.Finish(pixels))
            return ffglhost::Status::Failure("cannot read frame " + std::to_string(written) + " back from OpenGL");
        if (!writer.Push(written++, std::move(pixels)))
            return ffglhost::Status::Failure(writer.Error());
        return ffglhost::Status::Ok();
    };

    uint32_t rendered = 0;
    bool interrupted = false;
    for (uint32_t frame = 0; frame < plan.frames; ++frame) {
        if (InterruptionWatch::Interrupted()) {
            interrupted = true;
            break;
        }
        const ffglhost::Texture2D& input = inputs[prefetch ? frame % 2 : 0];
        if (prefetch) {
            auto next = prefetch->Take();
            if (!next)
                return fail(next.Error());
            if (!next->warning.empty())
                Warn(next->warning);
            if (next->ended)
                break;
            lookForTransparency(next->picture, false);
            inputs[frame % 2].UploadPicture(inputSize.width, inputSize.height, next->picture.data());
        }

        const double seconds = frame / plan.framesPerSecond;
        instance->SetTime(seconds);
        instance->SetBeat(static_cast<float>(options.beatsPerMinute), BarPhase(seconds, options.beatsPerMinute));
        // A host sends its parameter values with every frame, not only when they change.
        const double along = plan.frames > 1 ? double(frame) / (plan.frames - 1) : 0.0;
        for (const ParameterSetting& setting : settings) {
            const float value = setting.ValueAt(along);
            if (instance->SetParameter(setting.index, value) != FF_SUCCESS)
                return fail(WithLastLogLine("the plug-in refused " + setting.name + "=" + ffglhost::NumberText(value),
                                            library));
        }

        glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        output->Clear(0.0f, 0.0f, 0.0f, 0.0f);
        const Clock::time_point called = Clock::now();
        if (instance->ProcessFrame(ffglhost::InputTexture::Whole(input), output->Id()) != FF_SUCCESS)
            return fail(WithLastLogLine("PROCESS_OPENGL failed at frame " + std::to_string(frame), library));
        if (options.timing) {
            glFinish();
            insidePlugin += std::chrono::duration<double>(Clock::now() - called).count();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        if (readBack.Full()) {
            const ffglhost::Status handed = writeOldest();
            if (!handed)
                return fail(handed.Error());
        }
        readBack.Start(output->Id());
        rendered = frame + 1;
        progress.FrameDone(rendered);
    }
    while (readBack.Pending() > 0) {
        const ffglhost::Status handed = writeOldest();
        if (!handed)
            return fail(handed.Error());
    }

    if (interrupted && rendered == 0) {
        // Nothing worth keeping: the sink goes unfinished, and with it any temporary file.
        progress.Finish();
        std::fprintf(stderr, "ffgl-render: interrupted before the first frame of %u; nothing was written\n",
                     plan.frames);
        return kExitInterrupted;
    }
    const ffglhost::Status finished = writer.Finish();
    progress.Finish();
    if (!finished)
        return Failure(finished.Error());
    if (sheet) {
        const ffglhost::Status sheetWritten = WriteContactSheet(plan.contactSheet, *sheet);
        if (!sheetWritten)
            return Failure(sheetWritten.Error());
    }

    const double elapsed = progress.ElapsedSeconds();
    char line[256];
    std::snprintf(line, sizeof line, "wrote %u frames of %ux%u in %.1f s (%.1f frames/s): ", rendered, width, height,
                  elapsed, rendered / std::max(elapsed, 1e-9));
    summary = line + (*sink)->Describe(rendered) + "\n";
    if (sheet)
        summary += "contact sheet: " + plan.contactSheet + "\n";
    if (options.timing) {
        std::snprintf(line, sizeof line, "inside the plug-in: %.1f s of %.1f s (%.0f%%)\n", insidePlugin, elapsed,
                      100.0 * insidePlugin / std::max(elapsed, 1e-9));
        summary += line;
    }
    if (interrupted) {
        // What was rendered is complete and kept; the summary above says where.
        if (plan.untilItEnds)
            std::fprintf(stderr, "ffgl-render: interrupted after frame %u\n", rendered);
        else
            std::fprintf(stderr, "ffgl-render: interrupted after frame %u of %u\n", rendered, plan.frames);
        return kExitInterrupted;
    }
    return kExitOk;
}

// Everything from loading the plug-in to unloading it.
int RenderWithPlugin(const Verb& verb, const RenderOptions& options, ProgressLine& statusLine, std::string& summary)
{
    ffglhost::LoadOptions loadOptions;
    loadOptions.forwardLogToStderr = options.forwardLog;
    auto library = ffglhost::PluginLibrary::Load(options.plugin, loadOptions);
    if (!library)
        return Failure(library.Error());

    // What can be checked without GL is checked before any GL work, so a typo costs nothing.
    auto early = ResolveSettings(**library, options.assignments, true);
    if (!early)
        return UsageError(verb, early.Error());
    if (const VideoFormat* video = options.output.video) {
        auto ffmpeg = FindFfmpegProgram("ffmpeg", std::string("writing ") + video->extension + " files");
        if (!ffmpeg)
            return Failure(ffmpeg.Error());
    }

    // Every path is checked before the first frame, not found unwritable after the last.
    const ffglhost::Status outputWritable =
        CheckWritable(options.output.path, options.output.video != nullptr ? PathKind::File : PathKind::Folder);
    if (!outputWritable)
        return Failure(outputWritable.Error());
    const std::string sheet = ContactSheetPath(options);
    if (!sheet.empty()) {
        const bool inOutputFolder = options.contactSheet.empty();
        const ffglhost::Status sheetWritable =
            CheckWritable(sheet, inOutputFolder ? PathKind::FileInNewPlace : PathKind::File);
        if (!sheetWritable)
            return Failure(sheetWritable.Error());
    }

    std::error_code notTheSame;
    if (options.output.video == nullptr && !options.input.empty() &&
        fs::equivalent(options.input, options.output.path, notTheSame))
        return Failure("--out " + options.output.path +
                       " is the input folder; its frames would be replaced: choose another folder");

    SourceRequest request;
    request.path = options.input;
    request.performerSize = options.size.value_or(kPerformerSize);
    request.framesPerSecond = options.framesPerSecond;
    request.startSeconds = options.startSeconds;
    request.loop = options.loop;
    auto source = OpenInput(request);
    if (!source)
        return Failure(source.Error());

    const double framesPerSecond = HostFramesPerSecond(options.framesPerSecond, (*source)->FramesPerSecond());
    const std::optional<uint32_t> inputFrames = (*source)->FrameCount();
    const bool untilItEnds = (*source)->IsStream() && !options.frames && !options.durationSeconds;
    const uint32_t frames = options.FrameCount(inputFrames, framesPerSecond, (*source)->IsStream());
    if (inputFrames && frames > *inputFrames && !options.loop)
        Warn("the input has " + std::to_string(*inputFrames) + " frames; the last one repeats to make " +
             std::to_string(frames));

    std::optional<Background> background = options.background;
    if (!background && options.output.video != nullptr && !options.output.video->alpha)
        background = Background::Black();

    const RenderPlan plan{options,
                          **source,
                          options.size.value_or((*source)->Size()),
                          frames,
                          framesPerSecond,
                          untilItEnds,
                          ContactSheetPath(options),
                          background};
    return RenderFrames(verb, **library, plan, statusLine, summary);
}

} // namespace

int RunRender(const Verb& verb, const std::vector<std::string>& arguments)
{
    auto options = ParseRenderOptions(arguments);
    if (!options)
        return UsageError(verb, options.Error());

    // Before the plug-in is loaded: the kit reads the switch when an instance is made.
    ChooseKitClock(options->hostTime);
    const InterruptionWatch interruptions;
    // From before the plug-in is loaded until after it is unloaded, whatever it writes on
    // standard error is printed whole, above the progress bar.
    ErrorOutput errorOutput;
    std::string summary;
    const int status = RenderWithPlugin(verb, *options, errorOutput.StatusLine(), summary);
    // Every line of standard error first: the summary comes last, as it happened.
    errorOutput.Close();
    std::fputs(summary.c_str(), stdout);
    return status;
}

} // namespace ffglrender
