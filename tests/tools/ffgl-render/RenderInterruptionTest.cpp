// Ctrl-C into a render: it stops after the frame in flight, keeps what it rendered complete
// and playable, says where it stopped and exits 130.
#include "TextAssertions.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>

namespace tooltest {
namespace {

using testsupport::ContainsText;

constexpr int kExitInterrupted = 130;
// Far more than the test waits for: the run is always stopped by the signal.
const char* const kEndlessFrames = "500000";

// The N of "interrupted after frame N of M", or -1.
int InterruptedAfter(const std::string& errors)
{
    std::smatch match;
    if (!std::regex_search(errors, match, std::regex("ffgl-render: interrupted after frame ([0-9]+) of 500000\n")))
        return -1;
    return std::stoi(match[1]);
}

struct Interruption {
    const char* what;
    int signal;
};

void PrintTo(const Interruption& interruption, std::ostream* out)
{
    *out << interruption.what;
}

class RenderInterruption : public ::testing::TestWithParam<Interruption> {};

TEST_P(RenderInterruption, IntoAFolderKeepsEveryFrameRenderedAndTheSheet)
{
    const ScratchFolder scratch("interrupt_folder");
    const fs::path out = scratch / "out";
    BackgroundRun run({"render", SolidFixture(), "--size", "16x8", "--frames", kEndlessFrames, "--out", out.string()},
                      scratch.Path());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(out / FrameName(3)); }));
    run.Signal(GetParam().signal);
    const hosttest::ProcessResult result = run.Finish();

    EXPECT_EQ(result.exitCode, kExitInterrupted) << result.standardError;
    const int frames = InterruptedAfter(result.standardError);
    ASSERT_GE(frames, 4) << result.standardError;
    EXPECT_TRUE(ContainsText(result.standardOutput, "wrote " + std::to_string(frames) + " frames"))
        << result.standardOutput;
    const std::vector<std::string> files = FilesIn(out);
    ASSERT_EQ(files.size(), size_t(frames) + 1) << "the frames and the contact sheet, nothing half-written";
    EXPECT_EQ(files.front(), "contact_sheet.png");
    EXPECT_EQ(files.back(), FrameName(frames - 1));
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderInterruption,
                         ::testing::Values(Interruption{"Ctrl-C", SIGINT}, Interruption{"SIGTERM", SIGTERM}));

TEST(RenderInterruptionVideo, ClosesTheVideoSoThatTheRenderedFramesPlay)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const ScratchFolder scratch("interrupt_video");
    const fs::path video = scratch / "clip.mp4";
    BackgroundRun run({"render", SolidFixture(), "--size", "16x8", "--frames", kEndlessFrames, "--out", video.string()},
                      scratch.Path());
    ASSERT_TRUE(run.Started());
    // The encoder has its first frames once its temporary file holds more than a header.
    ASSERT_TRUE(WaitUntil([&] {
        std::error_code missing;
        const auto size = fs::file_size(scratch / ".clip.mp4.partial", missing);
        return !missing && size > 4096;
    }));
    run.Signal(SIGINT);
    const hosttest::ProcessResult result = run.Finish();

    EXPECT_EQ(result.exitCode, kExitInterrupted) << result.standardError;
    const int frames = InterruptedAfter(result.standardError);
    ASSERT_GT(frames, 0) << result.standardError;
    EXPECT_EQ(DecodeVideo(video).size(), size_t(frames));
    EXPECT_FALSE(fs::exists(scratch / ".clip.mp4.partial"));
}

// Ctrl-C while the input is still opening, its first frame not yet sent down the pipe: the
// run stops before rendering anything and leaves no file.
TEST(RenderInterruptionEarly, BeforeTheFirstFrameWritesNothing)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const ScratchFolder scratch("interrupt_early");
    const fs::path clip = scratch / "clip.nut";
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x18:rate=10:duration=0.3", "-f", "nut", clip.string()});
    int stream[2];
    ASSERT_EQ(pipe2(stream, O_CLOEXEC), 0);
    const fs::path video = scratch / "out.mp4";
    BackgroundRun run({"render", SolidFixture(), "--input", "-", "--out", video.string()}, scratch.Path(), stream[0]);
    close(stream[0]);
    ASSERT_TRUE(run.Started());
    // Its decoder waits for the stream: ffgl-render has long been watching for Ctrl-C.
    ASSERT_TRUE(WaitUntil([&] { return run.HasChildProcess(); }));
    run.Signal(SIGINT);
    std::ifstream in(clip, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(stream[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(stream[1]);
    const hosttest::ProcessResult result = run.Finish();

    EXPECT_EQ(result.exitCode, kExitInterrupted) << result.standardError;
    EXPECT_TRUE(ContainsText(result.standardError,
                             "ffgl-render: interrupted before the first frame of 1000000; nothing was written\n"))
        << result.standardError;
    EXPECT_EQ(result.standardOutput, "") << "no summary of frames written";
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(scratch / ".out.mp4.partial"));
}

} // namespace
} // namespace tooltest
