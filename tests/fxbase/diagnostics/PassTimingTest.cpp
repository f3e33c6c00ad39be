// Pass timing as a process sees it: decided by FX_PASS_TIMES at load, one line on stderr
// after every 30th frame, each pass under its own stage, in any number of GL contexts.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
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

// ---- the plug-ins' frames ----------------------------------------------------------------

const char* const kStages[] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};

std::string GlimboPath()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    return path ? path : "VorGlimbo.so";
}

struct PluginRun {
    hosttest::ProcessResult result;
    std::vector<int> reportedAt;                        // frame of each pass-time line
    std::vector<std::map<std::string, double>> reports; // stage -> milliseconds
};

// The end of what the child printed, where its errors are.
std::string Tail(const std::string& text)
{
    constexpr std::size_t kTail = 400;
    return text.size() > kTail ? text.substr(text.size() - kTail) : text;
}

// The child draws `rounds` frames in each of `contexts` contexts with FX_PASS_TIMES set. A
// wide, low viewport keeps the mask field at 480 x 30, so that the frames are quick.
PluginRun RunPlugin(const std::string& plugin, int rounds, int contexts, const std::vector<std::string>& settings)
{
    PassTimesVariable variable(true);
    std::vector<std::string> arguments = {
        "--plugin", plugin, std::to_string(rounds), "--contexts", std::to_string(contexts), "--size", "256x16"};
    for (const std::string& setting : settings) {
        arguments.push_back("--set");
        arguments.push_back(setting);
    }
    PluginRun run;
    run.result = hosttest::RunProcess(PERFTEST_PASS_TIMING_CHILD, arguments);
    const std::regex passLine(R"(passes ms: stab (\d+\.\d{3}) fields (\d+\.\d{3}) hist (\d+\.\d{3}) )"
                              R"(pre (\d+\.\d{3}) state (\d+\.\d{3}) main (\d+\.\d{3}) )"
                              R"(blit (\d+\.\d{3}) debris (\d+\.\d{3}))");
    int framesDone = 0;
    for (const std::string& line : hosttest::SplitLines(run.result.standardError)) {
        std::smatch match;
        if (line.rfind("reported ", 0) == 0) {
            framesDone = std::stoi(line.substr(9));
        } else if (std::regex_match(line, match, passLine)) {
            run.reportedAt.push_back(framesDone + 1);
            std::map<std::string, double> report;
            for (int stage = 0; stage < 8; ++stage)
                report[kStages[stage]] = std::stod(match[stage + 1].str());
            run.reports.push_back(report);
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    return run;
}

// Query objects live in one context. A host with two contexts, an instance in each, gets
// every frame timed in the context it runs in, no GL error in either, and the process's
// lines over the frames of both.
TEST(PassTiming, TimesFramesInEveryContextOfAHost)
{
    const PluginRun run = RunPlugin(GlimboPath(), 30, 2, {"Render_Scale=Full"});
    EXPECT_EQ(run.result.exitCode, 0) << Tail(run.result.standardError);
    EXPECT_EQ(run.reportedAt, (std::vector<int>{30, 60}));
    for (const auto& report : run.reports) {
        EXPECT_GT(report.at("fields"), 0.0);
        EXPECT_GT(report.at("main"), 0.0);
    }
}

// Each pass is timed under its own stage: a stage shows time only in the frames it runs,
// one that does not run shows exactly 0.
TEST(PassTiming, EachPassIsTimedUnderItsOwnStage)
{
    struct Case {
        const char* name;
        std::string plugin;
        std::vector<std::string> settings;
        std::vector<std::string> ran;
        std::vector<std::string> idle;
    };
    const Case cases[] = {
        {"full scale, debris off",
         GlimboPath(),
         {"Render_Scale=Full"},
         {"fields", "main"},
         {"hist", "pre", "state", "blit", "debris"}},
        {"50 %: the copy to the host",
         GlimboPath(),
         {"Render_Scale=50%"},
         {"fields", "main", "blit"},
         {"hist", "pre", "state", "debris"}},
        {"debris on at 50 %: no copy",
         GlimboPath(),
         {"Render_Scale=50%", "Material=Sparks", "Debris=1"},
         {"fields", "main", "debris"},
         {"hist", "pre", "state", "blit"}},
        {"echo history",
         MEMORY_ECHO_PLUGIN,
         {"Render_Scale=Full"},
         {"fields", "hist", "main"},
         {"pre", "state", "blit", "debris"}},
        {"pre pass",
         MEMORY_PRE_PLUGIN,
         {"Render_Scale=Full"},
         {"fields", "pre", "main"},
         {"hist", "state", "blit", "debris"}},
        {"state pass",
         MEMORY_STATE_PLUGIN,
         {"Render_Scale=Full"},
         {"fields", "state", "main"},
         {"hist", "pre", "blit", "debris"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PluginRun run = RunPlugin(c.plugin, 30, 1, c.settings);
        ASSERT_EQ(run.result.exitCode, 0) << Tail(run.result.standardError);
        ASSERT_EQ(run.reports.size(), 1u);
        for (const std::string& stage : c.ran)
            EXPECT_GT(run.reports[0].at(stage), 0.0) << stage;
        for (const std::string& stage : c.idle)
            EXPECT_EQ(run.reports[0].at(stage), 0.0) << stage;
    }
}

} // namespace
