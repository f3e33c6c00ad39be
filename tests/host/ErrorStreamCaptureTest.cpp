// Standard error led through a pipe in this very process: every write to descriptor 2
// comes out as whole lines, in order, however it was cut into writes and from whichever
// thread; the last unfinished line is not lost; Stop gives descriptor 2 back and returns
// even when someone still holds a copy of the pipe's write end; a process that dies
// still prints every line it wrote before.
#include "ffglhost/ErrorStreamCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using ffglhost::ErrorStreamCapture;

// The lines a capture handed on, collected from its reading thread.
class Collected {
public:
    ErrorStreamCapture::LineHandler Handler()
    {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        };
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

void WriteRaw(const std::string& text)
{
    ASSERT_EQ(write(2, text.data(), text.size()), ssize_t(text.size()));
}

// Identifies the file a descriptor refers to.
std::pair<dev_t, ino_t> FileOf(int descriptor)
{
    struct stat status {};
    fstat(descriptor, &status);
    return {status.st_dev, status.st_ino};
}

TEST(ErrorStreamCapture, HandsOnWholeLinesInOrder)
{
    const auto before = FileOf(2);
    auto started = ErrorStreamCapture::Start();
    ASSERT_TRUE(started) << started.Error();
    std::unique_ptr<ErrorStreamCapture> capture = started.Take();
    EXPECT_NE(FileOf(2), before) << "descriptor 2 still goes where it went";
    Collected collected;

    // Written before anyone reads: it waits in the pipe.
    std::fprintf(stderr, "early\n");
    capture->ReadLines(collected.Handler());
    WriteRaw("one line in ");
    WriteRaw("three ");
    WriteRaw("writes\ntwo\nlines in one write\n");
    WriteRaw("a carriage return before the break\r\n");
    WriteRaw("\n");
    std::fputs("through the C stream\n", stderr);
    WriteRaw("and a last word without a break");
    capture->Stop();

    EXPECT_EQ(FileOf(2), before) << "descriptor 2 not given back";
    EXPECT_EQ(collected.Lines(),
              (std::vector<std::string>{"early", "one line in three writes", "two", "lines in one write",
                                        "a carriage return before the break", "", "through the C stream",
                                        "and a last word without a break"}));
}

TEST(ErrorStreamCapture, MoreThanAPipeHoldsFromAnotherThreadArrivesInOrder)
{
    auto started = ErrorStreamCapture::Start();
    ASSERT_TRUE(started) << started.Error();
    std::unique_ptr<ErrorStreamCapture> capture = started.Take();
    Collected collected;
    capture->ReadLines(collected.Handler());

    // About 400 KB: several times a pipe's buffer, so the writer has to wait for the reader.
    constexpr int kLines = 4000;
    const std::string padding(90, '.');
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i)
            std::fprintf(stderr, "%d %s\n", i, padding.c_str());
    });
    writer.join();
    capture->Stop();

    const std::vector<std::string> lines = collected.Lines();
    ASSERT_EQ(lines.size(), size_t(kLines));
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(lines[size_t(i)], std::to_string(i) + " " + padding);
}

TEST(ErrorStreamCapture, StopReturnsWhileACopyOfTheWriteEndLivesOn)
{
    auto started = ErrorStreamCapture::Start();
    ASSERT_TRUE(started) << started.Error();
    std::unique_ptr<ErrorStreamCapture> capture = started.Take();
    Collected collected;
    capture->ReadLines(collected.Handler());
    // As a plug-in that keeps its own handle on standard error, or hands one to a process
    // it starts: the pipe never comes to its end while this is open.
    const int kept = dup(2);
    ASSERT_GE(kept, 0);
    WriteRaw("before the stop\n");
    capture->Stop();
    EXPECT_EQ(collected.Lines(), std::vector<std::string>{"before the stop"});
    close(kept);
}

TEST(ErrorStreamCapture, WithoutAHandlerTheLinesGoToTheOriginalStream)
{
    // The original standard error, for this test, is a temporary file.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    ASSERT_GE(dup2(fileno(file), 2), 0);
    {
        auto started = ErrorStreamCapture::Start();
        ASSERT_TRUE(started) << started.Error();
        EXPECT_FALSE((*started)->OriginalIsTerminal());
        WriteRaw("never read while running\nunfinished");
        (*started)->Stop();
    }
    dup2(saved, 2);
    close(saved);
    std::rewind(file);
    char text[128] = {};
    const size_t read = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, read), "never read while running\nunfinished\n");
}

// A crash while the reader is still handing lines on: the dying process waits until the
// last of them is out, not merely until the reader has seen the end mark. A slow handler
// (a terminal that redraws a progress bar per line) makes the gap wide.
TEST(ErrorStreamCaptureDeathTest, ADyingProcessWaitsUntilTheLastLineIsHandedOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kLines = 100;
    const auto crashWhileHandingOn = [] {
        auto started = ErrorStreamCapture::Start();
        if (!started)
            std::_Exit(3);
        ErrorStreamCapture& capture = **started;
        std::FILE* original = capture.Original();
        // The reader is held on the first line until the rest and the end mark are all in
        // the pipe, so that it reads them together.
        static std::atomic<bool> firstLineTaken{false};
        capture.ReadLines([original](const std::string& line) {
            if (line == "line 1") {
                firstLineTaken.store(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            std::fprintf(original, "handed on: %s\n", line.c_str());
            std::fflush(original);
        });
        std::fprintf(stderr, "line 1\n");
        while (!firstLineTaken.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int line = 2; line <= kLines; ++line)
            std::fprintf(stderr, "line %d\n", line);
        std::abort();
    };
    EXPECT_DEATH(crashWhileHandingOn(), "handed on: line 1\n(.|\n)*handed on: line 100\n");
}

} // namespace
