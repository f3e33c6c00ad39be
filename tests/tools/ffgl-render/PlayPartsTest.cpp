// The play verb's rules without a window: its command line, its commands, the controls a
// plug-in's parameters get and what they send, and the settings printed back for render.
#include "PlayCommands.h"
#include "PlayControls.h"
#include "PlayInput.h"
#include "PlayOptions.h"
#include "PlayView.h"
#include "HostClock.h"

#include "ChildProcess.h"

#include "ffglhost/PngFile.h"
#include "ffglhost/RgbaImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace ffglrender;
using ffglhost::ParameterInfo;
using ffglhost::ParameterKind;

TEST(PlayOptions, ParsesEveryOption)
{
    // "fx.so" sits among the options and is still taken as the plug-in, so the file may come
    // anywhere in the command line.
    const auto options =
        ParsePlayOptions({"--input", "clip.mov", "fx.so", "--set", "Boil=3", "--size", "64x36", "--fps", "30", "--bpm",
                          "90", "--fixed-steps", "--commands", "-", "--shots", "out", "--paused", "--system-time"});
    ASSERT_TRUE(options) << options.Error();
    EXPECT_EQ(options->plugin, "fx.so");
    EXPECT_EQ(options->input, "clip.mov");
    ASSERT_EQ(options->assignments.size(), 1u);
    EXPECT_EQ(options->assignments[0].name, "Boil");
    EXPECT_EQ(options->size->width, 64u);
    EXPECT_EQ(options->framesPerSecond, 30.0);
    EXPECT_EQ(options->beatsPerMinute, 90.0);
    EXPECT_TRUE(options->fixedSteps);
    EXPECT_EQ(options->commands, "-");
    EXPECT_EQ(options->shots, "out");
    EXPECT_TRUE(options->paused);
    // --system-time turns hostTime off; the default checked below is on.
    EXPECT_FALSE(options->hostTime);

    const auto defaults = ParsePlayOptions({"fx.so"});
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(defaults->input.empty());
    // framesPerSecond is optional and stays empty without --fps.
    EXPECT_FALSE(defaults->framesPerSecond) << "without --fps the input decides, as in render";
    EXPECT_FALSE(defaults->fixedSteps);
    EXPECT_FALSE(defaults->paused);
    EXPECT_TRUE(defaults->hostTime);
}

TEST(PlayOptions, RejectsWhatCannotWork)
{
    // Each case pairs arguments with a piece of the expected error; find is used, so the full
    // message may say more around that piece.
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{}, "play needs the plug-in file"},
        {{"a.so", "b.so"}, "play takes one plug-in file"},
        {{"a.so", "--set", "Boil=1..3"}, "not a ramp"},
        {{"a.so", "--fps", "0"}, "--fps needs a number above 0"},
        {{"a.so", "--fixed-steps=1"}, "--fixed-steps takes no value"},
        {{"a.so", "--size", "64"}, "--size needs WIDTHxHEIGHT"},
        {{"a.so", "--input", "-", "--commands", "-"}, "cannot both read standard input"},
        {{"a.so", "--frames", "3"}, "no option \"--frames\""},
    };
    for (const auto& entry : cases) {
        const auto options = ParsePlayOptions(entry.arguments);
        ASSERT_FALSE(options) << entry.error;
        EXPECT_NE(options.Error().find(entry.error), std::string::npos) << options.Error();
    }
}

TEST(PlayCommands, ParsesEachCommand)
{
    // The quoted name may hold spaces; the fraction is read as a float and must lie in 0..1.
    const auto slide = ParsePlayCommand("slide \"Fill Level\" 0.25");
    ASSERT_TRUE(slide && *slide);
    EXPECT_EQ((*slide)->kind, CommandKind::Slide);
    EXPECT_EQ((*slide)->name, "Fill Level");
    EXPECT_FLOAT_EQ((*slide)->fraction, 0.25f);

    // Leading spaces and a trailing carriage return, as from a file with CRLF line endings, do not
    // get into the name or label.
    const auto choose = ParsePlayCommand("  choose Mode \"Copy Input\"\r");
    ASSERT_TRUE(choose && *choose);
    EXPECT_EQ((*choose)->kind, CommandKind::Choose);
    EXPECT_EQ((*choose)->name, "Mode");
    EXPECT_EQ((*choose)->label, "Copy Input");

    const struct {
        const char* line;
        CommandKind kind;
    } simple[] = {
        {"click Reset", CommandKind::Click}, {"key s", CommandKind::Key}, {"frames 3", CommandKind::Frames},
        {"sync", CommandKind::Sync},         {"quit", CommandKind::Quit},
    };
    for (const auto& entry : simple) {
        const auto command = ParsePlayCommand(entry.line);
        ASSERT_TRUE(command && *command) << entry.line;
        EXPECT_EQ((*command)->kind, entry.kind) << entry.line;
    }
    // Key names map to CommandKey values: space pauses and escape closes.
    EXPECT_EQ((*ParsePlayCommand("key space"))->key, CommandKey::Pause);
    EXPECT_EQ((*ParsePlayCommand("key escape"))->key, CommandKey::Close);
    EXPECT_EQ((*ParsePlayCommand("frames 7"))->frames, 7u);

    // Blank lines and comments parse without error to an empty result, so a command file may
    // contain them; only the inner optional is empty.
    for (const char* nothing : {"", "   ", "# a comment"}) {
        const auto command = ParsePlayCommand(nothing);
        ASSERT_TRUE(command) << nothing;
        EXPECT_FALSE(*command) << nothing;
    }
}

