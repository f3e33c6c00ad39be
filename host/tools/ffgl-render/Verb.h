// The verbs of ffgl-render: one function each, run with the arguments after the verb.
#pragma once

#include <string>
#include <vector>

namespace ffglrender {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the work failed; one line on stderr says why
constexpr int kExitUsage = 2;   // the command line was wrong

struct Verb {
    const char* name;
    const char* arguments; // shown in the usage line, e.g. "PLUGIN"
    const char* summary;
    // More lines for the verb's own usage text (options, defaults); may be null.
    const char* details;
    // Gets its own entry, for its usage line.
    int (*run)(const Verb& verb, const std::vector<std::string>& arguments);
};

// Prints "ffgl-render: MESSAGE" and the verb's usage line on stderr; returns kExitUsage.
int UsageError(const Verb& verb, const std::string& message);
// Prints "ffgl-render: MESSAGE" on stderr; returns kExitFailure.
int Failure(const std::string& message);

int RunInfo(const Verb& verb, const std::vector<std::string>& arguments);
int RunRender(const Verb& verb, const std::vector<std::string>& arguments);
int RunBench(const Verb& verb, const std::vector<std::string>& arguments);
int RunPlay(const Verb& verb, const std::vector<std::string>& arguments);

} // namespace ffglrender
