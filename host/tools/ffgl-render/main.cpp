// ffgl-render: loads an FFGL plug-in headless and tells about it or renders with it.
#include "Verb.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace ffglrender {
namespace {

constexpr std::array<Verb, 1> kVerbs = {{
    {"info", "PLUGIN", "print the plug-in's identity, capabilities and parameters", &RunInfo},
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
        std::fprintf(stream, "  %-20s %s\n", call.c_str(), verb.summary);
    }
    std::fprintf(stream, "  %-20s %s\n", "help [VERB]", "show this text or one verb's usage");
}

void PrintVerbUsage(std::FILE* stream, const Verb& verb)
{
    std::fprintf(stream, "usage: ffgl-render %s %s\n  %s\n", verb.name, verb.arguments, verb.summary);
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
    PrintVerbUsage(stdout, *verb);
    return kExitOk;
}

} // namespace

int UsageError(const Verb& verb, const std::string& message)
{
    std::fprintf(stderr, "ffgl-render: %s\n", message.c_str());
    PrintVerbUsage(stderr, verb);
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
        PrintVerbUsage(stdout, *verb);
        return kExitOk;
    }
    return verb->run(*verb, rest);
}
