// Pass timing as a process sees it: decided by FX_PASS_TIMES at load, one line on stderr
// after every 30th frame.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

// Restores FX_PASS_TIMES as it was.
class PassTimesVariable {
public:
    explicit PassTimesVariable(bool set)
    {
        if (const char* value = std::getenv("FX_PASS_TIMES"))
            saved = value;
        if (set)
            setenv("FX_PASS_TIMES", "1", 1);
        else
            unsetenv("FX_PASS_TIMES");
    }
    ~PassTimesVariable()
    {
        if (saved)
            setenv("FX_PASS_TIMES", saved->c_str(), 1);
        else
            unsetenv("FX_PASS_TIMES");
    }

private:
    std::optional<std::string> saved;
};

TEST(PassTiming, ReportsAfterEvery30thFrameWhenSetAtLoad)
{
    struct Case {
        const char* name;
        bool setAtStart;
        bool toggleAfterLoad;
        int frames;
        std::vector<int> reportedAtFrames;
    };
    const Case cases[] = {
        {"set at load", true, false, 61, {30, 60}},
        {"not set", false, false, 31, {}},
        {"set only after load", false, true, 31, {}},
        {"unset after load", true, true, 31, {30}},
    };
    // hist, pre, state and blit are never marked by the child: their sums stay zero.
    const std::regex passLine(R"(passes ms: stab \d+\.\d{3} fields \d+\.\d{3} hist 0\.000 pre 0\.000 )"
                              R"(state 0\.000 main \d+\.\d{3} blit 0\.000 debris \d+\.\d{3})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassTimesVariable variable(c.setAtStart);
        std::vector<std::string> arguments = {std::to_string(c.frames)};
        if (c.toggleAfterLoad)
            arguments.push_back("--toggle-variable");
        const hosttest::ProcessResult result = hosttest::RunProcess(PERFTEST_PASS_TIMING_CHILD, arguments);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(result.standardOutput, "");

        std::vector<int> reportedAt;
        int framesDone = 0;
        for (const std::string& line : hosttest::SplitLines(result.standardError)) {
            if (line.rfind("reported ", 0) == 0) {
                framesDone = std::stoi(line.substr(9));
            } else {
                EXPECT_TRUE(std::regex_match(line, passLine)) << line;
                reportedAt.push_back(framesDone + 1); // printed inside that frame's report
            }
        }
        EXPECT_EQ(framesDone, c.frames);
        EXPECT_EQ(reportedAt, c.reportedAtFrames);
    }
}

} // namespace