// "slide Level 1.5" and "slide Level half" give the same message, so an out-of-range number and a
// word that is not a number are both refused by the 0..1 rule, and "frames 0" is refused as well.
TEST(PlayCommands, RejectsMalformedLines)
{
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"jump", "no command \"jump\""},
        {"slide Level", "usage: slide NAME FRACTION"},
        {"slide Level 1.5", "fraction 0..1"},
        {"slide Level half", "fraction 0..1"},
        {"choose Mode", "usage: choose NAME LABEL"},
        {"key q", "no key \"q\""},
        {"frames 0", "frames needs a whole number"},
        {"sync now", "usage: sync"},
        {"click \"Fill Level", "a quote is not closed"},
    };
    for (const auto& entry : cases) {
        const auto command = ParsePlayCommand(entry.line);
        ASSERT_FALSE(command) << entry.line;
        EXPECT_NE(command.Error().find(entry.error), std::string::npos) << command.Error();
    }
}

// The display name is the name plus " Shown", so tests can tell which of the two Find matched.
ParameterInfo Parameter(uint32_t index, const std::string& name, ParameterKind kind)
{
    ParameterInfo parameter;
    parameter.index = index;
    parameter.name = name;
    parameter.displayName = name + " Shown";
    parameter.kind = kind;
    return parameter;
}

// One parameter of every kind the window has a control for, and one it has none for.
std::vector<ParameterInfo> EveryKind()
{
    // Range 0..24 with default 6 and Integer 1..9 with default 3; the clamping and rounding cases
    // below are built on these bounds.
    ParameterInfo range = Parameter(0, "Boil", ParameterKind::Range);
    range.range = ffglhost::ParameterRange{0.0f, 24.0f};
    range.defaultValue = 6.0f;
    ParameterInfo whole = Parameter(1, "Count", ParameterKind::Integer);
    whole.range = ffglhost::ParameterRange{1.0f, 9.0f};
    whole.defaultValue = 3.0f;
    ParameterInfo option = Parameter(2, "Motion Mode", ParameterKind::Option);
    // The label "It's 2" holds an apostrophe, which the printed --set arguments must carry through
    // shell quoting.
    option.options = {{"Off", 0.0f}, {"Motion", 1.0f}, {"It's 2", 2.0f}};
    ParameterInfo toggle = Parameter(3, "Ground", ParameterKind::Boolean);
    ParameterInfo button = Parameter(4, "Reset", ParameterKind::Event);
    ParameterInfo text = Parameter(5, "Caption", ParameterKind::Text);
    return {range, whole, option, toggle, button, text};
}

TEST(PlayControls, EachKindGetsItsControl)
{
    const ControlKind expected[] = {ControlKind::Slider, ControlKind::WholeSlider, ControlKind::List,
                                    ControlKind::Toggle, ControlKind::Button,      ControlKind::None};
    const std::vector<ParameterInfo> parameters = EveryKind();
    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ(ControlKindFor(parameters[i]), expected[i]) << parameters[i].name;
    // An Option parameter with an empty list of options gets no control.
    ParameterInfo noOptions = Parameter(0, "Empty", ParameterKind::Option);
    EXPECT_EQ(ControlKindFor(noOptions), ControlKind::None);
}

