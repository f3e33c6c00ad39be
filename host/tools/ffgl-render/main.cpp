// ffgl-render: loads an FFGL plug-in headless and tells about it or renders with it.
#include "PluginSetup.h"
#include "Verb.h"

#include <algorithm>

#include <array>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace ffglrender {
namespace {

// Printed after the usage line only by "help render" or a --help next to render. Usage errors show
// just the usage line.
constexpr const char* kRenderDetails =
    "input (default: the built-in performer, a figure walking on a transparent background):\n"
    "  --input PATH       a PNG or JPEG picture, a folder of them (ordered by the number in\n"
    "                     their names) or a video file (read by ffmpeg); alpha is kept;\n"
    "                     - for a stream on the standard input, or a capture device such\n"
    "                     as /dev/video0\n"
    "output:\n"
    "  --out PATH         a folder of PNG files frame_0000.png, ... (default ffgl-render-out;\n"
    "                     an earlier render's frames there are removed first)\n"
    "                     or a video: .mp4 (H.264), .mov (ProRes 4444 with alpha),\n"
    "                     .webm (VP9 with alpha), .gif (videos need ffmpeg)\n"
    "  --background BG    lay transparent output over BG: checker, #rrggbb, black, white,\n"
    "                     grey, red, green, blue (default black for .mp4 and .gif, else none)\n"
    "  --contact-sheet F  the frames in a grid in the PNG file F, over a checkerboard, 64\n"
    "                     at most, spread over the clip (default DIR/contact_sheet.png\n"
    "                     for a folder, none for a video)\n"
    "  --no-contact-sheet\n"
    "clip:\n"
    "  --size WxH         output size (default the input's, 640x360 for the performer)\n"
    "  --frames N         number of frames (default the input's, else 48; a stream runs\n"
    "                     until it ends)\n"
    "  --duration S       seconds instead of --frames\n"
    "  --start S          begin reading a video input S seconds in\n"
    "  --loop             a video or folder input starts again after its last frame (else\n"
    "                     its last frame holds)\n"
    "  --fps F            frames per second of the host clock (default a video input's own\n"
    "                     average rate, else 24)\n"
    "  --bpm B            tempo sent to the plug-in, bar phase from it (default 120)\n"
    "  --set NAME=VALUE   a parameter by name or display name, again for each one; an option\n"
    "                     takes its label or a number; values outside the range are clamped\n"
    "  --set NAME=A..B    a ramp from A at the first frame to B at the last\n"
    "  --system-time      let kit-made plug-ins animate by the system clock, as in a live\n"
    "                     host, not by the clip's time (frames then differ between runs)\n"
    "  --timing           tell how much of the run was spent inside the plug-in (waits for\n"
    "                     the GPU after each frame, which costs a little overlap)\n"
    "  --log              print the plug-in's log lines on stderr instead of the progress bar\n"
    "  --quiet            no progress bar\n"
    "The same command gives the same frames. PNG files hold straight alpha. Ctrl-C stops\n"
    "after the frame in flight and keeps what was rendered (exit status 130).\n";

// Bench's extra usage text, shown the same way as render's.
constexpr const char* kBenchDetails =
    "input (default: the built-in performer, walking):\n"
    "  --performer KIND   walking, which keeps motion, inertia and debris busy, or still:\n"
    "                     one picture of it mid-stride on every frame\n"
    "  --input PATH       a PNG or JPEG picture, a folder of them or a video file, as for\n"
    "                     render\n"
    "options:\n"
    "  --vs OTHER         also time another plug-in, at its defaults, and print the ratio of\n"
    "                     the medians; its rows say (--vs) when both have the same name\n"
    "  --vs-set NAME=VAL  a parameter of OTHER, again for each one\n"
    "  --size WxH         output size (default 1920x1080; with --input the input's size)\n"
    "  --frames N         frames timed (default 20)\n"
    "  --warmup N         frames run first and not timed (default 30, enough to fill the\n"
    "                     debris pool at Debris 1)\n"
    "  --set NAME=VALUE   a parameter of PLUGIN, again for each one\n"
    "  --quiet            no progress line\n"
    "  --stages           also the GPU milliseconds of each stage that plug-ins made on the\n"
    "                     framework report with FX_PASS_TIMES, from the same frames run\n"
    "                     again (it waits for the GPU after every stage), and with --vs\n"
    "                     each stage as a multiple of OTHER's frame\n"
    "Each frame is timed from its first call to glFinish after it, warm-up left out; the\n"
    "host clock runs at 60 frames/s; the next input picture is uploaded between frames,\n"
    "outside the timing. Every plug-in starts again from its first frame.\n";

// Play's extra usage text. Its key list describes what RunPlay does with each key.
constexpr const char* kPlayDetails =
    "input (default: the built-in performer, walking):\n"
    "  --input PATH       a picture, a folder of them or a video file, as for render, looped;\n"
    "                     a camera device (/dev/video0); - for a clip on standard input\n"
    "options:\n"
    "  --size WxH         the effect's size (default the input's, 640x360 for the performer)\n"
    "  --set NAME=VALUE   a parameter's value at the start, as for render\n"
    "  --fps F            frames per second the input is sampled at (default 24)\n"
    "  --bpm B            tempo sent to the plug-in (default 120)\n"
    "  --fixed-steps      host time steps 1/F a frame (F from --fps) instead of following\n"
    "                     the wall clock: frame N is render's frame N at the same --fps\n"
    "  --paused           open with the clock stopped\n"
    "  --shots DIR        where the S key saves frames (default the working folder)\n"
    "  --commands FILE    work the controls and keys from commands in FILE, - for standard\n"
    "                     input: slide NAME FRACTION, choose NAME LABEL, click NAME,\n"
    "                     key s|p|space|escape, frames N, sync, quit\n"
    "  --system-time      let kit-made plug-ins animate by the system clock\n"
    "keys: S saves the frame as render writes it (DIR/frame_NNNN.png), P prints the settings\n"
    "as --set arguments for render, space pauses, escape closes. FX_PASS_TIMES set at start\n"
    "shows the stage times of plug-ins made on the framework.\n";

// The table drives FindVerb, PrintUsage and dispatch, and its row order is the order of the verbs
// in the usage text. The array size must equal the number of rows: a fifth row does not compile,
// and a missing one would leave a row of null pointers for FindVerb and PrintUsage to read.
constexpr std::array<Verb, 4> kVerbs = {{
    {"info", "PLUGIN", "print the plug-in's identity, capabilities and parameters", nullptr, &RunInfo},
    {"render", "PLUGIN [OPTIONS]", "render an input through the plug-in into PNG files or a video", kRenderDetails,
     &RunRender},
    {"bench", "PLUGIN [OPTIONS]", "milliseconds per frame of the plug-in, or of two compared", kBenchDetails,
     &RunBench},
    {"play", "PLUGIN [OPTIONS]", "run the plug-in live in a window, with a control per parameter", kPlayDetails,
     &RunPlay},
}};

// A linear search in which the first row with the name wins. Comparing std::string with const
// char* matches only the exact full name, so "rend" finds nothing.
const Verb* FindVerb(const std::string& name)
{
    for (const Verb& verb : kVerbs) {
        if (name == verb.name)
            return &verb;
    }
    return nullptr;
}

bool IsHelpFlag(const std::string& argument)
{
    return argument == "--help" || argument == "-h";
}

// %-24s pads "render PLUGIN [OPTIONS]", 23 characters, to 24 before the summary. A longer call
// would push its summary right rather than being cut.
void PrintUsage(std::FILE* stream)
{
    std::fprintf(stream, "usage: ffgl-render VERB [ARGUMENTS]\n\nverbs:\n");
    for (const Verb& verb : kVerbs) {
        const std::string call = std::string(verb.name) + " " + verb.arguments;
        std::fprintf(stream, "  %-24s %s\n", call.c_str(), verb.summary);
    }
    // help has no row in kVerbs, because Run handles it before looking verbs up.
    std::fprintf(stream, "  %-24s %s\n", "help [VERB]", "show this text or one verb's usage");
}

// Errors show the usage line only; help adds the details.
void PrintVerbUsage(std::FILE* stream, const Verb& verb, bool withDetails)
{
    std::fprintf(stream, "usage: ffgl-render %s %s\n  %s\n", verb.name, verb.arguments, verb.summary);
    if (withDetails && verb.details != nullptr)
        std::fprintf(stream, "%s", verb.details);
}

// Only the first topic is used, so "help render bench" shows render alone.
int Help(const std::vector<std::string>& topics)
{
    if (topics.empty()) {
        PrintUsage(stdout);
        return kExitOk;
    }
    const Verb* verb = FindVerb(topics.front());
    // An unknown topic is a usage error: the message and the tool's usage go to stderr, with exit
    // status 2.
    if (verb == nullptr) {
        std::fprintf(stderr, "ffgl-render: no verb \"%s\"\n", topics.front().c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }
    PrintVerbUsage(stdout, *verb, true);
    return kExitOk;
}

} // namespace

// Verbs call this with their own row, so the usage line printed is that verb's, without its
// details.
int UsageError(const Verb& verb, const std::string& message)
{
    std::fprintf(stderr, "ffgl-render: %s\n", message.c_str());
    PrintVerbUsage(stderr, verb, false);
    return kExitUsage;
}

// Also the path by which main reports exceptions, so every failure has the same "ffgl-render: "
// prefix and exit status 1.
int Failure(const std::string& message)
{
    std::fprintf(stderr, "ffgl-render: %s\n", message.c_str());
    return kExitFailure;
}

} // namespace ffglrender

