// ffgl-render play in a real window on a virtual X server (Xvfb) with Mesa's software GL:
// commands on its standard input work the window's controls by synthetic pointer and key
// input, as a hand would, and then the window on screen, the frame the save key wrote and
// the frame render makes with the settings the print key printed must all agree.
#include "ToolTestSupport.h"

#include "ffglhost/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using namespace tooltest;

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 36;
constexpr int kFrames = 5;
const std::string kRate = "24";
// Software GL on a shared machine: a window and a few small frames take seconds, not this.
constexpr std::chrono::seconds kPatience{180};

// A program running beside the test, its standard input and output on pipes and its
// standard error in a file; ended (SIGTERM) if the test leaves it running.
class Background {
public:
    Background(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const fs::path& errorFile)
    {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (error >= 0)
                dup2(error, 2);
            for (int descriptor : {input[0], input[1], output[0], output[1]})
                close(descriptor);
            for (const std::string& entry : environment)
                putenv(const_cast<char*>(entry.c_str()));
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        m_output = output[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~Background()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_input >= 0)
            close(m_input);
        if (m_output >= 0)
            close(m_output);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool Started() const { return m_pid > 0; }
    // The end of its standard input.
    void CloseInput()
    {
        close(m_input);
        m_input = -1;
    }

    // False when it no longer reads (it has exited).
    bool Send(const std::string& text)
    {
        return write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // The next line of its output, or nothing at its end or after the patience ran out.
    std::optional<std::string> ReadLine()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (true) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd wait = {m_output, POLLIN, 0};
            if (poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = read(m_output, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

    // Its exit code, waiting for at most the patience; -1 when it did not exit normally.
    int Wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            usleep(20000);
        }
        m_exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    bool m_exited = false;
    std::string m_buffer;
};

// A virtual X server of the test's own; Xvfb picks a free display and names it.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const fs::path& errorFile)
        : m_server({ffglhost::FindProgram("Xvfb").value_or("/usr/bin/Xvfb"), "-displayfd", "1", "-screen", "0",
                    "1400x1000x24", "-nolisten", "tcp"},
                   {}, errorFile)
    {
        if (const std::optional<std::string> number = m_server.ReadLine())
            m_name = ":" + *number;
    }
    const std::string& Name() const { return m_name; }

private:
    Background m_server;
    std::string m_name;
};

// The words of a line a POSIX shell would read: bare, or in single quotes with '\'' for a
// quote, the forms play prints.
std::vector<std::string> ShellWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == ' ') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            const size_t close = line.find('\'', at + 1);
            word += line.substr(at + 1, close - at - 1);
            at = close;
            inWord = true;
        } else if (c == '\\' && at + 1 < line.size()) {
            word += line[++at];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

struct Sync {
    int frames = 0;
    int windowX = 0;
    int windowY = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    int zoom = 0;
};

std::optional<Sync> ParseSync(const std::string& line)
{
    std::istringstream words(line);
    std::string sync;
    std::string window;
    std::string view;
    int viewX = 0;
    int viewY = 0;
    double zoom = 0.0;
    Sync parsed;
    if (!(words >> sync >> parsed.frames >> window >> parsed.windowX >> parsed.windowY >> view >> viewX >> viewY >>
          parsed.viewWidth >> parsed.viewHeight >> zoom) ||
        sync != "sync")
        return std::nullopt;
    parsed.zoom = static_cast<int>(zoom);
    return parsed;
}

// What one scripted session left behind.
struct Session {
    int exitCode = -1;
    std::vector<std::string> lines; // its standard output up to the sync line
    std::string savedPath;
    std::string settingsLine;
    std::optional<Sync> sync;
    ffglhost::RgbaImage screenshot; // the frame's part of the window, as the X server shows it
    std::string errorText;
};

class PlayWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef TOOLTEST_PLAY_BUILT
        GTEST_SKIP() << "ffgl-render was built without play (no GLFW or Dear ImGui at configure time)";
#endif
        if (!ffglhost::FindProgram("Xvfb"))
            GTEST_SKIP() << "no Xvfb (Debian package xvfb)";
        if (!HaveFfmpeg())
            GTEST_SKIP() << "no ffmpeg";
        m_display.emplace(m_folder / "xvfb.log");
        ASSERT_FALSE(m_display->Name().empty()) << "Xvfb did not start";
        // A short clip of a white block crossing a transparent picture, a performer for the
        // effect to find, in a format that keeps the pixels and the alpha exactly.
        RunFfmpeg({"-f", "lavfi", "-i",
                   "color=c=black@0:s=64x36:r=24,format=rgba,drawbox=x='8+t*60':y=6:w=14:h=24:color=white@1:t=fill",
                   "-frames:v", "12", "-c:v", "qtrle", "-pix_fmt", "argb", Clip().string()});
    }

    fs::path Clip() const
    {
        return m_folder / "clip.mov";
    }

    // The input of most sessions: the clip at a fixed 24 frames a second.
    std::vector<std::string> ClipAtOurRate() const
    {
        return {"--input", Clip().string(), "--fps", kRate};
    }

    // play on the clip at a fixed 24 frames a second, opened paused, with these commands
    // on its standard input and the frame's part of the window captured at their sync.
    Session Play(const std::string& plugin, const std::string& commands)
    {
        return PlayOn(ClipAtOurRate(), plugin, commands);
    }

    // The same on the input that `input` (--input and maybe --fps) names.
    Session PlayOn(const std::vector<std::string>& input, const std::string& plugin, const std::string& commands)
    {
        Session session;
        const fs::path errors = m_folder / "play-errors.txt";
        std::vector<std::string> arguments = {FfglRender(), "play", plugin};
        arguments.insert(arguments.end(), input.begin(), input.end());
        arguments.insert(arguments.end(),
                         {"--fixed-steps", "--paused", "--shots", (m_folder / "shots").string(), "--commands", "-"});
        Background play(arguments, {"DISPLAY=" + m_display->Name()}, errors);
        if (!play.Started())
            return session;
        EXPECT_TRUE(play.Send(commands));
        while (const std::optional<std::string> line = play.ReadLine()) {
            session.lines.push_back(*line);
            if (line->rfind("saved ", 0) == 0)
                session.savedPath = line->substr(6);
            else if (line->rfind("--set", 0) == 0)
                session.settingsLine = *line;
            else if ((session.sync = ParseSync(*line)))
                break;
        }
        if (session.sync)
            session.screenshot = Screenshot(*session.sync);
        play.Send("quit\n");
        session.exitCode = play.Wait();
        std::ifstream errorStream(errors);
        std::ostringstream text;
        text << errorStream.rdbuf();
        session.errorText = text.str();
        return session;
    }

    // The frame's part of the screen, read by ffmpeg from the X server.
    ffglhost::RgbaImage Screenshot(const Sync& sync)
    {
        const fs::path shot = m_folder / "screen.png";
        const std::string ffmpeg = ffglhost::FindProgram("ffmpeg").value_or("ffmpeg");
        const hosttest::ProcessResult grabbed = hosttest::RunProcess(
            "/usr/bin/env",
            {"DISPLAY=" + m_display->Name(), ffmpeg, "-v", "error", "-y", "-f", "x11grab", "-video_size",
             std::to_string(sync.viewWidth) + "x" + std::to_string(sync.viewHeight), "-i",
             m_display->Name() + "+" + std::to_string(sync.windowX) + "," + std::to_string(sync.windowY), "-frames:v",
             "1", shot.string()});
        EXPECT_EQ(grabbed.exitCode, 0) << grabbed.standardError;
        return grabbed.exitCode == 0 ? LoadPng(shot) : ffglhost::RgbaImage{};
    }

    // render's frame kFrames - 1 of the clip at the same host time, with these settings.
    ffglhost::RgbaImage Render(const std::string& plugin, const std::vector<std::string>& settings,
                               int frames = kFrames)
    {
        return RenderOn(ClipAtOurRate(), plugin, settings, frames);
    }

    // The same on the input that `input` names.
    ffglhost::RgbaImage RenderOn(const std::vector<std::string>& input, const std::string& plugin,
                                 const std::vector<std::string>& settings, int frames = kFrames)
    {
        const fs::path out = m_folder / "render";
        std::vector<std::string> arguments = {"render", plugin};
        arguments.insert(arguments.end(), input.begin(), input.end());
        arguments.insert(arguments.end(), {"--frames", std::to_string(frames), "--out", out.string()});
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        const hosttest::ProcessResult rendered = RunFfglRender(arguments);
        EXPECT_EQ(rendered.exitCode, kExitOk) << rendered.standardError;
        return LoadPng(out / FrameName(frames - 1));
    }

    // The window shows the frame at a whole zoom, premultiplied colour over black: each
    // frame pixel's block, read at its centre, against the frame render wrote.
    static void ExpectWindowShows(const ffglhost::RgbaImage& screen, const Sync& sync,
                                  const ffglhost::RgbaImage& straightFrame)
    {
        ASSERT_GE(sync.zoom, 1);
        ASSERT_EQ(screen.width, kWidth * static_cast<uint32_t>(sync.zoom));
        ASSERT_EQ(screen.height, kHeight * static_cast<uint32_t>(sync.zoom));
        const ffglhost::RgbaImage expected = Premultiplied(straightFrame);
        int worst = 0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const Rgba shown = PixelAt(screen, x * sync.zoom + sync.zoom / 2, y * sync.zoom + sync.zoom / 2);
                const Rgba wanted = PixelAt(expected, x, y);
                for (int channel = 0; channel < 3; ++channel)
                    worst = std::max(worst, std::abs(int(shown[channel]) - int(wanted[channel])));
            }
        }
        // Straight alpha in the PNG file rounds once more on the way back to premultiplied.
        EXPECT_LE(worst, 1) << "the window does not show the frame render makes";
    }

    ScratchFolder m_folder{"play_window"};
    std::optional<VirtualDisplay> m_display;
};