TEST(PlayControls, SettingFollowsEachControlsRules)
{
    // The empty second argument gives no values from the plug-in, so each control starts at its
    // parameter's default.
    ParameterControls controls(EveryKind(), {});
    // Find accepts either the name ("Boil") or the display name ("Count Shown").
    Control& boil = *controls.Find("Boil");
    Control& count = *controls.Find("Count Shown");
    Control& mode = *controls.Find("Motion Mode");
    Control& ground = *controls.Find("Ground");
    Control& caption = *controls.Find("Caption");
    EXPECT_EQ(controls.Find("Nothing"), nullptr);

    // Range clamps to 0..24; Integer rounds 4.6 to 5 and clamps 12 to 9; Option rounds 1.2 to 1
    // and clamps 9 to the last option's value 2; Boolean turns 0.7 into 1 and 0.2 into 0.
    const struct {
        Control* control;
        float given;
        float kept;
    } cases[] = {
        {&boil, 30.0f, 24.0f}, {&boil, -1.0f, 0.0f}, {&boil, 7.25f, 7.25f}, {&count, 4.6f, 5.0f},
        {&count, 12.0f, 9.0f}, {&mode, 1.2f, 1.0f},  {&mode, 9.0f, 2.0f},   {&ground, 0.7f, 1.0f},
        {&ground, 0.2f, 0.0f}, {&boil, NAN, 0.0f},
    };
    for (const auto& entry : cases) {
        // The value before Set is kept for the NaN case, whose kept field is not used; Boil is
        // still 0 from the -1 case.
        const float before = entry.control->value;
        controls.Set(*entry.control, entry.given);
        if (std::isnan(entry.given))
            EXPECT_EQ(entry.control->value, before) << "a NaN changes nothing";
        else
            EXPECT_EQ(entry.control->value, entry.kept) << entry.control->parameter.name << " given " << entry.given;
    }
    // The text parameter has no control, so Set leaves its value at 0.
    controls.Set(caption, 1.0f);
    EXPECT_EQ(caption.value, 0.0f);
}

TEST(PlayControls, FramesCarryEveryValueAndAButtonOnce)
{
    // Plug-in values go by position: none for index 0 and 7 for index 1; the list ends there, so
    // the other parameters use their defaults.
    ParameterControls controls(EveryKind(), {std::nullopt, 7.0f});
    controls.Press(*controls.Find("Reset"));
    const auto first = controls.TakeFrameValues();
    ASSERT_EQ(first.size(), 5u) << "all but the text parameter";
    EXPECT_EQ(first[0].value, 6.0f) << "the default where the plug-in gave no value";
    EXPECT_EQ(first[1].value, 7.0f) << "the plug-in's own value";
    EXPECT_EQ(first[4].index, 4u);
    EXPECT_EQ(first[4].value, 1.0f);
    // A button press goes out in one frame only; the next take reports 0 again.
    EXPECT_EQ(controls.TakeFrameValues()[4].value, 0.0f);
}

TEST(PlayControls, SettingsPrintAsSetArgumentsForWhatChanged)
{
    ParameterControls controls(EveryKind(), {});
    // Nothing differs from the start values, so there are no --set arguments.
    EXPECT_TRUE(controls.SetArguments().empty());
    controls.Set(*controls.Find("Boil"), 0.1f);
    controls.Set(*controls.Find("Count"), 8.0f);
    controls.Set(*controls.Find("Motion Mode"), 2.0f);
    controls.Set(*controls.Find("Ground"), 1.0f);
    // Pressing Reset adds nothing, because a button leaves no lasting setting.
    controls.Press(*controls.Find("Reset"));
    // Boil is printed with enough digits to restore the same float, Count as a whole number, the
    // option by its label rather than its value, and Ground as 1.
    const std::vector<std::string> expected = {"--set", "Boil=0.100000001",   "--set", "Count=8",
                                               "--set", "Motion Mode=It's 2", "--set", "Ground=1"};
    EXPECT_EQ(controls.SetArguments(), expected);
    EXPECT_EQ(std::stof("0.100000001"), 0.1f) << "the printed number is the same float";

    controls.Set(*controls.Find("Boil"), 6.0f);
    // Boil is back at its default 6 and is dropped, which leaves three pairs, six words.
    EXPECT_EQ(controls.SetArguments().size(), 6u) << "back at its start value, Boil is no setting";
}

