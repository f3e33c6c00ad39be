// Runs a program as a child process and collects what it printed, for testing command-line
// tools as a user runs them.
#pragma once

#include <string>
#include <vector>

namespace hosttest {

struct ProcessResult {
    int exitCode = -1; // -1 when the program could not be started or did not exit normally
    std::string standardOutput;
    std::string standardError;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

// The lines of a text, without their line breaks.
std::vector<std::string> SplitLines(const std::string& text);

} // namespace hosttest
