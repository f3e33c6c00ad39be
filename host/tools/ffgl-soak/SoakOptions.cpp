/*
 * Turns ffgl-soak's command line into SoakOptions and turns the options back into text for
 * replaying a run. ParseSoakOptions reads the arguments once, left to right. Flags set booleans, a
 * bare word becomes the plug-in path, and every other "--" option takes the next argument as its
 * value. It stops at the first bad argument with a message, and it checks that a plug-in was given
 * and that the sizes are in order only after the loop. ReplayArguments writes out the settings
 * that shape a run, so main can print a command that repeats a failing run.
 */
#include "SoakOptions.h"

#include "ffglhost/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ffglsoak {

// main prints this on --help, and after the message of any parse error.
const char* const kUsage = "usage: ffgl-soak PLUGIN [options]\n"
                           "Drives an FFGL effect for many frames with random but reproducible parameter values\n"
                           "(also NaN, infinities, huge and past the last label), resizes, input sizes, host time\n"
                           "and beats, on several instances made and ended along the way, and checks every call.\n"
                           "Exits 1 at the first violation, naming the seed and frame that replay it.\n"
                           "\n"
                           "  --frames N          frames to run (default 10000)\n"
                           "  --seed S            seed of the run (default: a new one, printed)\n"
                           "  --instances K       most instances alive at once (default 3)\n"
                           "  --min-size PIXELS   smallest viewport and input side (default 16)\n"
                           "  --max-size PIXELS   largest viewport and input side (default 96)\n"
                           "  --memory-slack MIB  how far resident memory may grow after warm-up (the first tenth\n"
                           "                      of the frames; default 32)\n"
                           "  --quiet             no progress lines\n"
                           "  --trace             every plug-in call on standard error, for replaying a fault\n";

namespace {

// Accepts only a plain base-10 whole number that fits in 64 bits; value is left untouched on
// failure.
bool ParseUnsigned(const std::string& text, uint64_t& value)
{
    // A sign is refused here because strtoull accepts a leading minus and negates in unsigned
    // arithmetic, so "-1" would come back as the largest value.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    // errno catches overflow (ERANGE); a non-NUL *end catches trailing text, e.g. "10k", or a
    // value with no digits at all.
    if (errno != 0 || *end != '\0')
        return false;
    value = parsed;
    return true;
}

} // namespace

ffglhost::Expected<SoakOptions> ParseSoakOptions(const std::vector<std::string>& arguments)
{
    using Result = ffglhost::Expected<SoakOptions>;
    SoakOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Returns at once, so nothing after --help is checked, not even whether a plug-in was
        // given.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return Result::Success(options);
        }
        if (argument == "--quiet" || argument == "--trace") {
            (argument == "--quiet" ? options.quiet : options.trace) = true;
            continue;
        }
        // Any word not starting with "--", a single-dash word included, counts as the plug-in
        // path, and only one is allowed.
        if (argument.rfind("--", 0) != 0) {
            if (!options.pluginPath.empty())
                return Result::Failure("more than one plug-in given: " + options.pluginPath + " and " + argument);
            options.pluginPath = argument;
            continue;
        }
        // The value is consumed with ++i below, so it is never taken for the plug-in path or for
        // an option.
        if (i + 1 >= arguments.size())
            return Result::Failure(argument + " needs a value");
        const std::string& text = arguments[++i];
        uint64_t number = 0;
        if (argument == "--memory-slack") {
            char* end = nullptr;
            // The slack alone may be fractional, e.g. 0.5 MiB; infinities, NaN and negatives are
            // refused.
            const double slack = std::strtod(text.c_str(), &end);
            if (*end != '\0' || !std::isfinite(slack) || slack < 0.0)
                return Result::Failure("--memory-slack needs a number of MiB, not '" + text + "'");
            options.memorySlackMiB = slack;
            continue;
        }
        if (!ParseUnsigned(text, number))
            return Result::Failure(argument + " needs a whole number, not '" + text + "'");
        // An option given twice keeps its last value.
        if (argument == "--frames") {
            if (number == 0)
                return Result::Failure("--frames needs at least 1");
            options.frames = number;
        } else if (argument == "--seed") {
            options.seed = number;
            options.seedGiven = true;
        } else if (argument == "--instances") {
            if (number == 0 || number > 64)
                return Result::Failure("--instances needs 1 to 64");
            options.instances = static_cast<uint32_t>(number);
        } else if (argument == "--min-size" || argument == "--max-size") {
            if (number == 0 || number > 4096)
                return Result::Failure(argument + " needs 1 to 4096 pixels");
            (argument == "--min-size" ? options.minimumSize : options.maximumSize) = static_cast<uint32_t>(number);
        } else {
            return Result::Failure("unknown option " + argument);
        }
    }
    if (options.pluginPath.empty())
        return Result::Failure("no plug-in given");
    // Checked after the loop so that --min-size and --max-size may come in either order; equal
    // sizes are allowed.
    if (options.minimumSize > options.maximumSize)
        return Result::Failure("--min-size is larger than --max-size");
    return Result::Success(options);
}

// The seed is always written, even when main drew it at random, so the printed command repeats the
// same run; main adds the plug-in and --frames itself.
std::string ReplayArguments(const SoakOptions& options)
{
    return "--seed " + std::to_string(options.seed) + " --instances " + std::to_string(options.instances) +
           " --min-size " + std::to_string(options.minimumSize) + " --max-size " + std::to_string(options.maximumSize) +
           " --memory-slack " + ffglhost::NumberText(options.memorySlackMiB);
}

} // namespace ffglsoak
