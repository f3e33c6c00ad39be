// Runs frames through the pass timing on headless contexts, in a process of its own because
// the timing is decided as the library loads.
//
//   fxbase_pass_timing_child FRAMES [--toggle-variable]
// marks the stages itself, the way Render does: every frame marks stab, fields and debris,
// and main every other frame; hist, pre, state and blit are never marked. --toggle-variable
// sets FX_PASS_TIMES when it is unset (and unsets it otherwise) after load, before the
// first frame.
//
//   fxbase_pass_timing_child --plugin PATH ROUNDS [--contexts N] [--size WxH] [--set NAME=VALUE]...
// drives a plug-in as a host does: N contexts (1 by default), each with its own instance,
// input and output; every round draws one frame in each context, over a walking performer.
// A VALUE that is not a number is an option's label. Afterwards every context is asked for
// a GL error; one found is printed ("context K: GL error 0x0502") and ends the run with 4.
//
// After each frame it writes "reported N" (N frames so far, all contexts together) to
// stderr, so the parent sees where the pass-time lines fall.
#include "fxbase/diagnostics/PassTiming.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/HeadlessContext.h"
#include "ffglhost/Performer.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace fx;

namespace {

int MarkStages(int frames, bool toggleVariable)
{
    if (toggleVariable) {
        if (std::getenv("FX_PASS_TIMES"))
            unsetenv("FX_PASS_TIMES");
        else
            setenv("FX_PASS_TIMES", "1", 1);
    }
    auto context = ffglhost::HeadlessContext::Create();
    if (!context) {
        std::fprintf(stderr, "no context: %s\n", context.Error().c_str());
        return 3;
    }
    PassTimer timer;
    for (int frame = 1; frame <= frames; ++frame) {
        MarkPassStage(timer, PassStage::Stab);
        MarkPassStage(timer, PassStage::Fields);
        if (frame % 2 == 0)
            MarkPassStage(timer, PassStage::Main);
        MarkPassStage(timer, PassStage::Debris);
        ReportPassTimes(timer);
        std::fprintf(stderr, "reported %d\n", frame);
    }
    timer.Release();
    return glGetError() == GL_NO_ERROR ? 0 : 4;
}

struct Setting {
    std::string name;
    std::string value;
};

// One host context with what the host keeps in it.
struct HostContext {
    std::optional<ffglhost::HeadlessContext> context;
    ffglhost::Texture2D input;
    ffglhost::Framebuffer output;
    std::optional<ffglhost::PluginInstance> instance;
};

bool Apply(ffglhost::PluginInstance& instance, const Setting& setting)
{
    char* end = nullptr;
    const float number = std::strtof(setting.value.c_str(), &end);
    const ffglhost::Status set = end != setting.value.c_str() && *end == '\0'
                                     ? instance.SetParameter(setting.name, number)
                                     : instance.SetParameter(setting.name, setting.value);
    if (!set)
        std::fprintf(stderr, "%s\n", set.Error().c_str());
    return bool(set);
}

int DrivePlugin(const std::string& path, int rounds, int contexts, uint32_t width, uint32_t height,
                const std::vector<Setting>& settings)
{
    // Declared first so that it is unloaded last, after every instance has ended.
    std::unique_ptr<ffglhost::PluginLibrary> library;
    std::vector<HostContext> hosts(std::size_t(contexts < 1 ? 1 : contexts));
    // Every context is made before the library loads, as a host has its own before any
    // plug-in.
    for (HostContext& host : hosts) {
        auto made = ffglhost::HeadlessContext::Create();
        if (!made) {
            std::fprintf(stderr, "no context: %s\n", made.Error().c_str());
            return 3;
        }
        host.context.emplace(made.Take());
    }
    auto loaded = ffglhost::PluginLibrary::Load(path);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.Error().c_str());
        return 3;
    }
    library = loaded.Take();
    for (HostContext& host : hosts) {
        if (!host.context->MakeCurrent())
            return 3;
        host.input = ffglhost::Texture2D::Create(width, height, ffglhost::PixelFormat::RGBA8);
        auto output = ffglhost::Framebuffer::Create(width, height, ffglhost::PixelFormat::RGBA8);
        auto instance = ffglhost::PluginInstance::Create(*library, {0, 0, width, height});
        if (!output || !instance) {
            std::fprintf(stderr, "%s\n", (!output ? output.Error() : instance.Error()).c_str());
            return 3;
        }
        host.output = output.Take();
        host.instance.emplace(instance.Take());
        for (const Setting& setting : settings)
            if (!Apply(*host.instance, setting))
                return 2;
    }

    int framesDone = 0;
    for (int round = 0; round < rounds; ++round) {
        const double seconds = round / 30.0;
        const ffglhost::RgbaImage picture = ffglhost::PerformerPicture(1.0 + seconds, width, height);
        for (HostContext& host : hosts) {
            if (!host.context->MakeCurrent())
                return 3;
            host.input.UploadPicture(width, height, picture.BottomUpRows().data());
            host.instance->SetTime(seconds);
            glBindFramebuffer(GL_FRAMEBUFFER, host.output.Id());
            glViewport(0, 0, GLsizei(width), GLsizei(height));
            const uint32_t answer =
                host.instance->ProcessFrame(ffglhost::InputTexture::Whole(host.input), host.output.Id());
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            if (answer != FF_SUCCESS) {
                std::fprintf(stderr, "PROCESS_OPENGL failed\n");
                return 5;
            }
            std::fprintf(stderr, "reported %d\n", ++framesDone);
        }
    }

    int result = 0;
    for (std::size_t index = 0; index < hosts.size(); ++index) {
        HostContext& host = hosts[index];
        if (!host.context->MakeCurrent())
            return 3;
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            std::fprintf(stderr, "context %zu: GL error 0x%04X\n", index, unsigned(error));
            result = 4;
        }
        // Each instance ends in its own context, before its library.
        host.instance.reset();
        host.output = ffglhost::Framebuffer();
        host.input = ffglhost::Texture2D();
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (std::strcmp(argv[1], "--plugin") != 0)
        return MarkStages(std::atoi(argv[1]), argc > 2 && std::strcmp(argv[2], "--toggle-variable") == 0);

    if (argc < 4)
        return 2;
    const std::string path = argv[2];
    const int rounds = std::atoi(argv[3]);
    int contexts = 1;
    unsigned width = 64, height = 36;
    std::vector<Setting> settings;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--contexts") {
            contexts = std::atoi(value.c_str());
        } else if (option == "--size") {
            if (std::sscanf(value.c_str(), "%ux%u", &width, &height) != 2)
                return 2;
        } else if (option == "--set") {
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos)
                return 2;
            settings.push_back({value.substr(0, equals), value.substr(equals + 1)});
        } else {
            return 2;
        }
    }
    return DrivePlugin(path, rounds, contexts, width, height, settings);
}
