// Child processes as ffgl-render runs ffmpeg: an argument vector, pipes both ways, the
// exit code and the error text, and pipes that belong to one child only.
#include "ffglhost/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ffglhost::ChildPipes;
using ffglhost::ChildProcess;

std::string ReadAll(ChildProcess& child)
{
    std::string text;
    char buffer[256];
    for (size_t got = child.Read(buffer, sizeof buffer); got > 0; got = child.Read(buffer, sizeof buffer))
        text.append(buffer, got);
    return text;
}

TEST(FindProgram, SearchesThePath)
{
    const std::optional<std::string> shell = ffglhost::FindProgram("sh");
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->back(), 'h');
    EXPECT_FALSE(ffglhost::FindProgram("no-such-program-anywhere"));
    EXPECT_EQ(ffglhost::FindProgram("/bin/sh"), std::optional<std::string>("/bin/sh"));
}

// Words with blanks and quotes reach the program as they are: no shell reads them.
TEST(ChildProcess, PassesArgumentsUntouchedAndPipesBothWays)
{
    auto echo = ChildProcess::Start({"/bin/echo", "two words", "'quoted' $HOME; rm"}, ChildPipes{false, true});
    ASSERT_TRUE(echo) << echo.Error();
    EXPECT_EQ(ReadAll(*echo), "two words 'quoted' $HOME; rm\n");
    EXPECT_EQ(echo->Wait(), 0);

    auto cat = ChildProcess::Start({"/bin/cat"}, ChildPipes{true, true});
    ASSERT_TRUE(cat) << cat.Error();
    const std::string bytes("frame\0\xff bytes", 13);
    ASSERT_TRUE(cat->Write(bytes.data(), bytes.size()));
    cat->CloseInput();
    EXPECT_EQ(ReadAll(*cat), bytes);
    EXPECT_EQ(cat->Wait(), 0);
}

TEST(ChildProcess, GivesTheExitCodeAndWhatTheChildSaidOnStandardError)
{
    auto listing = ChildProcess::Start({"/bin/ls", "/no/such/folder"}, ChildPipes{});
    ASSERT_TRUE(listing) << listing.Error();
    EXPECT_NE(listing->Wait(), 0);
    EXPECT_NE(listing->ErrorText().find("/no/such/folder"), std::string::npos) << listing->ErrorText();

    EXPECT_FALSE(ChildProcess::Start({"/no/such/program"}, ChildPipes{}));
}

// A child that Stop ended did not finish its work, whatever it returns on the signal.
TEST(ChildProcess, AStoppedChildHasNoNormalExit)
{
    auto child = ChildProcess::Start({"/bin/sh", "-c", "trap 'exit 0' TERM; sleep 30 & wait"}, ChildPipes{});
    ASSERT_TRUE(child) << child.Error();
    child->Stop();
    EXPECT_EQ(child->Wait(), -1);
    EXPECT_EQ(child->Wait(), -1) << "later calls give the same";
}

// Writing to a child that has gone fails instead of ending this process.
TEST(ChildProcess, WritingToAChildThatExitedFails)
{
    auto child = ChildProcess::Start({"/bin/true"}, ChildPipes{true, false});
    ASSERT_TRUE(child) << child.Error();
    const std::string frame(1 << 20, 'x');
    bool written = true;
    for (int attempt = 0; attempt < 8 && written; ++attempt)
        written = child->Write(frame.data(), frame.size());
    EXPECT_FALSE(written);
    EXPECT_EQ(child->Wait(), 0);
}

// The second child must not hold the first one's input open, or the first never ends.
TEST(ChildProcess, AChildDoesNotInheritAnotherChildsPipes)
{
    auto first = ChildProcess::Start({"/bin/cat"}, ChildPipes{true, true});
    ASSERT_TRUE(first) << first.Error();
    auto second = ChildProcess::Start({"/bin/cat"}, ChildPipes{true, true});
    ASSERT_TRUE(second) << second.Error();
    ASSERT_TRUE(first->Write("a", 1));
    first->CloseInput();
    EXPECT_EQ(ReadAll(*first), "a");
    EXPECT_EQ(first->Wait(), 0);
    second->CloseInput();
    EXPECT_EQ(second->Wait(), 0);
}

} // namespace
