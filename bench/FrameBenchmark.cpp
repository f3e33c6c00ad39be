// Wall time per frame of an FFGL effect driven through plugMain, next to a reference
// effect on the same kit, at one output size. Software-rasteriser figures are not GPU
// figures: compare the ratio, not the milliseconds.
//
//   vorglimbo-bench [--size WxH] [--frames N] [--warmup N] [--stages] [--set NAME=VALUE]
//                   [PLUGIN [REFERENCE]]
//
// --stages switches the plug-in's own pass timing on (FX_PASS_TIMES): it prints the GPU
// milliseconds of each stage of the frame, averaged over every 30 frames, on stderr.
#include "ffglhost/FrameTiming.h"
#include "ffglhost/Framebuffer.h"
#include "ffglhost/HeadlessContext.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/Performer.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ffglhost;

namespace {

struct Options {
    uint32_t width = 1920, height = 1080;
    int frames = 20, warmup = 3;
    bool stages = false;
    std::vector<std::pair<std::string, float>> settings; // for the effect only
    std::string plugin = VORGLIMBO_PLUGIN_PATH;
    std::string reference = PASSTHROUGH_PLUGIN_PATH;
};

constexpr double kFramesPerSecond = 60.0;

struct Timing {
    double median = 0, minimum = 0, maximum = 0;
};

Timing MeasurePlugin(const std::string& path, const Options& options, Texture2D& input)
{
    auto library = PluginLibrary::Load(path);
    if (!library) {
        std::fprintf(stderr, "%s\n", library.Error().c_str());
        std::exit(1);
    }
    auto output = Framebuffer::Create(options.width, options.height, PixelFormat::RGBA8);
    auto instance = PluginInstance::Create(**library, {0, 0, options.width, options.height});
    if (!output || !instance) {
        std::fprintf(stderr, "%s\n", output ? instance.Error().c_str() : output.Error().c_str());
        std::exit(1);
    }
    if (path == options.plugin) {
        for (const auto& [name, value] : options.settings) {
            if (const Status set = instance->SetParameter(name, value); !set) {
                std::fprintf(stderr, "%s\n", set.Error().c_str());
                std::exit(2);
            }
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
    glViewport(0, 0, GLsizei(options.width), GLsizei(options.height));
    // The built-in performer walks, so that motion, inertia and debris have work to do; its
    // next picture is drawn and uploaded outside the timing, as a host's video would be.
    auto milliseconds = TimeFrames(
        options.warmup, options.frames,
        [&](int frame) {
            instance->SetTime(frame / kFramesPerSecond);
            instance->ProcessFrame(InputTexture::Whole(input), output->Id());
            return Status::Ok();
        },
        [&](int frame) {
            const RgbaImage picture = PerformerPicture(frame / kFramesPerSecond, options.width, options.height);
            input.UploadPicture(options.width, options.height, picture.BottomUpRows().data());
        });
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const FrameTimeSummary summary = SummariseFrameTimes(milliseconds.Take());
    Timing timing;
    timing.median = summary.median;
    timing.minimum = summary.minimum;
    timing.maximum = summary.maximum;
    return timing;
}

Options Parse(int argc, char** argv)
{
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%ux%u", &options.width, &options.height) != 2) {
                std::fprintf(stderr, "--size wants WxH\n");
                std::exit(2);
            }
        } else if (arg == "--frames" && i + 1 < argc) {
            options.frames = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--warmup" && i + 1 < argc) {
            options.warmup = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--stages") {
            options.stages = true;
        } else if (arg == "--set" && i + 1 < argc) {
            const std::string setting = argv[++i];
            const size_t equals = setting.find('=');
            if (equals == std::string::npos) {
                std::fprintf(stderr, "--set wants NAME=VALUE\n");
                std::exit(2);
            }
            options.settings.emplace_back(setting.substr(0, equals), std::strtof(setting.c_str() + equals + 1, nullptr));
        } else if (!arg.empty() && arg[0] != '-') {
            positional.push_back(arg);
        } else {
            std::fprintf(stderr, "usage: vorglimbo-bench [--size WxH] [--frames N] [--warmup N] [--stages] "
                                 "[--set NAME=VALUE] [PLUGIN [REFERENCE]]\n");
            std::exit(2);
        }
    }
    if (positional.size() > 0)
        options.plugin = positional[0];
    if (positional.size() > 1)
        options.reference = positional[1];
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    if (options.stages)
        setenv("FX_PASS_TIMES", "1", 1); // read by the plug-in when it is loaded
    auto context = HeadlessContext::Create();
    if (!context) {
        std::fprintf(stderr, "%s\n", context.Error().c_str());
        return 1;
    }
    Texture2D input = Texture2D::Create(options.width, options.height, PixelFormat::RGBA8);

    std::printf("%ux%u, %d frames after %d warm-up, glFinish after each frame (%s)\n", options.width,
                options.height, options.frames, options.warmup, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    const Timing effect = MeasurePlugin(options.plugin, options, input);
    const Timing reference = MeasurePlugin(options.reference, options, input);
    std::printf("%-12s median %8.2f ms  (min %.2f, max %.2f)  %s\n", "effect", effect.median, effect.minimum,
                effect.maximum, options.plugin.c_str());
    std::printf("%-12s median %8.2f ms  (min %.2f, max %.2f)  %s\n", "reference", reference.median,
                reference.minimum, reference.maximum, options.reference.c_str());
    std::printf("ratio        %8.2f\n", effect.median / reference.median);
    return 0;
}
