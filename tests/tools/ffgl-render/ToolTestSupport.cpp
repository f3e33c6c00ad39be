/*
 * Supports the ffgl-render tests. It runs the tool directly, with a chosen PATH, or in the
 * background with its output captured in files. It also builds and compares small RGBA pictures,
 * writes PNG and JPEG inputs, and reads video back through ffmpeg and ffprobe. BackgroundRun
 * starts the tool with posix_spawn and keeps its pid. Finish reaps the process and reads back both
 * output files, and the destructor kills and reaps a run the test left going. ScratchFolder
 * empties its folder when built and deletes it when destroyed. The picture helpers treat every
 * pixel as four bytes reached through RgbaImage::Pixel.
 */
#include "ToolTestSupport.h"

#include "ffglhost/PngFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// posix_spawn takes the environment explicitly, and POSIX does not require a header to declare
// environ, so it is declared here and passed on unchanged.
extern char** environ;

namespace tooltest {

std::string RealPlugin()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    // When the variable is unset, the message itself becomes the returned path, so callers get
    // text that names the variable instead of a null pointer.
    return path != nullptr ? path : "VORGLIMBO_PLUGIN is not set";
}

hosttest::ProcessResult RunFfglRender(const std::vector<std::string>& arguments)
{
    return hosttest::RunProcess(FfglRender(), arguments);
}

hosttest::ProcessResult RunFfglRenderWithPath(const std::string& path, const std::vector<std::string>& arguments)
{
    // env treats its leading NAME=value word as an assignment for the program it runs next. So
    // only the tool sees the new PATH; this process keeps its own.
    std::vector<std::string> words = {"PATH=" + path, FfglRender()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return hosttest::RunProcess("/usr/bin/env", words);
}

BackgroundRun::BackgroundRun(const std::vector<std::string>& arguments, const fs::path& folder, int input)
    : m_output(folder / "stdout.txt"), m_errors(folder / "stderr.txt")
{
    // posix_spawn, unlike posix_spawnp, does not search PATH, so words[0] is used as the tool's
    // path exactly as given.
    std::vector<std::string> words = {FfglRender()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings held by words, so words must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the child. Without a given input, standard input is /dev/null, so
    // the tool never reads the test's own input.
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files rather than pipes, so the test never has to drain them while the tool
    // runs. O_TRUNC empties files left by an earlier run in the same folder.
    posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // If the spawn fails, m_pid stays -1. Started() then reports false, and Signal, Finish and the
    // destructor leave processes alone.
    if (posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ) == 0)
        m_pid = pid;
    // The actions are released whether or not the spawn succeeded.
    posix_spawn_file_actions_destroy(&actions);
}

BackgroundRun::~BackgroundRun()
{
    // A run that was already finished has m_pid -1 and is skipped. Otherwise SIGKILL ends it and
    // Finish reaps it, so no zombie is left.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        Finish();
    }
}

bool BackgroundRun::HasChildProcess() const
{
    // Linux lists the main thread's child pids in /proc/<pid>/task/<pid>/children, separated by
    // spaces. Reading any word means at least one child exists.
    const std::string pid = std::to_string(m_pid);
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    std::string child;
    // The m_pid check makes a run that never started or has finished report false, even though the
    // file was opened first.
    return m_pid > 0 && static_cast<bool>(children >> child);
}

void BackgroundRun::Signal(int signal)
{
    if (m_pid > 0)
        kill(m_pid, signal);
}

hosttest::ProcessResult BackgroundRun::Finish()
{
    hosttest::ProcessResult result;
    int status = 0;
    // exitCode is set only for a normal exit. Death by a signal, such as the destructor's SIGKILL,
    // or a failed waitpid leaves it as ProcessResult initialises it.
    if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    // Resetting the pid keeps a second Finish or the destructor from waiting or killing again; the
    // files are still read on each call.
    m_pid = -1;
    // Reads the whole file in binary, so bytes arrive unchanged; a missing file gives an empty
    // string.
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    result.standardOutput = read(m_output);
    result.standardError = read(m_errors);
    return result;
}

