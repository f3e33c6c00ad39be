// What a plug-in writes on its standard error during `ffgl-render render`: every line whole
// and on a line of its own, in the order written, and never overwritten by the progress
// bar, whether standard error is a file or a terminal (a pseudo-terminal here, read back
// through a small model of what a terminal shows). The tool's own error message keeps its
// place among the plug-in's lines, and a last line without a line break still arrives.
#include "ToolTestSupport.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

namespace {

using namespace tooltest;

// How the child's standard error and output are seen.
enum class Seen { File, Terminal };

struct TerminalResult {
    int exitCode = -1;
    std::string output; // everything the terminal received, standard output and error alike
};

// Runs the program on a new pseudo-terminal (standard input, output and error), 200
// columns wide so that no line wraps.
TerminalResult RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    TerminalResult result;
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0)
        return result;
    if (child == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count > 0)
            result.output.append(buffer, size_t(count));
        else if (count < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the child and its descendants closed the terminal
    }
    close(terminal);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

// The rows a terminal shows after receiving `output`: a carriage return goes back to the
// start of the row, a line feed down one row, any other character replaces the one under
// the cursor. Trailing blanks are dropped.
std::vector<std::string> TerminalRows(const std::string& output)
{
    std::vector<std::string> rows(1);
    size_t row = 0;
    size_t column = 0;
    for (const char c : output) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            ++row;
            if (row == rows.size())
                rows.emplace_back();
        } else {
            std::string& text = rows[row];
            if (text.size() <= column)
                text.resize(column + 1, ' ');
            text[column++] = c;
        }
    }
    for (std::string& text : rows)
        text.erase(text.find_last_not_of(' ') + 1);
    if (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

bool HasText(const std::string& row, const std::string& text)
{
    return row.find(text) != std::string::npos;
}

struct ChatterCase {
    const char* what;
    Seen seen;
    int frames;
    int failAt;  // 0: no frame fails
    int frameMs; // long enough frames let the progress bar redraw between the lines
};

void PrintTo(const ChatterCase& entry, std::ostream* out)
{
    *out << entry.what;
}

// The lines the chatter plug-in writes for the case, in order (ChatterPlugin.cpp).
std::vector<std::string> ChatterLines(const ChatterCase& entry)
{
    std::vector<std::string> lines;
    const int last = entry.failAt > 0 ? entry.failAt : entry.frames;
    for (int frame = 1; frame <= last; ++frame) {
        lines.push_back("chatter: frame " + std::to_string(frame) + " starts");
        lines.push_back("chatter: frame " + std::to_string(frame) + " ends");
    }
    if (entry.failAt > 0)
        lines.push_back("chatter: frame " + std::to_string(entry.failAt) + " fails");
    lines.push_back("chatter: goodbye after " + std::to_string(last) + " frames");
    return lines;
}

class ChatteringPlugin : public ::testing::TestWithParam<ChatterCase> {};

TEST_P(ChatteringPlugin, EveryLineArrivesWholeOnALineOfItsOwn)
{
    const ChatterCase& entry = GetParam();
    const ScratchFolder folder(std::string("plugin_stderr_") + (entry.seen == Seen::File ? "file" : "terminal"));
    const std::vector<std::string> arguments = {"render",   ChatterPlugin(),
                                                "--out",    (folder / "out").string(),
                                                "--size",   "32x18",
                                                "--frames", std::to_string(entry.frames),
                                                "--set",    "Fail_At=" + std::to_string(entry.failAt),
                                                "--set",    "Frame_Ms=" + std::to_string(entry.frameMs)};

    int exitCode = -1;
    std::vector<std::string> rows;
    std::string everything;
    if (entry.seen == Seen::File) {
        const hosttest::ProcessResult result = RunFfglRender(arguments);
        exitCode = result.exitCode;
        rows = hosttest::SplitLines(result.standardError);
        everything = result.standardError;
    } else {
        const TerminalResult result = RunOnTerminal(FfglRender(), arguments);
        exitCode = result.exitCode;
        rows = TerminalRows(result.output);
        everything = result.output;
    }
    ASSERT_EQ(exitCode, entry.failAt > 0 ? kExitFailure : kExitOk) << everything;

    // Every line that holds the plug-in's words holds exactly one of its lines and nothing
    // else, and together they are all of its lines in order.
    std::vector<std::string> chatter;
    for (const std::string& row : rows) {
        if (HasText(row, "chatter:"))
            chatter.push_back(row);
    }
    EXPECT_EQ(chatter, ChatterLines(entry)) << everything;

    // The progress bar was drawn: the plug-in's lines had a bar to be kept apart from.
    const std::string fullBar =
        "[####################]  " + std::to_string(entry.frames) + "/" + std::to_string(entry.frames) + " frames";
    if (entry.failAt == 0) {
        bool barShown = false;
        for (const std::string& row : rows)
            barShown = barShown || HasText(row, fullBar);
        EXPECT_TRUE(barShown) << everything;
    }

    // On a terminal the summary on standard output comes after the plug-in's last word,
    // which it wrote before it was unloaded.
    if (entry.seen == Seen::Terminal && entry.failAt == 0) {
        size_t goodbyeRow = rows.size(), summaryRow = rows.size();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (HasText(rows[i], "goodbye"))
                goodbyeRow = i;
            if (rows[i].rfind("wrote ", 0) == 0)
                summaryRow = i;
        }
        ASSERT_LT(summaryRow, rows.size()) << "no summary\n" << everything;
        EXPECT_LT(goodbyeRow, summaryRow) << everything;
    }

    // The tool's own error comes after the line the failing frame wrote, before the
    // instance's last word.
    if (entry.failAt > 0) {
        const std::string failed = "ffgl-render: PROCESS_OPENGL failed at frame " + std::to_string(entry.failAt - 1);
        size_t failsRow = rows.size(), errorRow = rows.size(), goodbyeRow = rows.size();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (HasText(rows[i], "fails"))
                failsRow = i;
            if (rows[i].rfind(failed, 0) == 0)
                errorRow = i;
            if (HasText(rows[i], "goodbye"))
                goodbyeRow = i;
        }
        ASSERT_LT(errorRow, rows.size()) << "the tool's error is missing\n" << everything;
        EXPECT_LT(failsRow, errorRow) << everything;
        EXPECT_LT(errorRow, goodbyeRow) << everything;
    }
}