TEST(PlayControls, ShellReadsThePrintedWordsBack)
{
    // The words hold a quote, a command substitution, backticks, a backslash and an empty string,
    // and each must come back literally.
    const std::vector<std::string> words = {"--set", "Motion Mode=It's 2", "Boil=0.5", "$(touch x)", "a\"b",
                                            "`c`",   "back\\slash",        ""};
    EXPECT_EQ(ShellWord("Boil=0.5"), "Boil=0.5");
    // A word with a single quote is single-quoted, and the inner quote becomes '\'' : close the
    // quote, an escaped quote, then reopen.
    EXPECT_EQ(ShellWord("It's"), "'It'\\''s'");
    // printf '%s|' prints each argument followed by a bar, so the output shows where every word
    // starts and ends, the empty one included.
    const hosttest::ProcessResult echoed = hosttest::RunProcess("/bin/sh", {"-c", "printf '%s|' " + ShellLine(words)});
    ASSERT_EQ(echoed.exitCode, 0) << echoed.standardError;
    std::string expected;
    for (const std::string& word : words)
        expected += word + "|";
    EXPECT_EQ(echoed.standardOutput, expected);
}

TEST(PlayInput, ClipsLoopAndEndlessSourcesDoNot)
{
    const struct {
        uint64_t frame;
        std::optional<uint32_t> count;
        uint32_t shown;
    } cases[] = {
        {0, 12u, 0}, {11, 12u, 11}, {12, 12u, 0}, {29, 12u, 5}, {29, std::nullopt, 29}, {5, 1u, 0},
    };
    // The shown frame is the frame modulo the count, so frame 29 of 12 shows 5; with no count, as
    // for an endless source, the frame is shown as it is, and a one-frame clip always shows 0.
    for (const auto& entry : cases)
        EXPECT_EQ(LoopedFrame(entry.frame, entry.count), entry.shown) << entry.frame;
}

// A folder of three one-colour pictures: frame i is grey level 10 * (i + 1).
TEST(PlayInput, FolderLoopsInOrderAndTellsWhenThePictureChanges)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(::testing::TempDir()) / "play_input_loop";
    // The folder is cleared first so that files left from an earlier run cannot add pictures.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int frame = 0; frame < 3; ++frame) {
        ffglhost::RgbaImage picture = ffglhost::RgbaImage::Blank(4, 2);
        for (size_t at = 0; at < picture.pixels.size(); ++at)
            picture.pixels[at] = at % 4 == 3 ? 255 : static_cast<uint8_t>(10 * (frame + 1));
        ASSERT_TRUE(ffglhost::WritePng((folder / ("shot" + std::to_string(frame) + ".png")).string(), picture));
    }
    auto input = PlayInput::Open(folder.string(), {640, 360}, std::nullopt);
    ASSERT_TRUE(input) << input.Error();

    // Frames loop modulo 3: frame 3 shows picture 0 (level 10), 7 shows picture 1 (20) and 5 shows
    // picture 2 (30). changed is false only when the same frame is asked for twice in a row.
    const struct {
        uint64_t frame;
        bool changed;
        uint8_t level;
    } steps[] = {
        {0, true, 10}, {0, false, 10}, {2, true, 30}, {3, true, 10}, {7, true, 20}, {7, false, 20}, {5, true, 30},
    };
    std::vector<uint8_t> picture;
    for (const auto& step : steps) {
        auto changed = input->PictureAt(step.frame, picture);
        ASSERT_TRUE(changed) << changed.Error();
        EXPECT_EQ(*changed, step.changed) << "frame " << step.frame;
        ASSERT_EQ(picture.size(), 4u * 2 * 4);
        EXPECT_EQ(picture[0], step.level) << "frame " << step.frame;
    }
    fs::remove_all(folder);
}

// A stream of 1x1 pictures whose red is the frame's number, one every 20 ms as a camera
// sends them, that ends after `frames` saying why (never when empty) or when stopped.
class PacedStream : public FrameSource {
public:
    // With m_frames empty the stream never ends on its own, only through Stop.
    explicit PacedStream(std::optional<uint32_t> frames) : m_frames(frames) {}

    FrameSize Size() const override { return {1, 1}; }
    std::optional<double> FramesPerSecond() const override { return 50.0; }
    bool IsStream() const override { return true; }
    std::optional<std::string> EndedEarly() const override { return m_ended; }

    // Frame 0 returns at once, and each later call waits 20 ms, or less if Stop wakes it. Once
    // m_ended is set there is no more waiting and the last picture repeats. The end is reported
    // through EndedEarly, never through the returned status.
    ffglhost::Status Next(uint32_t frame, std::vector<uint8_t>& picture) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (frame > 0 && !m_ended) {
            // wait_for with a predicate returns true when m_stopped is true, whether it was set
            // before or during the wait, and false on timeout.
            if (m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopped; }))
                m_ended = "stopped";
            else if (m_frames && frame >= *m_frames)
                m_ended = "the sender hung up";
            else
                m_last = frame;
        }
        // The red byte is the last frame number cast to uint8_t.
        picture = {static_cast<uint8_t>(m_last), 0, 0, 255};
        return ffglhost::Status::Ok();
    }

    void Stop() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set under the mutex so the predicate in Next sees it, and then any waiting
        // call is woken.
        m_stopped = true;
        m_wake.notify_all();
    }