// The commands of a session: controls moved while paused, so that every frame has them;
// five frames; then save, print and sync with the clock stopped on the last one.
std::string SessionCommands(const std::string& controlCommands)
{
    return controlCommands + "key space\nframes " + std::to_string(kFrames) + "\nkey space\nkey s\nkey p\nsync\n";
}

TEST_F(PlayWindow, ControlsChangeTheEffectAndWindowSavedFrameAndRenderAgree)
{
    // The fixture copies its input by default; "Solid" fills (Level / 2, 0.25, 0.75, 1).
    const Session session =
        Play(SolidFixture(), SessionCommands("choose \"Draw Mode\" Solid\nslide \"Fill Level\" 0.75\n"));
    ASSERT_TRUE(session.sync) << "no sync line; standard error:\n" << session.errorText;
    EXPECT_EQ(session.exitCode, kExitOk) << session.errorText;
    EXPECT_EQ(session.sync->frames, kFrames);
    // Neither the window nor the plug-in broke the context contract.
    EXPECT_EQ(session.errorText.find("context"), std::string::npos) << session.errorText;

    const std::vector<std::string> settings = ShellWords(session.settingsLine);
    ASSERT_EQ(settings.size(), 4u) << session.settingsLine;
    EXPECT_EQ(settings[0], "--set");
    EXPECT_EQ(settings[1].rfind("Level=", 0), 0u) << session.settingsLine;
    EXPECT_EQ(settings[3], "Mode=Solid");
    const float level = std::stof(settings[1].substr(6));
    EXPECT_NEAR(level, 1.5f, 0.1f) << "three quarters along a 0..2 slider";

    ASSERT_FALSE(session.savedPath.empty());
    EXPECT_EQ(fs::path(session.savedPath).filename(), FrameName(kFrames - 1));
    const ffglhost::RgbaImage saved = LoadPng(session.savedPath);
    const Rgba filled = PixelAt(saved, 10, 10);
    EXPECT_NEAR(filled[0], level / 2.0f * 255.0f, 1.0f);
    EXPECT_EQ(filled[1], 64);
    EXPECT_EQ(filled[2], 191);

    const ffglhost::RgbaImage rendered = Render(SolidFixture(), settings);
    EXPECT_EQ(LargestDifference(saved, rendered), 0) << "the saved frame differs from render's";
    ExpectWindowShows(session.screenshot, *session.sync, rendered);
}