bool WaitUntil(const std::function<bool()>& condition)
{
    // The condition is checked before any sleep and then about every 20 ms. A condition that
    // already holds returns true at once, and one that never holds fails after about 3000 checks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The folder is named from the test's name alone, so a rerun of the same test reuses the same
// path.
ScratchFolder::ScratchFolder(const std::string& name) : m_root(fs::path(::testing::TempDir()) / ("ffgl_tool_" + name))
{
    // The folder is removed first so that it starts empty even when an earlier, aborted run left
    // files in it.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload reports failure without throwing, so a deletion that fails cannot
    // throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

ffglhost::RgbaImage Filled(uint32_t width, uint32_t height, Rgba colour)
{
    return Quadrants(width, height, {colour, colour, colour, colour});
}

ffglhost::RgbaImage Quadrants(uint32_t width, uint32_t height, const std::array<Rgba, 4>& colours)
{
    ffglhost::RgbaImage image = ffglhost::RgbaImage::Blank(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The top half uses colours 0 and 1, the bottom half 2 and 3, and the right half adds
            // 1. For width 5 and height 3, x 0..1 is left and x 2..4 is right, y 0 is top and y
            // 1..2 is bottom. Odd sizes give the extra column or row to the right or bottom.
            const Rgba& colour = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            std::copy(colour.begin(), colour.end(), image.Pixel(x, y));
        }
    }
    return image;
}

Rgba PixelAt(const ffglhost::RgbaImage& image, uint32_t x, uint32_t y)
{
    const uint8_t* pixel = image.Pixel(x, y);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void SavePng(const fs::path& path, const ffglhost::RgbaImage& image)
{
    const ffglhost::Status written = ffglhost::WritePng(path.string(), image);
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test carries on
    // unless it checks for a fatal failure.
    ASSERT_TRUE(written) << written.Error();
}

void SaveJpeg(const fs::path& path, const ffglhost::RgbaImage& image, bool grey)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    // On failure this returns before any libjpeg setup, leaving nothing to destroy.
    ASSERT_NE(file, nullptr) << path;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // With libjpeg's standard error manager, a fatal compression error prints a message and exits
    // the process.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = grey ? 1 : 4;
    // JCS_EXT_RGBA is libjpeg-turbo's four-byte input, whose fourth byte is ignored. This lets
    // whole RGBA rows go in unchanged.
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGBA;
    // jpeg_set_defaults picks the file's colour space from in_color_space, so that field must be
    // set first.
    jpeg_set_defaults(&info);
    // TRUE forces baseline quantisation tables, which are limited to 8-bit values.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The row is sized at four bytes a pixel even in grey mode, where only the first width bytes
    // are filled.
    std::vector<uint8_t> row(size_t(image.width) * 4);
    while (info.next_scanline < info.image_height) {
        const uint8_t* source = image.Pixel(0, info.next_scanline);
        if (grey) {
            for (uint32_t x = 0; x < image.width; ++x)
                row[x] = source[x * 4];
        } else {
            std::copy(source, source + row.size(), row.begin());
        }
        JSAMPROW rows[1] = {row.data()};
        // jpeg_write_scanlines advances next_scanline, which ends the loop after the last row.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The file is closed only after jpeg_finish_compress has flushed its last bytes through the
    // stdio destination.
    std::fclose(file);
}

ffglhost::RgbaImage LoadPng(const fs::path& path)
{
    auto image = ffglhost::ReadPng(path.string());
    // EXPECT rather than ASSERT so that the function still returns a value; on failure it returns
    // an empty image.
    EXPECT_TRUE(image) << image.Error();
    return image ? image.Take() : ffglhost::RgbaImage{};
}

int LargestDifference(const ffglhost::RgbaImage& a, const ffglhost::RgbaImage& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return 256;
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return largest;
}

ffglhost::RgbaImage Premultiplied(const ffglhost::RgbaImage& straight)
{
    ffglhost::RgbaImage result = straight;
    // The loop steps one pixel at a time and scales only channels 0 to 2; alpha is kept.
    for (size_t i = 0; i < result.pixels.size(); i += 4) {
        for (int channel = 0; channel < 3; ++channel)
            result.pixels[i + channel] =
                static_cast<uint8_t>(std::lround(result.pixels[i + channel] * result.pixels[i + 3] / 255.0));
    }
    return result;
}

std::string FrameName(int frame)
{
    char name[32];
    // %04d pads to four digits: frame 7 gives frame_0007.png, and frame 12345 gives
    // frame_12345.png, wider but not cut.
    std::snprintf(name, sizeof name, "frame_%04d.png", frame);
    return name;
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    // Every entry is listed, not only PNG files, and subfolders are not entered.
    // directory_iterator throws if the folder is missing.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted. Zero-padded frame names then come
    // in frame order.
    std::sort(names.begin(), names.end());
    return names;
}

bool HaveFfmpeg()
{
    // Only these fixed paths are checked, not a PATH search.
    return fs::exists("/usr/bin/ffmpeg") && fs::exists("/usr/bin/ffprobe");
}

void RunFfmpeg(const std::vector<std::string>& arguments)
{
    // -y overwrites existing output files instead of asking, which would otherwise stall a run
    // that has no terminal.
    std::vector<std::string> words = {"-v", "error", "-y"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const hosttest::ProcessResult result = hosttest::RunProcess("/usr/bin/ffmpeg", words);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
}

std::vector<ffglhost::RgbaImage> DecodeVideo(const fs::path& path, bool vpxAlpha)
{
    // ffprobe prints "width,height" for the first video stream, with no section name.
    const hosttest::ProcessResult probe =
        hosttest::RunProcess("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                  "stream=width,height", "-of", "csv=p=0", path.string()});
    EXPECT_EQ(probe.exitCode, 0) << probe.standardError;
    uint32_t width = 0, height = 0;
    char comma = 0;
    // The comma is read into a char. "320,240\n" gives 320 and 240, and text that does not parse
    // leaves zeros behind.
    std::istringstream(probe.standardOutput) >> width >> comma >> height;
    if (width == 0 || height == 0) {
        ADD_FAILURE() << "no video size in " << path << ": " << probe.standardOutput;
        return {};
    }
    std::vector<std::string> arguments = {"-v", "error"};
    if (vpxAlpha)
        arguments.insert(arguments.end(), {"-c:v", "libvpx-vp9"});
    // Raw RGBA frames are written back to back on standard output with no header, each width *
    // height * 4 bytes.
    arguments.insert(arguments.end(), {"-i", path.string(), "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"});
    const hosttest::ProcessResult decoded = hosttest::RunProcess("/usr/bin/ffmpeg", arguments);
    EXPECT_EQ(decoded.exitCode, 0) << decoded.standardError;
    const size_t frameBytes = size_t(width) * height * 4;
    std::vector<ffglhost::RgbaImage> frames;
    // Only whole frames are kept. With 4x2 frames of 32 bytes each, 100 bytes of output give 3
    // frames, and 4 bytes are dropped.
    for (size_t at = 0; at + frameBytes <= decoded.standardOutput.size(); at += frameBytes) {
        ffglhost::RgbaImage frame = ffglhost::RgbaImage::Blank(width, height);
        std::copy(decoded.standardOutput.begin() + at, decoded.standardOutput.begin() + at + frameBytes,
                  frame.pixels.begin());
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace tooltest
