// ffgl-soak: drives an FFGL effect for many frames under hostile but reproducible host
// behaviour and checks every call; see SoakOptions.cpp for the command line.
#include "Soak.h"
#include "SoakOptions.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes the run's figures to stdout. count casts to unsigned long long because %llu needs exactly
// that type, while uint64_t may be a different type of the same width.
void PrintFigures(const ffglsoak::SoakOptions& options, const ffglsoak::SoakFigures& f)
{
    auto count = [](uint64_t value) { return static_cast<unsigned long long>(value); };
    // Whole MiB; "-" for a figure a run stopped early never reached.
    auto mib = [](uint64_t bytes) { return bytes == 0 ? std::string("-") : std::to_string(bytes / (1024 * 1024)); };
    std::printf("plug-in             %s\n", options.pluginPath.c_str());
    std::printf("seed                %llu\n", count(options.seed));
    std::printf("frames              %llu\n", count(f.frames));
    std::printf("calls               %llu\n", count(f.calls));
    std::printf("parameter changes   %llu (%llu not finite, %llu out of range)\n", count(f.parameterChanges),
                count(f.parametersNotFinite), count(f.parametersOutOfRange));
    std::printf("resizes             %llu\n", count(f.resizes));
    std::printf("input changes       %llu\n", count(f.inputChanges));
    std::printf("time jumps          %llu\n", count(f.timeJumps));
    std::printf("instances           %llu created, %llu ended, at most %u alive at once\n", count(f.instancesCreated),
                count(f.instancesDestroyed), f.mostAlive);
    std::printf("none alive          %llu times, GL objects counted each time\n", count(f.allGone));
    std::printf("GL objects          %llu at the start, peak %llu of the plug-in's (%s)\n", count(f.glObjectsAtStart),
                count(f.glObjectsPeak), f.glObjectsPeakBreakdown.empty() ? "-" : f.glObjectsPeakBreakdown.c_str());
    std::printf("resident memory     start %s MiB, end %s MiB, peak %s MiB\n", mib(f.residentStart).c_str(),
                mib(f.residentEnd).c_str(), mib(f.residentPeak).c_str());
    // The lateFrame guard keeps a run that never got that far from printing 0 - 1 wrapped to the
    // largest unsigned value.
    std::printf("  peaks             %s MiB in frames %llu..%llu, %s MiB from frame %llu on\n",
                mib(f.residentEarlyPeak).c_str(), count(f.warmFrame), count(f.lateFrame > 0 ? f.lateFrame - 1 : 0),
                mib(f.residentLatePeak).c_str(), count(f.lateFrame));
    std::printf("  none alive        %s MiB first after warm-up (frame %llu), %s MiB at the end\n",
                mib(f.residentIdleFirst).c_str(), count(f.idleFirstFrame), mib(f.residentIdleLast).c_str());
    // A run that stopped before its first frame would otherwise divide by zero.
    std::printf("time                %.1f s (%.1f ms a frame)\n", f.seconds,
                f.frames > 0 ? 1000.0 * f.seconds / static_cast<double>(f.frames) : 0.0);
}

} // namespace

// Exit codes: 0 for a pass or --help, 1 for a violation, and 2 for bad arguments or a plug-in that
// could not be set up.
int main(int argc, char** argv)
{
    auto options = ffglsoak::ParseSoakOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(stderr, "ffgl-soak: %s\n%s", options.Error().c_str(), ffglsoak::kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(ffglsoak::kUsage, stdout);
        return 0;
    }
    // random_device yields an unsigned int, so a drawn seed fits in 32 bits. It is printed below
    // and in the figures, so the run can still be replayed.
    if (!options->seedGiven)
        options->seed = std::random_device{}();
    if (!options->quiet)
        std::fprintf(stderr, "ffgl-soak: %s, seed %llu, %llu frames\n", options->pluginPath.c_str(),
                     static_cast<unsigned long long>(options->seed), static_cast<unsigned long long>(options->frames));

    const ffglsoak::SoakResult result = ffglsoak::RunSoak(*options);
    // A setup error ends the run before any figures are printed, with the same exit code as bad
    // arguments.
    if (!result.setupError.empty()) {
        std::fprintf(stderr, "ffgl-soak: %s\n", result.setupError.c_str());
        return 2;
    }
    std::printf("ffgl-soak: %s\n", result.violation ? "FAILED" : "passed");
    PrintFigures(*options, result.figures);
    // Flushed before the violation goes to stderr, so that on a shared terminal the figures come
    // out before the violation lines.
    std::fflush(stdout);
    if (result.violation) {
        const ffglsoak::SoakViolation& v = *result.violation;
        std::fprintf(stderr, "ffgl-soak: violation at frame %llu (seed %llu%s%s): %s\n",
                     static_cast<unsigned long long>(v.frame), static_cast<unsigned long long>(options->seed),
                     v.instance.empty() ? "" : ", instance ", v.instance.c_str(), v.what.c_str());
        // A violation's frame is the 1-based step of the run, so passing it as --frames makes the
        // replay stop right at the failing step.
        std::fprintf(stderr, "replay: ffgl-soak %s --frames %llu %s\n", options->pluginPath.c_str(),
                     static_cast<unsigned long long>(v.frame), ffglsoak::ReplayArguments(*options).c_str());
        return 1;
    }
    return 0;
}
