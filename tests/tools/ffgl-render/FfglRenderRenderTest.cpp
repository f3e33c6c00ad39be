// ffgl-render render run as a child process: the PNG files it writes, what the plug-in
// receives (input, time, --set values) and how it fails. The solid-effect fixture shows
// exactly what arrived (it copies its input or fills a colour from its parameters); the
// real plug-in shows that a full effect renders.
#include "ChildProcess.h"
#include "FixturePlugins.h"
#include "TextAssertions.h"

#include "ffglhost/Performer.h"
#include "ffglhost/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using hosttest::RunProcess;
using hosttest::SplitLines;
using testsupport::ContainsText;

namespace {

namespace fs = std::filesystem;

// The same codes as the tool's info verb: 0 success, 1 failure while running, 2 usage error.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Small: Mesa's software renderer runs every pass on the CPU.
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 36;
// The same size as text, in the WIDTHxHEIGHT form that --size takes.
const std::string kSize = "64x36";

// The real plug-in comes from the environment; when it is unset, this text is passed where a path
// goes, so the run fails with that text in its error.
std::string RealPlugin()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    return path != nullptr ? path : "VORGLIMBO_PLUGIN is not set";
}

hosttest::ProcessResult RunFfglRender(const std::vector<std::string>& arguments)
{
    return RunProcess(hosttest::FfglRenderExecutable(), arguments);
}

