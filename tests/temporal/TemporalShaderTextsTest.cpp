// The four temporal programs checked offline: glslangValidator holds them to the GLSL 4.10
// rules more strictly than Mesa does.
#include "FxShaders.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

TEST(TemporalShaderTexts, PassGlslangValidation)
{
    if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed";
    const std::pair<const char*, const char*> texts[] = {{"input_stabiliser", fxshaders::input_stabiliser},
                                                         {"smoothing", fxshaders::smoothing},
                                                         {"motion", fxshaders::motion},
                                                         {"reveal", fxshaders::reveal}};
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
            ("vorglimbo-temporal-" + std::string(name) + "-" + std::to_string(::getpid()) + ".glsl");
        std::ofstream(file, std::ios::binary) << text;
        const std::string command = "glslangValidator -S frag \"" + file.string() + "\" 2>&1";
        std::string log;
        int status = -1;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe)) log += buffer;
            status = pclose(pipe);
        }
        std::filesystem::remove(file);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    }
}

} // namespace