TEST_F(PlayWindow, RealPluginPlaysTheSameFramesAsRender)
{
    // Render Scale is the last control, below the panel's fold: the window scrolls to it.
    const Session session =
        Play(RealPlugin(), SessionCommands("choose \"Motion Mode\" Motion\nslide Inertia 0.9\n"
                                           "choose Material Sparks\nchoose \"Render Scale\" 50%\n"));
    ASSERT_TRUE(session.sync) << "no sync line; standard error:\n" << session.errorText;
    EXPECT_EQ(session.exitCode, kExitOk) << session.errorText;
    // Neither the window nor the plug-in broke the context contract.
    EXPECT_EQ(session.errorText.find("context"), std::string::npos) << session.errorText;
    const std::vector<std::string> settings = ShellWords(session.settingsLine);
    // The list and the slider show display names; the settings use the parameters' names.
    EXPECT_NE(session.settingsLine.find("Motion_Mode=Motion"), std::string::npos) << session.settingsLine;
    EXPECT_NE(session.settingsLine.find("Inertia="), std::string::npos) << session.settingsLine;
    EXPECT_NE(session.settingsLine.find("Material=Sparks"), std::string::npos) << session.settingsLine;
    EXPECT_NE(session.settingsLine.find("Render_Scale=50%"), std::string::npos) << session.settingsLine;

    const ffglhost::RgbaImage saved = LoadPng(session.savedPath);
    const ffglhost::RgbaImage rendered = Render(RealPlugin(), settings);
    EXPECT_EQ(LargestDifference(saved, rendered), 0) << "the saved frame differs from render's";
    ExpectWindowShows(session.screenshot, *session.sync, rendered);
    EXPECT_GT(LargestDifference(saved, Render(RealPlugin(), {})), 16) << "the controls did not change the effect";
}

