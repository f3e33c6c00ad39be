// ffgl-render run as a child process: the info verb's output and the tool's exit codes.
#include "ChildProcess.h"
#include "FixturePlugins.h"
#include "TextAssertions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using hosttest::RunProcess;
using hosttest::SplitLines;
using testsupport::ContainsText;

namespace {

// 0 is success, 1 a failure while running, and 2 a bad command line; the failure test expects the
// usage line only with code 2.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Runs the built tool as a child and gives back its exit code and both outputs as text.
hosttest::ProcessResult RunFfglRender(const std::vector<std::string>& arguments)
{
    return RunProcess(hosttest::FfglRenderExecutable(), arguments);
}

// The cells of a table row: columns are two or more blanks apart.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    // Splits on two or more blanks, so a single blank stays inside a cell: "  API version   2.1"
    // trims to "API version   2.1" and splits into "API version" and "2.1".
    const std::regex separator(" {2,}");
    const std::string trimmed = std::regex_replace(line, std::regex("^ +| +$"), "");
    std::copy(std::sregex_token_iterator(trimmed.begin(), trimmed.end(), separator, -1), std::sregex_token_iterator(),
              std::back_inserter(cells));
    return cells;
}

// The cells of the first line whose first cell is `key`; empty when there is none.
std::vector<std::string> Row(const std::string& output, const std::string& key)
{
    // The whole first cell is compared, so the key "version" never matches the "API version" row.
    for (const std::string& line : SplitLines(output)) {
        std::vector<std::string> cells = Cells(line);
        if (!cells.empty() && cells.front() == key)
            return cells;
    }
    return {};
}

using RowCells = std::vector<std::string>;

TEST(FfglRenderInfo, DescribesThePlugin)
{
    // The solid-effect fixture is a test plug-in; every value below is what it reports about
    // itself.
    const hosttest::ProcessResult result = RunFfglRender({"info", hosttest::SolidEffectFixture()});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const std::string& out = result.standardOutput;

    EXPECT_EQ(Row(out, "name"), (RowCells{"name", "Solid Fixture"}));
    EXPECT_EQ(Row(out, "id"), (RowCells{"id", "TSF1"}));
    EXPECT_EQ(Row(out, "type"), (RowCells{"type", "effect"}));
    EXPECT_EQ(Row(out, "API version"), (RowCells{"API version", "2.1"}));
    EXPECT_EQ(Row(out, "version"), (RowCells{"version", "3.7"}));
    EXPECT_EQ(Row(out, "description"), (RowCells{"description", "Draws a solid colour or copies its input"}));
    EXPECT_EQ(Row(out, "about"), (RowCells{"about", "host test fixture"}));

    EXPECT_EQ(Row(out, "set time"), (RowCells{"set time", "yes"}));
    EXPECT_EQ(Row(out, "inputs"), (RowCells{"inputs", "1 .. 1"}));
    EXPECT_EQ(Row(out, "top-left textures"), (RowCells{"top-left textures", "no"}));

    EXPECT_TRUE(ContainsText(out, "parameters (2)"));
    // The parameter table's header row, found by its first cell "index".
    EXPECT_EQ(Row(out, "index"), (RowCells{"index", "name", "display name", "kind", "default", "range / labels"}));
    EXPECT_EQ(Row(out, "0"), (RowCells{"0", "Level", "Fill Level", "range", "0.5", "0 .. 2"}));
    // Without an instance the fixture gives no display name for Mode.
    EXPECT_EQ(Row(out, "1"),
              (RowCells{"1", "Mode", "-", "option", "1 (Copy Input)", "Solid=0, Copy Input=1, Leak Bindings=2"}));
}

// One bad command line: what names the case in messages, errorText must appear somewhere in
// stderr.
struct FailureCase {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
    std::string errorText;
};

class FfglRenderFailure : public ::testing::TestWithParam<FailureCase> {};

// Failures print one line on stderr (usage errors add the usage line) and nothing on stdout.
TEST_P(FfglRenderFailure, ExitsWithItsCodeAndSaysWhy)
{
    const FailureCase& failure = GetParam();
    const hosttest::ProcessResult result = RunFfglRender(failure.arguments);
    EXPECT_EQ(result.exitCode, failure.exitCode) << failure.what << "\n" << result.standardError;
    EXPECT_EQ(result.standardOutput, "") << failure.what;
    EXPECT_TRUE(ContainsText(result.standardError, failure.errorText)) << failure.what;
    const size_t lines = SplitLines(result.standardError).size();
    // A failure while running writes exactly one stderr line; any other code must include the
    // usage text.
    if (failure.exitCode == kExitFailure)
        EXPECT_EQ(lines, 1u) << failure.what << "\n" << result.standardError;
    else
        EXPECT_TRUE(ContainsText(result.standardError, "usage: ffgl-render")) << failure.what;
}

// A file that exists and ends in .so but holds text, so the tool gets past the file check and
// fails at loading; each call writes it again.
std::string TextFile()
{
    const std::string path = ::testing::TempDir() + "ffgl_render_text.so";
    std::ofstream(path) << "plain text\n";
    return path;
}

// Usage errors (code 2) come from the command line alone; code 1 cases reach the file, the loader,
// the plugMain lookup and the plug-in's initialisation.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, FfglRenderFailure,
    ::testing::Values(
        FailureCase{"no verb", {}, kExitUsage, "usage: ffgl-render VERB"},
        FailureCase{"unknown verb", {"paint"}, kExitUsage, "no verb \"paint\""},
        FailureCase{"info without a file", {"info"}, kExitUsage, "info needs the plug-in file"},
        FailureCase{"info with two files", {"info", "a.so", "b.so"}, kExitUsage, "info takes one plug-in file"},
        FailureCase{"help for an unknown verb", {"help", "paint"}, kExitUsage, "no verb \"paint\""},
        FailureCase{"missing file",
                    {"info", "/nonexistent/plugin.so"},
                    kExitFailure,
                    "ffgl-render: no such file: /nonexistent/plugin.so"},
        FailureCase{"not a library", {"info", TextFile()}, kExitFailure, "ffgl-render: not a loadable library: "},
        FailureCase{"no plugMain", {"info", hosttest::NoPlugMainFixture()}, kExitFailure, "no plugMain"},
        FailureCase{"initialisation fails",
                    {"info", hosttest::FailingInitFixture()},
                    kExitFailure,
                    "plug-in initialisation failed"}));

// Both general help forms and both per-verb help forms exit 0 and print on stdout, not stderr.
TEST(FfglRenderHelp, ListsTheVerbsOnStandardOutput)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"help"}}) {
        const hosttest::ProcessResult result = RunFfglRender(arguments);
        EXPECT_EQ(result.exitCode, kExitOk) << arguments.front();
        EXPECT_TRUE(ContainsText(result.standardOutput, "usage: ffgl-render VERB"));
        EXPECT_TRUE(ContainsText(result.standardOutput, "info PLUGIN"));
        EXPECT_EQ(result.standardError, "");
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"help", "info"}, std::vector<std::string>{"info", "--help"}}) {
        const hosttest::ProcessResult result = RunFfglRender(arguments);
        EXPECT_EQ(result.exitCode, kExitOk) << arguments.front();
        EXPECT_TRUE(ContainsText(result.standardOutput, "usage: ffgl-render info PLUGIN"));
    }
}

} // namespace