// An empty folder of the test's own under the test temp folder, removed afterwards; the
// tool is pointed at a folder inside it that does not exist yet.
class ScratchFolder {
public:
    // Removes what an earlier run left under the same name, then creates the root empty.
    explicit ScratchFolder(const std::string& name) : m_root(fs::path(::testing::TempDir()) / ("ffgl_render_" + name))
    {
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    // Removes the folder and all the tool wrote into it when the test ends.
    ~ScratchFolder() { fs::remove_all(m_root); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& Root() const { return m_root; }
    // Two levels below the root and never created here, so the tool has to create nested folders;
    // usage-error tests check that it stays absent.
    fs::path Out() const { return m_root / "out" / "nested"; }

private:
    fs::path m_root;
};

// The IHDR fields of a PNG file, read from its bytes rather than through libpng, so that
// the check does not lean on the code under test.
struct PngHeader {
    // Width and height of the picture, then bit depth and colour type as single bytes.
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0; // 6: RGBA
};

// Reads the first 26 bytes: 8 signature bytes, a 4-byte chunk length, the type "IHDR" at 12..15,
// width at 16, height at 20, bit depth at 24 and colour type at 25; a shorter file or other bytes
// give nullopt.
std::optional<PngHeader> ReadPngHeader(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char bytes[26] = {};
    if (!file.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return std::nullopt;
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(signature, signature + 8, bytes) || std::string(bytes + 12, bytes + 16) != "IHDR")
        return std::nullopt;
    const auto bigEndian = [&](int at) {
        // PNG stores numbers big-endian: bytes 00 00 00 40 give 64.
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    return PngHeader{bigEndian(16), bigEndian(20), bytes[24], bytes[25]};
}

// A failed read is reported but gives an empty image so the test goes on; that image then differs
// by 256 from any real one.
ffglhost::RgbaImage LoadPng(const fs::path& path)
{
    auto image = ffglhost::ReadPng(path.string());
    EXPECT_TRUE(image) << image.Error();
    return image ? image.Take() : ffglhost::RgbaImage{};
}

// The largest difference of any channel of any pixel; images of different sizes differ by 256.
int LargestDifference(const ffglhost::RgbaImage& a, const ffglhost::RgbaImage& b)
{
    // 256 is above any channel difference, which is at most 255, so a size mismatch fails every
    // tolerance check.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return 256;
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return largest;
}

// Four zero-padded digits: frame 3 gives frame_0003.png.
std::string FrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", frame);
    return name;
}

// Needs the real plug-in; 3 frames at 64 x 36 must give 3 RGBA PNG files with 8 bits per channel
// and a contact sheet.
TEST(FfglRenderRender, WritesEveryFrameAndAContactSheetOfTheRealPlugin)
{
    const ScratchFolder folder("real_plugin");
    const hosttest::ProcessResult result =
        RunFfglRender({"render", RealPlugin(), "--out", folder.Out().string(), "--size", kSize, "--frames", "3"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;

    for (int frame = 0; frame < 3; ++frame) {
        const fs::path path = folder.Out() / FrameName(frame);
        const std::optional<PngHeader> header = ReadPngHeader(path);
        ASSERT_TRUE(header) << path;
        EXPECT_EQ(header->width, kWidth);
        EXPECT_EQ(header->height, kHeight);
        EXPECT_EQ(header->bitDepth, 8);
        EXPECT_EQ(header->colourType, 6) << "RGBA";

        // The performer on a transparent background: both ends of alpha occur.
        const ffglhost::RgbaImage image = LoadPng(path);
        int transparent = 0;
        int opaque = 0;
        // Alpha is every fourth byte, starting at byte 3.
        for (size_t i = 3; i < image.pixels.size(); i += 4) {
            transparent += image.pixels[i] == 0;
            opaque += image.pixels[i] == 255;
        }
        EXPECT_GT(transparent, 0) << path;
        EXPECT_GT(opaque, 0) << path;
    }
    // Exactly 3 frames are written: none for index 3.
    EXPECT_FALSE(fs::exists(folder.Out() / FrameName(3)));

    const fs::path sheetPath = folder.Out() / "contact_sheet.png";
    const std::optional<PngHeader> sheetHeader = ReadPngHeader(sheetPath);
    ASSERT_TRUE(sheetHeader) << sheetPath;
    // Three frames side by side in one row.
    EXPECT_GE(sheetHeader->width, 3 * kWidth);
    EXPECT_GE(sheetHeader->height, kHeight);
    EXPECT_LT(sheetHeader->height, 2 * kHeight);
    const ffglhost::RgbaImage sheet = LoadPng(sheetPath);
    // Every alpha byte of the sheet is 255.
    for (size_t i = 3; i < sheet.pixels.size(); i += 4)
        ASSERT_EQ(sheet.pixels[i], 255) << "the sheet is opaque, transparency shows as a checkerboard";

    EXPECT_TRUE(ContainsText(result.standardOutput, (folder.Out() / "contact_sheet.png").string()));
    // The progress bar is rewritten in place, ends full and is ended once.
    EXPECT_TRUE(ContainsText(result.standardError, "\r[####################]  3/3 frames"));
    EXPECT_EQ(SplitLines(result.standardError).size(), 1u) << result.standardError;
    EXPECT_TRUE(!result.standardError.empty() && result.standardError.back() == '\n');
}

// The fixture copies its input: the frames are the performer at each frame's time, upright
// (rows top to bottom) and with straight alpha, as PNG wants. --fps 4 puts frame 2 at 0.5 s.
TEST(FfglRenderRender, SendsThePerformerAtEachFramesTime)
{
    // With --fps 4, frame n is at n / 4 seconds, so frame 2 is at 0.5 s.
    const ScratchFolder folder("copy_input");
    const hosttest::ProcessResult result =
        RunFfglRender({"render", hosttest::SolidEffectFixture(), "--out", folder.Out().string(), "--size", kSize,
                       "--frames", "3", "--fps", "4", "--set", "Mode=Copy Input"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;

    for (int frame : {0, 2}) {
        // The expected frame is the performer straightened the same way the tool writes PNGs; a
        // difference of 1 allows for rounding in the round trip through the plug-in.
        const ffglhost::RgbaImage expected =
            ffglhost::StraightAlpha(ffglhost::PerformerPicture(frame / 4.0, kWidth, kHeight));
        EXPECT_LE(LargestDifference(LoadPng(folder.Out() / FrameName(frame)), expected), 1) << "frame " << frame;
    }
    EXPECT_GT(LargestDifference(LoadPng(folder.Out() / FrameName(0)), LoadPng(folder.Out() / FrameName(2))), 100)
        << "the performer moves";
}

// What a host sends per frame, in order, as the fixture logs it: time (frame / fps), tempo
// (120 bpm, the bar's phase from the time), then the frame with the performer as input.
TEST(FfglRenderRender, SendsTimeAndTempoBeforeEveryFrame)
{
    // --log makes the fixture's calls show on stderr as lines starting "plug-in: ".
    const ScratchFolder folder("host_calls");
    const hosttest::ProcessResult result =
        RunFfglRender({"render", hosttest::SolidEffectFixture(), "--out", folder.Out().string(), "--size", kSize,
                       "--frames", "3", "--fps", "4", "--log"});
    ASSERT_EQ(result.exitCode, kExitOk) << result.standardError;

    std::vector<std::string> calls;
    for (const std::string& line : SplitLines(result.standardError)) {
        // Logging replaces the progress bar, so no line holds a carriage return.
        EXPECT_EQ(line.find('\r'), std::string::npos) << "no progress line while logging";
        const std::string prefix = "plug-in: ";
        // rfind at 0 is a starts-with test; lines without the prefix are skipped.
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string call = line.substr(prefix.size());
        for (const char* kind : {"host ", "time ", "beat ", "process "}) {
            if (call.rfind(kind, 0) == 0)
                calls.push_back(call.substr(0, call.find(" fbo="))); // the framebuffer's name is GL's choice
        }
    }
    const std::string process = "process inputs=1 [0]=64x36 of 64x36";
    // At 120 bpm a beat lasts 0.5 s, so 0.25 s is half a beat, and 0.5 / 4 beats = 0.125 of a bar;
    // 0.5 s gives 0.25.
    EXPECT_EQ(calls, (std::vector<std::string>{"host ffgl-render 1.0",                 //
                                               "time 0", "beat 120 0", process,        //
                                               "time 0.25", "beat 120 0.125", process, //
                                               "time 0.5", "beat 120 0.25", process}))
        << result.standardError;
}

// red is the expected red byte: Level 2 gives 2 / 2 * 255 = 255, Level 1 gives 127.5, checked as
// 128 within 1; green 0.25 * 255 = 63.75 is checked as 64.
struct SettingCase {
    const char* what;
    std::vector<std::string> settings;
    uint8_t red;         // the fixture's solid colour is (Level / 2, 0.25, 0.75, 1)
    std::string warning; // empty: none
};

// gtest prints this name for a failing parameter instead of its raw bytes.
void PrintTo(const SettingCase& setting, std::ostream* out)
{
    *out << setting.what;
}

class FfglRenderSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(FfglRenderSetting, ReachesThePlugin)
{
    const SettingCase& setting = GetParam();
    const ScratchFolder folder("setting");
    std::vector<std::string> arguments = {
        "render", hosttest::SolidEffectFixture(), "--out", folder.Out().string(), "--size", kSize, "--frames", "1"};
    // Each assignment goes in as its own "--set" and value pair.
    for (const std::string& assignment : setting.settings)
        arguments.insert(arguments.end(), {"--set", assignment});
    const hosttest::ProcessResult result = RunFfglRender(arguments);
    ASSERT_EQ(result.exitCode, kExitOk) << setting.what << "\n" << result.standardError;

    const ffglhost::RgbaImage image = LoadPng(folder.Out() / FrameName(0));
    // The size is checked first so the loop below never reads past the pixels.
    ASSERT_EQ(image.pixels.size(), size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        ASSERT_NEAR(image.pixels[i], setting.red, 1) << setting.what << " at byte " << i;
        ASSERT_NEAR(image.pixels[i + 1], 64, 1) << setting.what;
        // A tolerance of 0 makes this an exact check for full alpha.
        ASSERT_NEAR(image.pixels[i + 3], 255, 0) << setting.what;
    }
    // With no warning expected, stderr must not hold "warning" anywhere.
    if (setting.warning.empty())
        EXPECT_FALSE(ContainsText(result.standardError, "warning")) << setting.what;
    else
        EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: warning: " + setting.warning)) << setting.what;
}

// The clamped Level=5 becomes 2, so red is 255; Mode=0.2 falls back to Solid with Level 0, so red
// is 0; of two Level values the last, 2, applies.
INSTANTIATE_TEST_SUITE_P(ByNameDisplayNameAndLabel, FfglRenderSetting,
                         ::testing::Values(
                             // "Draw Mode" is a display name the fixture tells only to an instance.
                             SettingCase{"display names and a label", {"Fill Level=2", "Draw Mode=Solid"}, 255, ""},
                             SettingCase{"names, a label in other case", {"Level=1", "Mode=solid"}, 128, ""},
                             SettingCase{"option by number, range clamped",
                                         {"Mode=0", "Level=5"},
                                         255,
                                         "Level=5 is outside 0 .. 2; using 2"},
                             SettingCase{"option number between labels",
                                         {"Level=0", "Mode=0.2"},
                                         0,
                                         "Mode=0.2 is no option's value; using \"Solid\" (0)"},
                             SettingCase{"a later value wins", {"Level=0", "Level=2", "Mode=Solid"}, 255, ""}));

// The real plug-in's framework options by label, and a display name with a blank.
TEST(FfglRenderRender, SetsTheRealPluginsParametersByNameDisplayNameAndLabel)
{
    // Mixes names with underscores, display names with a blank, option labels, and the --set=VALUE
    // form.
    const ScratchFolder folder("real_settings");
    const hosttest::ProcessResult result =
        RunFfglRender({"render", RealPlugin(), "--out", folder.Out().string(), "--size", kSize, "--frames", "1",
                       "--set", "Render_Scale=50%", "--set=Motion Mode=Motion", "--set", "Volume 3D=0.5", "--set",
                       "Material=Sparks", "--set", "Outline=0.3"});
    EXPECT_EQ(result.exitCode, kExitOk) << result.standardError;
    EXPECT_FALSE(ContainsText(result.standardError, "warning"));
    EXPECT_TRUE(fs::exists(folder.Out() / FrameName(0)));
}

struct FailureCase {
    const char* what;
    // what names the case in messages; errorText must appear somewhere in stderr.
    std::vector<std::string> arguments; // after "render --out FOLDER"
    int exitCode;
    std::string errorText;
};

void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.what;
}

class FfglRenderRenderFailure : public ::testing::TestWithParam<FailureCase> {};

// Failures print one line (usage errors add the usage line), nothing on stdout, and a
// usage error writes nothing, not even the folder.
TEST_P(FfglRenderRenderFailure, ExitsWithItsCodeAndSaysWhy)
{
    const FailureCase& failure = GetParam();
    const ScratchFolder folder("failure");
    // Every case gets "render --out FOLDER" in front, so the output folder is always given.
    std::vector<std::string> arguments = {"render", "--out", folder.Out().string()};
    arguments.insert(arguments.end(), failure.arguments.begin(), failure.arguments.end());
    const hosttest::ProcessResult result = RunFfglRender(arguments);

    EXPECT_EQ(result.exitCode, failure.exitCode) << failure.what << "\n" << result.standardError;
    EXPECT_EQ(result.standardOutput, "") << failure.what;
    // rfind at 0 checks that stderr starts with the tool's name.
    EXPECT_EQ(result.standardError.rfind("ffgl-render: ", 0), 0u) << failure.what;
    EXPECT_TRUE(ContainsText(result.standardError, failure.errorText)) << failure.what;
    if (failure.exitCode == kExitUsage) {
        EXPECT_TRUE(ContainsText(result.standardError, "usage: ffgl-render render PLUGIN")) << failure.what;
        // A usage error creates no output folder, not even the nested one.
        EXPECT_FALSE(fs::exists(folder.Out())) << failure.what;
    } else {
        EXPECT_EQ(SplitLines(result.standardError).size(), 1u) << failure.what << "\n" << result.standardError;
    }
}

// Wraps options around the real plug-in with a valid size and frame count, so only the option
// under test is wrong.
std::vector<std::string> Render(std::vector<std::string> options)
{
    std::vector<std::string> arguments = {RealPlugin(), "--size", kSize, "--frames", "1"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

// Usage cases cover each option's bad values and unknown names; the fixture case lists parameters
// it names only to instances. Code 1 cases need a file to load or to initialise.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, FfglRenderRenderFailure,
    ::testing::Values(
        FailureCase{"no plug-in", {"--frames", "2"}, kExitUsage, "render needs the plug-in file"},
        FailureCase{"two plug-ins", {"a.so", "b.so"}, kExitUsage, "render takes one plug-in file"},
        FailureCase{"unknown option", Render({"--colour", "red"}), kExitUsage, "no option \"--colour\""},
        FailureCase{"option without value", {RealPlugin(), "--frames"}, kExitUsage, "--frames needs a value"},
        FailureCase{"size without height", Render({"--size", "64"}), kExitUsage, "--size needs WIDTHxHEIGHT"},
        FailureCase{"size zero", Render({"--size", "0x36"}), kExitUsage, "--size needs WIDTHxHEIGHT"},
        FailureCase{"size with a sign", Render({"--size=64x-36"}), kExitUsage, "--size needs WIDTHxHEIGHT"},
        FailureCase{"size too large", Render({"--size", "64x99999"}), kExitUsage, "--size needs WIDTHxHEIGHT"},
        FailureCase{"no frames", Render({"--frames", "0"}), kExitUsage, "--frames needs a whole number"},
        FailureCase{"fractional frames", Render({"--frames", "2.5"}), kExitUsage, "--frames needs a whole number"},
        FailureCase{"fps zero", Render({"--fps", "0"}), kExitUsage, "--fps needs a number above 0"},
        FailureCase{"fps not a number", Render({"--fps", "fast"}), kExitUsage, "--fps needs a number above 0"},
        FailureCase{"set without value", Render({"--set", "Outline="}), kExitUsage, "--set needs NAME=VALUE"},
        FailureCase{"set without name", Render({"--set", "=1"}), kExitUsage, "--set needs NAME=VALUE"},
        FailureCase{"unknown parameter", Render({"--set", "Glow=1"}), kExitUsage,
                    "no parameter \"Glow\"; parameters: Outline, Stars, Lines, Scribble, Boil, Hue, Volume_3D, Mix, "
                    "Motion_Mode, Motion, Motion_Sens, Motion_Decay, Studio_3D, Debris, Collide, Ground, Material, "
                    "Edge_Smooth, Inertia, Scope, Mask_Source, Luma_Key, Render_Scale, Plate_Memory, Capture_Plate, "
                    "Show_Mask"},
        FailureCase{"unknown label", Render({"--set", "Render Scale=60%"}), kExitUsage,
                    "\"Render_Scale\" has no option \"60%\"; options: Auto, Full, 75%, 50%"},
        FailureCase{"range given a word", Render({"--set", "Boil=fast"}), kExitUsage,
                    "\"Boil\" needs a number in 0 .. 24, not \"fast\""},
        FailureCase{"unknown parameter of a plug-in that names some only to instances",
                    {hosttest::SolidEffectFixture(), "--size", kSize, "--set", "Glow=1"},
                    kExitUsage,
                    "no parameter \"Glow\"; parameters: Level, Mode"},
        FailureCase{
            "missing plug-in", {"/nonexistent/plugin.so"}, kExitFailure, "no such file: /nonexistent/plugin.so"},
        FailureCase{"initialisation fails, with the plug-in's log line",
                    {hosttest::FailingInitFixture()},
                    kExitFailure,
                    "the plug-in logged: fixture refuses to initialise"}));

// The output path is an existing file, so the tool cannot create its folder and must fail with one
// line naming the path.
TEST(FfglRenderRender, FailsWhenTheOutputFolderIsAFile)
{
    const ScratchFolder folder("out_is_file");
    const fs::path file = folder.Root() / "taken";
    std::ofstream(file) << "not a folder\n";
    const hosttest::ProcessResult result =
        RunFfglRender({"render", hosttest::SolidEffectFixture(), "--size", kSize, "--out", file.string()});
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_TRUE(ContainsText(result.standardError, "ffgl-render: " + file.string() + " is a file, not a folder"));
    EXPECT_EQ(SplitLines(result.standardError).size(), 1u) << result.standardError;
}

} // namespace
