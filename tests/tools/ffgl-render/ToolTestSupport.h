// What the tool's tests share: the programs and plug-ins under test, scratch folders,
// small pictures, and video made and read back with ffmpeg.
#pragma once

#include "ChildProcess.h"

#include "ffglhost/RgbaImage.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tooltest {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Paths set by CMake.
inline const char* FfglRender()
{
    return TOOLTEST_FFGL_RENDER;
}
// Fills (Level / 2, 0.25, 0.75, 1) with Mode=Solid, copies its input with Mode="Copy Input"
// (the default), and logs every call.
inline const char* SolidFixture()
{
    return TOOLTEST_SOLID_FIXTURE;
}
// Kit-made: red = time / 5100 s, green = deltaTime / 5100 s.
inline const char* TimeColourPlugin()
{
    return TOOLTEST_TIME_COLOUR;
}
inline const char* KitPassThroughPlugin()
{
    return TOOLTEST_KIT_PASSTHROUGH;
}
// Kit-made: writes lines on its standard error during frames (ChatterPlugin.cpp).
inline const char* ChatterPlugin()
{
    return TOOLTEST_CHATTER;
}
// Kit-made: prints stage-time lines like the framework's when FX_PASS_TIMES is set at load,
// whose values tell which frames they follow (StageTimesPlugin.cpp).
inline const char* StageTimesPlugin()
{
    return TOOLTEST_STAGE_TIMES;
}
// Its shader does not compile.
inline const char* BrokenPlugin()
{
    return TOOLTEST_BROKEN;
}
// Vor Glimbo itself.
std::string RealPlugin();

hosttest::ProcessResult RunFfglRender(const std::vector<std::string>& arguments);
// With PATH set to `path` (to hide ffmpeg, or to put a fake one first).
hosttest::ProcessResult RunFfglRenderWithPath(const std::string& path, const std::vector<std::string>& arguments);

// ffgl-render running beside the test, its standard output and error going to files in
// `folder`, so that the test can signal it mid-run. Its standard input is `input` (a pipe
// the test writes into), else nothing.
class BackgroundRun {
public:
    BackgroundRun(const std::vector<std::string>& arguments, const fs::path& folder, int input = -1);
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    bool Started() const { return m_pid > 0; }
    // True once it has started a program of its own (ffmpeg): it is past its setup then.
    bool HasChildProcess() const;
    void Signal(int signal);
    // Waits for its end.
    hosttest::ProcessResult Finish();

private:
    fs::path m_output;
    fs::path m_errors;
    int m_pid = -1;
};

// Waits up to a minute for the condition; false if it never held.
bool WaitUntil(const std::function<bool()>& condition);

// An empty folder of the test's own, removed afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& Path() const { return m_root; }
    fs::path operator/(const std::string& name) const { return m_root / name; }

private:
    fs::path m_root;
};

using Rgba = std::array<uint8_t, 4>;

ffglhost::RgbaImage Filled(uint32_t width, uint32_t height, Rgba colour);
// Top left, top right, bottom left, bottom right: a picture that shows any flip.
ffglhost::RgbaImage Quadrants(uint32_t width, uint32_t height, const std::array<Rgba, 4>& colours);
Rgba PixelAt(const ffglhost::RgbaImage& image, uint32_t x, uint32_t y);

void SavePng(const fs::path& path, const ffglhost::RgbaImage& image);
// Colour (or, with grey, one channel) at the highest quality; alpha is dropped.
void SaveJpeg(const fs::path& path, const ffglhost::RgbaImage& image, bool grey = false);
ffglhost::RgbaImage LoadPng(const fs::path& path);

// The largest difference of any channel of any pixel; 256 for pictures of other sizes.
int LargestDifference(const ffglhost::RgbaImage& a, const ffglhost::RgbaImage& b);
// Straight colour premultiplied, as the plug-in sees it; pictures that premultiply to the
// same bytes hold the same picture, however their invisible colour differs.
ffglhost::RgbaImage Premultiplied(const ffglhost::RgbaImage& straight);

std::string FrameName(int frame);
// The PNG files a render wrote into the folder, by name.
std::vector<std::string> FilesIn(const fs::path& folder);

// ffmpeg and ffprobe are on the PATH.
bool HaveFfmpeg();
// Runs ffmpeg with these arguments after "-v error -y"; fails the test when it fails.
void RunFfmpeg(const std::vector<std::string>& arguments);
// Every frame of a video, decoded to RGBA (straight alpha). VP8/VP9 with alpha are read
// with libvpx, which keeps it.
std::vector<ffglhost::RgbaImage> DecodeVideo(const fs::path& path, bool vpxAlpha = false);

} // namespace tooltest