private:
    std::optional<uint32_t> m_frames;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    uint32_t m_last = 0;
    std::optional<std::string> m_ended;
};

// A camera is read for its newest frame: what arrived while the window drew is skipped, not
// queued; its end is an error that says why; and an endless one stops when dropped.
TEST(PlayInput, LiveFramesGiveTheNewestThenSayWhyTheyStopped)
{
    std::unique_ptr<FrameSource> live = OpenLiveFrames(std::make_unique<PacedStream>(10));
    EXPECT_EQ(live->FramesPerSecond(), std::optional<double>(50.0)) << "the stream's own rate, for the clock";
    std::vector<uint8_t> picture;
    ASSERT_TRUE(live->Next(0, picture));
    ASSERT_EQ(picture.size(), 4u);
    // Meanwhile the rest arrive and the stream ends: only the newest is left to take.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // After the long sleep, the picture for frame 1 has to be the stream's last frame, 9, not the
    // next one in line.
    ASSERT_TRUE(live->Next(1, picture));
    EXPECT_EQ(picture[0], 9) << "older frames were queued";
    const ffglhost::Status ended = live->Next(2, picture);
    ASSERT_FALSE(ended);
    // The stream's own reason from EndedEarly follows "the live input stopped: ".
    EXPECT_EQ(ended.Error(), "the live input stopped: the sender hung up");

    live = OpenLiveFrames(std::make_unique<PacedStream>(std::nullopt));
    ASSERT_TRUE(live->Next(0, picture));
    const auto dropped = std::chrono::steady_clock::now();
    live.reset();
    // The endless stream only ends when Stop is called, so reset must come back within a second,
    // well before an unstopped wait could run on.
    EXPECT_LT(std::chrono::steady_clock::now() - dropped, std::chrono::seconds(1)) << "the reader was not stopped";
}

TEST(PlayView, WholeZoomWhenTheFrameFitsElseShrunk)
{
    const struct {
        uint32_t frameWidth, frameHeight;
        int areaWidth, areaHeight;
        int width, height;
        float zoom;
    } cases[] = {
        {64, 36, 960, 720, 960, 540, 15.0f},    // the test clip, as large as whole pixels allow
        {640, 360, 960, 960, 640, 360, 1.0f},   // fits once but not twice: one to one
        {100, 10, 250, 720, 200, 20, 2.0f},     // the narrower side decides
        {1920, 1080, 960, 960, 960, 540, 0.5f}, // too large: shrunk to fit
        {64, 36, 0, -5, 1, 1, 0.015625f},       // a collapsed window keeps a pixel
    };
    // Zoom is the smaller of the two fitting ratios, floored to a whole number when at least 1:
    // 960/64 = 15 and 720/36 = 20 give 15 and 960x540, 960/640 = 1.5 gives 1, and 250/100 = 2.5
    // gives 2. Below 1 the ratio is kept, so 1920 wide gives 0.5. A collapsed area still yields
    // one pixel, at zoom 1/64.
    for (const auto& entry : cases) {
        const ViewPlacement view = PlaceView(entry.frameWidth, entry.frameHeight, entry.areaWidth, entry.areaHeight);
        EXPECT_EQ(view.width, entry.width) << entry.frameWidth << "x" << entry.frameHeight;
        EXPECT_EQ(view.height, entry.height) << entry.frameWidth << "x" << entry.frameHeight;
        EXPECT_FLOAT_EQ(view.zoom, entry.zoom) << entry.frameWidth << "x" << entry.frameHeight;
    }
}

TEST(HostClock, BarPhaseRunsOnceABarOfFourBeats)
{
    const struct {
        double seconds, beatsPerMinute;
        float phase;
    } cases[] = {
        {0.0, 120.0, 0.0f}, {0.5, 120.0, 0.25f}, {1.999, 120.0, 0.99950f}, {2.0, 120.0, 0.0f}, {3.0, 60.0, 0.75f}};
    // Phase is the fraction of a four-beat bar: 0.5 s at 120 bpm is one beat, 0.25; 1.999 s is
    // 3.998 beats, 0.9995; 2 s is four beats, which wraps to 0; 3 s at 60 bpm is 0.75.
    for (const auto& entry : cases)
        EXPECT_NEAR(BarPhase(entry.seconds, entry.beatsPerMinute), entry.phase, 1e-5f) << entry.seconds;
}

} // namespace
