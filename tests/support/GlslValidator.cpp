/*
 * Checks shader text by writing it to a randomly named temporary .glsl file and running
 * glslangValidator on it for one stage, with stderr merged into the captured log. Validity comes
 * from the tool's exit status, and the file is removed in every case.
 */
#include "GlslValidator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <sys/wait.h>

namespace testsupport {

bool ValidatorAvailable()
{
    // command -v exits with 0 only when the tool is found on PATH.
    return std::system("command -v glslangValidator >/dev/null 2>&1") == 0;
}

namespace {

Validation ValidateStage(const std::string& text, const char* stage)
{
    std::random_device rd;
    // Two random numbers in the name keep files from concurrent tests apart.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vorglimbo-shaders-" + std::to_string(rd()) + std::to_string(rd()) + ".glsl");
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    Validation result;
    const std::string command = std::string("glslangValidator -S ") + stage + " \"" + file.string() + "\" 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            result.log += buffer;
        const int status = pclose(pipe);
        // A validator ended by a signal counts as invalid, as does any non-zero exit code.
        result.valid = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        result.log = "could not run glslangValidator";
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return result;
}

} // namespace

Validation ValidateFragment(const std::string& text)
{
    return ValidateStage(text, "frag");
}

Validation ValidateVertex(const std::string& text)
{
    return ValidateStage(text, "vert");
}

} // namespace testsupport
