// Init's compile loop on a real context: in order, stopping at the first failure, with
// the compiler's log handed to the host's log callback.
#include "fxbase/pipeline/PassRegistry.h"

#include "ffgl/FFGLLog.h"

#include "GlTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fx;

namespace {

std::vector<std::string> g_hostLog;
void CollectLog(char* text)
{
    g_hostLog.emplace_back(text);
}

class FrameworkProgramCompile : public testsupport::GlTest {};

TEST_F(FrameworkProgramCompile, StopsAtTheFirstFailingProgramAndLogsWhy)
{
    FFGLLog::SetLogCallback(CollectLog);

    const std::string broken = "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = missingValue; }\n";
    const std::string badLink = "#version 410 core\nvoid helperNeverDefined();\nout vec4 fragColor;\n"
                                "void main() { helperNeverDefined(); fragColor = vec4(1.0); }\n";
    const std::string copy = fx::FragmentText(FrameworkProgramRowOf(FrameworkProgram::Copy).text);
    const std::vector<ProgramSource> sources = {
        {FrameworkProgram::Copy, fx::PassVertexText(), copy},
        {FrameworkProgram::Mask, fx::PassVertexText(), ""}, // no program in this build: skipped
        {FrameworkProgram::Blur, fx::PassVertexText(), broken},
        {FrameworkProgram::Physics, fx::PassVertexText(), copy},
    };
    FrameworkProgramSet programs;
    EXPECT_FALSE(CompileInOrder(sources, programs));
    EXPECT_TRUE(programs[size_t(FrameworkProgram::Copy)].IsReady());
    EXPECT_FALSE(programs[size_t(FrameworkProgram::Mask)].IsReady());
    EXPECT_FALSE(programs[size_t(FrameworkProgram::Blur)].IsReady());
    EXPECT_FALSE(programs[size_t(FrameworkProgram::Physics)].IsReady()) << "compiled after a failure";
    ASSERT_EQ(g_hostLog.size(), 1u);
    // The line names the program that failed.
    EXPECT_EQ(g_hostLog[0].rfind("Fragment Shader error in the blur program: ", 0), 0u) << g_hostLog[0];
    EXPECT_NE(g_hostLog[0].find("missingValue"), std::string::npos);

    // A program whose stages compile but do not link fails as well.
    g_hostLog.clear();
    FrameworkProgramSet more;
    EXPECT_FALSE(CompileInOrder({{FrameworkProgram::Copy, fx::PassVertexText(), badLink}}, more));
    ASSERT_EQ(g_hostLog.size(), 1u);
    EXPECT_EQ(g_hostLog[0].rfind("Shader link error in the copy program: ", 0), 0u) << g_hostLog[0];

    // The copy program's uniform is known once linked, without asking the driver again.
    EXPECT_GE(programs[size_t(FrameworkProgram::Copy)].Shader().FindUniform("src"), 0);
    EXPECT_EQ(programs[size_t(FrameworkProgram::Copy)].Shader().FindUniform("nothing"), -1);
    for (auto& program : programs)
        program.Release();
    FFGLLog::SetLogCallback(nullptr);
}

} // namespace