INSTANTIATE_TEST_SUITE_P(Renders, ChatteringPlugin,
                         ::testing::Values(ChatterCase{"into a file", Seen::File, 4, 0, 0},
                                           ChatterCase{"into a file, failing at frame 3", Seen::File, 6, 3, 0},
                                           ChatterCase{"on a terminal, with the bar redrawn", Seen::Terminal, 12, 0,
                                                       60},
                                           ChatterCase{"on a terminal, failing at frame 5", Seen::Terminal, 12, 5, 60}),
                         [](const ::testing::TestParamInfo<ChatterCase>& paramInfo) {
                             std::string name;
                             for (const char* c = paramInfo.param.what; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A plug-in that crashes the tool: what it wrote up to the crash still arrives, whole
// and in order, though the process dies before the capture is stopped.
class CrashingPlugin : public ::testing::TestWithParam<Seen> {};

TEST_P(CrashingPlugin, ItsLastLinesStillArrive)
{
    constexpr int kCrashAt = 2;
    constexpr int kLastWords = 200; // ChatterPlugin.cpp
    const ScratchFolder folder(GetParam() == Seen::File ? "plugin_crash_file" : "plugin_crash_terminal");
    const std::vector<std::string> arguments = {"render",   ChatterPlugin(),
                                                "--out",    (folder / "out").string(),
                                                "--size",   "32x18",
                                                "--frames", "4",
                                                "--set",    "Crash_At=" + std::to_string(kCrashAt)};
    int exitCode = 0;
    std::vector<std::string> rows;
    std::string everything;
    if (GetParam() == Seen::File) {
        const hosttest::ProcessResult result = RunFfglRender(arguments);
        exitCode = result.exitCode;
        rows = hosttest::SplitLines(result.standardError);
        everything = result.standardError;
    } else {
        const TerminalResult result = RunOnTerminal(FfglRender(), arguments);
        exitCode = result.exitCode;
        rows = TerminalRows(result.output);
        everything = result.output;
    }
    EXPECT_EQ(exitCode, -1) << "the abort ends the process\n" << everything;

    std::vector<std::string> expected;
    for (int frame = 1; frame <= kCrashAt; ++frame) {
        expected.push_back("chatter: frame " + std::to_string(frame) + " starts");
        expected.push_back("chatter: frame " + std::to_string(frame) + " ends");
    }
    expected.push_back("chatter: frame " + std::to_string(kCrashAt) + " crashes");
    for (int word = 1; word <= kLastWords; ++word)
        expected.push_back("chatter: last words " + std::to_string(word));
    std::vector<std::string> chatter;
    for (const std::string& row : rows) {
        if (HasText(row, "chatter:"))
            chatter.push_back(row);
    }
    EXPECT_EQ(chatter, expected) << everything;
}

INSTANTIATE_TEST_SUITE_P(Renders, CrashingPlugin, ::testing::Values(Seen::File, Seen::Terminal),
                         [](const ::testing::TestParamInfo<Seen>& paramInfo) {
                             return std::string(paramInfo.param == Seen::File ? "IntoAFile" : "OnATerminal");
                         });

} // namespace
