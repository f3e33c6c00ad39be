// ffgl-render: loads an FFGL plug-in headless and tells about it or renders with it.
#include "Verb.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace ffglrender {
namespace {

const char* const kRenderDetails =
    "options:\n"
    "  --out DIR          folder for the PNG files, made if missing (default ffgl-render-out)\n"
    "  --size WxH         output size in pixels (default 640x360)\n"
    "  --frames N         number of frames (default 48)\n"
    "  --fps F            frames per second of the host clock (default 24); tempo 120 bpm\n"
    "  --set NAME=VALUE   a parameter by name or display name, again for each one; an option\n"
    "                     takes its label or a number; values outside the range are clamped\n"
    "  --log              print the plug-in's log lines on stderr instead of the progress line\n"
    "The input is a built-in performer on a transparent background (premultiplied, with an\n"
    "alpha matte) walking across the picture and back. Writes frame_0000.png, ... (RGBA,\n"
    "straight alpha) and contact_sheet.png, all frames over a checkerboard.\n";

constexpr std::array<Verb, 2> kVerbs = {{
    {"info", "PLUGIN", "print the plug-in's identity, capabilities and parameters", nullptr, &RunInfo},
    {"render", "PLUGIN [OPTIONS]", "render frames of the built-in performer through the plug-in into PNG files",
     kRenderDetails, &RunRender},
}};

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

void PrintUsage(std::FILE* stream)
{
    std::fprintf(stream, "usage: ffgl-render VERB [ARGUMENTS]\n\nverbs:\n");
    for (const Verb& verb : kVerbs) {
        const std::string call = std::string(verb.name) + " " + verb.arguments;
        std::fprintf(stream, "  %-24s %s\n", call.c_str(), verb.summary);
    }
    std::fprintf(stream, "  %-24s %s\n", "help [VERB]", "show this text or one verb's usage");
}

// Errors show the usage line only; help adds the details.
void PrintVerbUsage(std::FILE* stream, const Verb& verb, bool withDetails)
{
    std::fprintf(stream, "usage: ffgl-render %s %s\n  %s\n", verb.name, verb.arguments, verb.summary);
    if (withDetails && verb.details != nullptr)
        std::fprintf(stream, "%s", verb.details);
}

int Help(const std::vector<std::string>& topics)
{
    if (topics.empty()) {
        PrintUsage(stdout);
        return kExitOk;
    }
    const Verb* verb = FindVerb(topics.front());
    if (verb == nullptr) {
        std::fprintf(stderr, "ffgl-render: no verb \"%s\"\n", topics.front().c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }
    PrintVerbUsage(stdout, *verb, true);
    return kExitOk;
}

} // namespace

int UsageError(const Verb& verb, const std::string& message)
{
    std::fprintf(stderr, "ffgl-render: %s\n", message.c_str());
    PrintVerbUsage(stderr, verb, false);
    return kExitUsage;
}

int Failure(const std::string& message)
{
    std::fprintf(stderr, "ffgl-render: %s\n", message.c_str());
    return kExitFailure;
}

} // namespace ffglrender

int main(int argc, char** argv)
{
    using namespace ffglrender;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const std::string& first = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (first == "help" || IsHelpFlag(first))
        return Help(rest);

    const Verb* verb = FindVerb(first);
    if (verb == nullptr) {
        std::fprintf(stderr, "ffgl-render: no verb \"%s\"\n", first.c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (!rest.empty() && IsHelpFlag(rest.front())) {
        PrintVerbUsage(stdout, *verb, true);
        return kExitOk;
    }
    return verb->run(*verb, rest);
}
