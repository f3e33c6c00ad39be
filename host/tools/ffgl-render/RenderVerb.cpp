// ffgl-render render PLUGIN [options]: runs an effect over the built-in performer the way a
// host runs it, frame after frame on one instance, and writes every output frame and a
// contact sheet of the run as PNG files.
#include "ContactSheet.h"
#include "ParameterSetting.h"
#include "ProgressLine.h"
#include "RenderOptions.h"
#include "Verb.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/HeadlessContext.h"
#include "ffglhost/Performer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/PngFile.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ffglrender {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kHostName = "ffgl-render";
const char* const kHostVersion = "1.0";
constexpr float kBeatsPerMinute = 120.0f;
constexpr double kBeatsPerBar = 4.0;
const char* const kContactSheetName = "contact_sheet.png";

// Where in its bar the host's clock is, 0..1, for a steady tempo from time 0.
float BarPhase(double seconds)
{
    const double bars = seconds * kBeatsPerMinute / 60.0 / kBeatsPerBar;
    return static_cast<float>(bars - std::floor(bars));
}

std::string FrameName(uint32_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04u.png", frame);
    return name;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string Rate(uint32_t frames, double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f frames/s", seconds > 0.0 ? frames / seconds : 0.0);
    return text;
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string WithLastLogLine(std::string message, const ffglhost::PluginLibrary& library)
{
    const std::vector<std::string> lines = library.LogLines();
    if (!lines.empty())
        message += "; the plug-in logged: " + lines.back();
    return message;
}

// Resolves every --set. Before there is an instance (early), a name the library does not
// know is left for later if some display name is still missing: some plug-ins tell
// display names only to an instance.
ffglhost::Expected<std::vector<ParameterSetting>> ResolveSettings(const ffglhost::PluginLibrary& library,
                                                                  const RenderOptions& options, bool early)
{
    const std::vector<ffglhost::ParameterInfo>& parameters = library.Parameters();
    const bool namesMayFollow = early && std::any_of(parameters.begin(), parameters.end(), [](const auto& parameter) {
                                    return parameter.displayName.empty();
                                });
    std::vector<ParameterSetting> settings;
    for (const RenderOptions::Assignment& assignment : options.assignments) {
        if (namesMayFollow && library.FindParameter(assignment.name) == nullptr)
            continue;
        auto setting = ResolveParameterSetting(library, assignment.name, assignment.value);
        if (!setting)
            return ffglhost::Expected<std::vector<ParameterSetting>>::Failure(setting.Error());
        settings.push_back(setting.Take());
    }
    return ffglhost::Expected<std::vector<ParameterSetting>>::Success(std::move(settings));
}

// Makes the folder (and its parents) unless it is there; empty on success.
std::string PrepareFolder(const fs::path& folder)
{
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        return folder.string() + " is not a folder";
    fs::create_directories(folder, error);
    if (error)
        return "cannot create the folder " + folder.string() + ": " + error.message();
    return {};
}

// The GL part of the run. Declaration order matters: the GL objects and the instance go
// before the context they were made on.
int RenderFrames(const Verb& verb, ffglhost::PluginLibrary& library, const RenderOptions& options)
{
    auto context = ffglhost::HeadlessContext::Create();
    if (!context)
        return Failure("no OpenGL context: " + context.Error());

    const ffglhost::Viewport viewport{0, 0, options.width, options.height};
    auto instance = ffglhost::PluginInstance::Create(library, viewport);
    if (!instance)
        return Failure("cannot instantiate " + library.Path() + ": " + instance.Error());
    instance->SetHostInfo(kHostName, kHostVersion);

    auto resolved = ResolveSettings(library, options, false);
    if (!resolved)
        return UsageError(verb, resolved.Error());
    const std::vector<ParameterSetting> settings = resolved.Take();
    for (const ParameterSetting& setting : settings) {
        if (!setting.warning.empty())
            std::fprintf(stderr, "ffgl-render: warning: %s\n", setting.warning.c_str());
    }
    // Only a run that can start leaves a folder behind.
    const std::string folderError = PrepareFolder(options.outputFolder);
    if (!folderError.empty())
        return Failure(folderError);

    auto output = ffglhost::Framebuffer::Create(options.width, options.height, ffglhost::PixelFormat::RGBA8);
    if (!output)
        return Failure("cannot make the output framebuffer: " + output.Error());
    ffglhost::Texture2D input =
        ffglhost::Texture2D::Create(options.width, options.height, ffglhost::PixelFormat::RGBA8);

    const fs::path folder(options.outputFolder);
    ContactSheet sheet(options.width, options.height, options.frames);
    ffglhost::RgbaImage performer = ffglhost::RgbaImage::Blank(options.width, options.height);
    ProgressLine progress(options.forwardLog ? nullptr : stderr);
    const Clock::time_point start = Clock::now();

    for (uint32_t frame = 0; frame < options.frames; ++frame) {
        const double seconds = frame / options.framesPerSecond;
        ffglhost::DrawPerformer(ffglhost::PosePerformer(seconds, options.width, options.height), performer);
        input.UploadPicture(options.width, options.height, performer.BottomUpRows().data());

        instance->SetTime(seconds);
        instance->SetBeat(kBeatsPerMinute, BarPhase(seconds));
        // A host sends its parameter values with every frame, not only when they change.
        for (const ParameterSetting& setting : settings) {
            if (instance->SetParameter(setting.index, setting.value) != FF_SUCCESS) {
                progress.Finish();
                return Failure(WithLastLogLine("the plug-in refused " + setting.name + "=" + Number(setting.value),
                                               library));
            }
        }

        glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
        glViewport(0, 0, static_cast<GLsizei>(options.width), static_cast<GLsizei>(options.height));
        output->Clear(0.0f, 0.0f, 0.0f, 0.0f);
        if (instance->ProcessFrame(ffglhost::InputTexture::Whole(input), output->Id()) != FF_SUCCESS) {
            progress.Finish();
            return Failure(WithLastLogLine("PROCESS_OPENGL failed at frame " + std::to_string(frame), library));
        }

        const ffglhost::RgbaImage picture = ffglhost::RgbaImage::FromBottomUpRows(
            options.width, options.height, ffglhost::ReadPixelsRGBA8(output->Id(), viewport));
        const ffglhost::Status written =
            ffglhost::WritePng((folder / FrameName(frame)).string(), ffglhost::StraightAlpha(picture));
        if (!written) {
            progress.Finish();
            return Failure(written.Error());
        }
        sheet.Add(picture);

        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        progress.Show("frame " + std::to_string(frame + 1) + "/" + std::to_string(options.frames) + "  " +
                      Rate(frame + 1, elapsed) + "  " + Seconds(elapsed));
    }
    progress.Finish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const std::string sheetPath = (folder / kContactSheetName).string();
    const ffglhost::Status sheetWritten = ffglhost::WritePng(sheetPath, sheet.Image());
    if (!sheetWritten)
        return Failure(sheetWritten.Error());

    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("wrote %u frames of %ux%u in %s (%s): %s .. %s\n", options.frames, options.width, options.height,
                Seconds(elapsed).c_str(), Rate(options.frames, elapsed).c_str(),
                (folder / FrameName(0)).string().c_str(), FrameName(options.frames - 1).c_str());
    std::printf("contact sheet: %s\n", sheetPath.c_str());
    return kExitOk;
}

} // namespace

int RunRender(const Verb& verb, const std::vector<std::string>& arguments)
{
    auto options = ParseRenderOptions(arguments);
    if (!options)
        return UsageError(verb, options.Error());

    ffglhost::LoadOptions loadOptions;
    loadOptions.forwardLogToStderr = options->forwardLog;
    auto library = ffglhost::PluginLibrary::Load(options->plugin, loadOptions);
    if (!library)
        return Failure(library.Error());

    // What can be checked without GL is checked before any GL work, so a typo costs nothing.
    auto early = ResolveSettings(**library, *options, true);
    if (!early)
        return UsageError(verb, early.Error());

    return RenderFrames(verb, **library, *options);
}

} // namespace ffglrender
