// A short soak of the real plug-in, so that the test run guards what the long soak checks:
// every call's promise, GL errors, the host's context state, finite premultiplied output,
// GL objects back to their start with no instance alive.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(SoakPlugin, ShortSoakAtTinySizesPasses)
{
    const char* plugin = std::getenv("VORGLIMBO_PLUGIN");
    ASSERT_NE(plugin, nullptr) << "VORGLIMBO_PLUGIN is not set";
    // Seed fixed so that a failure here replays; sizes tiny because every frame still
    // analyses at the plug-in's own field size.
    const hosttest::ProcessResult result =
        hosttest::RunProcess(SOAKTEST_FFGL_SOAK, {plugin, "--frames", "30", "--seed", "90210", "--instances", "2",
                                                  "--min-size", "8", "--max-size", "20", "--quiet"});
    EXPECT_EQ(result.exitCode, 0) << "stdout:\n" << result.standardOutput << "\nstderr:\n" << result.standardError;
    EXPECT_NE(result.standardOutput.find("ffgl-soak: passed"), std::string::npos) << result.standardOutput;
}

} // namespace