namespace {

int Run(int argc, char** argv)
{
    using namespace ffglrender;
    // argv[0], the program's own name, is left out, so arguments[0] is the verb.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // A bare "ffgl-render" is a usage error on stderr, not help on stdout.
    if (arguments.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    // Anywhere on the line: --version, and --help for the verb (or the tool) it follows.
    if (std::find(arguments.begin(), arguments.end(), "--version") != arguments.end()) {
        // --version wins over everything else on the line, even an unknown verb or --help:
        // "ffgl-render bogus --version" still prints the version.
        std::printf("%s %s\n", kHostName, kHostVersion);
        return kExitOk;
    }
    const std::string& first = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // "help", "-h" or "--help" in first place all go through Help with the words that follow as
    // topics.
    if (first == "help" || IsHelpFlag(first))
        return Help(rest);

    const Verb* verb = FindVerb(first);
    // An unknown first word followed by --help gives the general usage with status 0, so
    // "ffgl-render foo --help" is not treated as an error.
    if (verb == nullptr && std::any_of(rest.begin(), rest.end(), IsHelpFlag)) {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (verb == nullptr) {
        std::fprintf(stderr, "ffgl-render: no verb \"%s\"\n", first.c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }
    // Any argument equal to --help or -h shows the verb's help instead of running it, even when it
    // was meant as an option's value, as in "--out --help".
    if (std::any_of(rest.begin(), rest.end(), IsHelpFlag)) {
        PrintVerbUsage(stdout, *verb, true);
        return kExitOk;
    }
    // The verb gets its own row so that UsageError can print its usage line. Its arguments exclude
    // the verb's name.
    return verb->run(*verb, rest);
}

} // namespace

// Whatever escapes a verb is an error message and exit status 1, never an abort.
int main(int argc, char** argv)
{
    // Run's return value is the exit status; each catch below turns an escaped exception into
    // status 1.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return ffglrender::Failure("out of memory");
    } catch (const std::exception& error) {
        return ffglrender::Failure(error.what());
    } catch (...) {
        // Anything thrown that is not a std::exception has no message to show, so a fixed one is
        // printed instead.
        return ffglrender::Failure("an unexpected error ended the run");
    }
}