TEST_F(PlayWindow, ToggleHoldsAndButtonSendsItsEventForOneFrame)
{
    // The fixture fills (Bright, frames that saw Flash / 4, 0, 1).
    const Session session = Play(TOOLTEST_SWITCHES_FIXTURE, SessionCommands("click Bright\nclick Flash\n"));
    ASSERT_TRUE(session.sync) << "no sync line; standard error:\n" << session.errorText;
    EXPECT_EQ(session.exitCode, kExitOk) << session.errorText;
    EXPECT_EQ(session.settingsLine, "--set Bright=1") << "an event is no setting";
    const Rgba filled = PixelAt(LoadPng(session.savedPath), 3, 3);
    EXPECT_EQ(filled[0], 255);
    EXPECT_EQ(filled[1], 64) << "one press, seen on one frame";
    ExpectWindowShows(session.screenshot, *session.sync, LoadPng(session.savedPath));
}

TEST_F(PlayWindow, PluginThatLeavesBindingsBehindIsReported)
{
    const Session session = Play(SolidFixture(), "choose \"Draw Mode\" \"Leak Bindings\"\nkey space\nframes 2\nsync\n");
    ASSERT_TRUE(session.sync) << "no sync line; standard error:\n" << session.errorText;
    EXPECT_EQ(session.exitCode, kExitOk);
    EXPECT_NE(session.errorText.find("PROCESS_OPENGL changed the host's context state: GL_CURRENT_PROGRAM"),
              std::string::npos)
        << session.errorText;
}

// Without --fps a video sets the clock's rate in play as it does in render: on a clip of 10
// frames a second, frame 4 is the clip's frame 4, where 24 a second would show its frame 1.
TEST_F(PlayWindow, VideoWithoutFpsPlaysAtItsOwnRateAsInRender)
{
    // ffmpeg's test pattern, whose every frame differs (lossless, so that nothing else does).
    const fs::path slow = m_folder / "ten.mov";
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x36:rate=10", "-frames:v", "12", "-c:v", "qtrle", slow.string()});
    const std::vector<std::string> ownRate = {"--input", slow.string()};
    const Session session = PlayOn(ownRate, SolidFixture(), SessionCommands(""));
    ASSERT_TRUE(session.sync) << "no sync line; standard error:\n" << session.errorText;
    EXPECT_EQ(session.exitCode, kExitOk) << session.errorText;
    ASSERT_FALSE(session.savedPath.empty());
    const ffglhost::RgbaImage saved = LoadPng(session.savedPath);
    EXPECT_EQ(LargestDifference(saved, RenderOn(ownRate, SolidFixture(), {})), 0)
        << "play and render took different frames of the clip";
    EXPECT_GT(LargestDifference(saved, RenderOn({"--input", slow.string(), "--fps", kRate}, SolidFixture(), {})), 16)
        << "the clip's own rate made no difference";
}

// A clip sent down a pipe is read as a stream, as render reads it: in a container that
// streams (NUT, lossless FFV1 keeping the alpha). The fixture copies its input by default:
// the saved frame is the clip's frame 1.
TEST_F(PlayWindow, ClipOnStandardInputPlays)
{
    const fs::path streamable = m_folder / "clip.nut";
    RunFfmpeg({"-i", Clip().string(), "-c:v", "ffv1", "-pix_fmt", "bgra", "-f", "nut", streamable.string()});
    const fs::path commands = m_folder / "commands.txt";
    std::ofstream(commands) << "key space\nframes 2\nkey space\nkey s\nquit\n";
    Background play({FfglRender(), "play", SolidFixture(), "--input", "-", "--fps", kRate, "--fixed-steps", "--paused",
                     "--shots", (m_folder / "piped").string(), "--commands", commands.string()},
                    {"DISPLAY=" + m_display->Name()}, m_folder / "piped-errors.txt");
    ASSERT_TRUE(play.Started());
    std::ifstream clip(streamable, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(clip)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(play.Send(bytes));
    play.CloseInput();
    const std::optional<std::string> saved = play.ReadLine();
    ASSERT_TRUE(saved);
    EXPECT_EQ(play.Wait(), kExitOk);
    EXPECT_EQ(*saved, "saved " + (m_folder / "piped" / FrameName(1)).string());
    EXPECT_EQ(LargestDifference(LoadPng(m_folder / "piped" / FrameName(1)), Render(SolidFixture(), {}, 2)), 0);
}

// `sender | receiver` through /bin/sh, every word a positional parameter, never inside the
// script.
std::vector<std::string> Piped(const std::vector<std::string>& sender, const std::vector<std::string>& receiver)
{
    std::vector<std::string> arguments = {"/bin/sh", "-c", "", "sh"};
    std::string script;
    size_t number = 0;
    for (const std::vector<std::string>* words : {&sender, &receiver}) {
        for (const std::string& word : *words) {
            arguments.push_back(word);
            script += " \"${" + std::to_string(++number) + "}\"";
        }
        if (words == &sender)
            script += " |";
    }
    arguments[2] = script;
    return arguments;
}

// A live stream that never ends, ffmpeg's test pattern sent as it is made: the window opens
// on it and takes its frames in turn, frame N the one render makes of the same stream
// (without --fps both at the rate the stream tells).
TEST_F(PlayWindow, EndlessStreamOnStandardInputPlaysAsItComes)
{
    const std::vector<std::string> sender = {ffglhost::FindProgram("ffmpeg").value_or("ffmpeg"),
                                             "-v",
                                             "quiet",
                                             "-nostdin",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "testsrc=size=64x36:rate=25",
                                             "-f",
                                             "nut",
                                             "pipe:1"};
    const fs::path commands = m_folder / "commands.txt";
    std::ofstream(commands) << "key space\nframes 3\nkey space\nkey s\nquit\n";
    Background play(Piped(sender, {FfglRender(), "play", SolidFixture(), "--input", "-", "--fixed-steps", "--paused",
                                   "--shots", (m_folder / "live").string(), "--commands", commands.string()}),
                    {"DISPLAY=" + m_display->Name()}, m_folder / "live-errors.txt");
    ASSERT_TRUE(play.Started());
    const std::optional<std::string> saved = play.ReadLine();
    ASSERT_TRUE(saved) << "no frame saved: the window never opened on the stream";
    EXPECT_EQ(*saved, "saved " + (m_folder / "live" / FrameName(2)).string());
    EXPECT_EQ(play.Wait(), kExitOk) << "play, and with it the sender, ends at quit";

    const fs::path out = m_folder / "rendered";
    const std::vector<std::string> render =
        Piped(sender, {FfglRender(), "render", SolidFixture(), "--input", "-", "--frames", "3", "--out", out.string()});
    const hosttest::ProcessResult rendered =
        hosttest::RunProcess(render.front(), std::vector<std::string>(render.begin() + 1, render.end()));
    ASSERT_EQ(rendered.exitCode, kExitOk) << rendered.standardError;
    const ffglhost::RgbaImage shown = LoadPng(m_folder / "live" / FrameName(2));
    EXPECT_EQ(LargestDifference(shown, LoadPng(out / FrameName(2))), 0) << "play and render took different frames";
    EXPECT_GT(LargestDifference(shown, LoadPng(out / FrameName(0))), 0) << "the stream did not move on";
}

TEST_F(PlayWindow, KeysFromTheXServerReachTheWindow)
{
    const std::optional<std::string> xdotool = ffglhost::FindProgram("xdotool");
    if (!xdotool)
        GTEST_SKIP() << "no xdotool (Debian package xdotool)";
    Background play({FfglRender(), "play", SolidFixture(), "--input", Clip().string(), "--set", "Fill Level=0.25",
                     "--commands", "-"},
                    {"DISPLAY=" + m_display->Name()}, m_folder / "keys-errors.txt");
    ASSERT_TRUE(play.Send("sync\n"));
    const std::optional<std::string> synced = play.ReadLine();
    ASSERT_TRUE(synced && ParseSync(*synced)) << synced.value_or("(nothing)");
    // With no window manager the key goes to the window under the pointer, at the screen's
    // middle: inside the window.
    const hosttest::ProcessResult pressed =
        hosttest::RunProcess("/usr/bin/env", {"DISPLAY=" + m_display->Name(), *xdotool, "key", "p"});
    ASSERT_EQ(pressed.exitCode, 0) << pressed.standardError;
    EXPECT_EQ(play.ReadLine(), std::optional<std::string>("--set Level=0.25"));
    play.Send("quit\n");
    EXPECT_EQ(play.Wait(), kExitOk);
}

TEST_F(PlayWindow, CommandForNoParameterFailsNamingIt)
{
    const Session session = Play(SolidFixture(), "slide Nowhere 0.5\nsync\n");
    EXPECT_EQ(session.exitCode, kExitFailure);
    EXPECT_NE(session.errorText.find("no parameter \"Nowhere\""), std::string::npos) << session.errorText;
}

// A camera is opened with the command render uses for a capture device. No camera here:
// an ffmpeg of the test's own writes down its arguments and fails, and /dev/zero stands
// for the device (a character device, as a camera is).
TEST(PlayCamera, IsReadWithRendersCommandForACaptureDevice)
{
#ifndef TOOLTEST_PLAY_BUILT
    GTEST_SKIP() << "ffgl-render was built without play";
#endif
    const ScratchFolder scratch("play_camera");
    const fs::path recorded = scratch / "arguments.txt";
    const fs::path fake = scratch / "ffmpeg";
    std::ofstream(fake) << "#!/bin/sh\nfor word in \"$@\"; do printf '%s\\n' \"$word\"; done > '" << recorded.string()
                        << "'\nexit 1\n";
    fs::permissions(fake, fs::perms::owner_all);
    const auto commandOf = [&](const std::vector<std::string>& arguments) {
        fs::remove(recorded);
        const hosttest::ProcessResult result = RunFfglRenderWithPath(scratch.Path().string(), arguments);
        EXPECT_EQ(result.exitCode, kExitFailure);
        EXPECT_NE(result.standardError.find("cannot read /dev/zero as a video"), std::string::npos)
            << result.standardError;
        std::ifstream text(recorded);
        std::vector<std::string> words;
        for (std::string word; std::getline(text, word);)
            words.push_back(word);
        return words;
    };

    const struct {
        std::vector<std::string> rate;
        const char* part; // of the command, as one line
    } cases[] = {
        {{}, " -f v4l2 -i /dev/zero -map 0:v:0 -fps_mode passthrough "},
        {{"--fps", "15"}, " -f v4l2 -i /dev/zero -map 0:v:0 -vf fps=15 "},
    };
    for (const auto& entry : cases) {
        std::vector<std::string> play = {"play", SolidFixture(), "--input", "/dev/zero"};
        play.insert(play.end(), entry.rate.begin(), entry.rate.end());
        std::vector<std::string> render = {"render",    SolidFixture(), "--input",
                                           "/dev/zero", "--out",        (scratch / "out").string()};
        render.insert(render.end(), entry.rate.begin(), entry.rate.end());
        const std::vector<std::string> played = commandOf(play);
        std::string line;
        for (const std::string& word : played)
            line += word + " ";
        EXPECT_NE(line.find(entry.part), std::string::npos) << line;
        EXPECT_EQ(played, commandOf(render)) << line;
    }
}

TEST(PlayWithoutDisplay, FailsSayingWhatIsMissing)
{
#ifndef TOOLTEST_PLAY_BUILT
    GTEST_SKIP() << "ffgl-render was built without play";
#endif
    const hosttest::ProcessResult result = hosttest::RunProcess(
        "/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", FfglRender(), "play", SolidFixture()});
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_NE(result.standardError.find("cannot open a window: no display"), std::string::npos) << result.standardError;
}

} // namespace
