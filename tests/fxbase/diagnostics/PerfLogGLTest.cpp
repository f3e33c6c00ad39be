// The performance log on a real context, with a clock stepped by the test and folders of
// its own. GLEW's query entry points are wrapped so that the test decides what each GPU
// timestamp says and when it becomes available; the real calls still run, so query
// objects, names and GL errors are real.
#include "fxbase/diagnostics/PerfLog.h"

#include "GlTest.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace fx;

namespace {

namespace fs = std::filesystem;

// ---- Scripted GPU timestamps ---------------------------------------------------------------

struct ScriptedGpu {
    uint64_t clockNs = 0;     // what the next timestamp reads
    bool holdResults = false; // results report "not available" while set
    std::map<GLuint, uint64_t> stamps;
    std::set<GLuint> reportedAvailable;
    int stampCalls = 0;
    int genCalls = 0;
    int waits = 0; // results read before they were reported available
    std::vector<GLuint> generated;
};

ScriptedGpu* g_gpu = nullptr;
PFNGLQUERYCOUNTERPROC g_realQueryCounter = nullptr;
PFNGLGENQUERIESPROC g_realGenQueries = nullptr;

void GLAPIENTRY ScriptedQueryCounter(GLuint id, GLenum target)
{
    ++g_gpu->stampCalls;
    g_gpu->stamps[id] = g_gpu->clockNs;
    g_gpu->reportedAvailable.erase(id);
    g_realQueryCounter(id, target);
}

void GLAPIENTRY ScriptedGenQueries(GLsizei count, GLuint* ids)
{
    ++g_gpu->genCalls;
    g_realGenQueries(count, ids);
    g_gpu->generated.assign(ids, ids + count);
}

void GLAPIENTRY ScriptedGetQueryObjectiv(GLuint id, GLenum name, GLint* value)
{
    ASSERT_EQ(name, GLenum(GL_QUERY_RESULT_AVAILABLE));
    const bool available = !g_gpu->holdResults && g_gpu->stamps.count(id) != 0;
    if (available)
        g_gpu->reportedAvailable.insert(id);
    *value = available ? GL_TRUE : GL_FALSE;
}

void GLAPIENTRY ScriptedGetQueryObjectui64v(GLuint id, GLenum name, GLuint64* value)
{
    ASSERT_EQ(name, GLenum(GL_QUERY_RESULT));
    if (g_gpu->reportedAvailable.count(id) == 0)
        ++g_gpu->waits;
    *value = g_gpu->stamps[id];
}

class ScriptedGpuScope {
public:
    explicit ScriptedGpuScope(ScriptedGpu& gpu)
        : queryCounter(glQueryCounter), genQueries(glGenQueries), getiv(glGetQueryObjectiv),
          getui64v(glGetQueryObjectui64v)
    {
        g_gpu = &gpu;
        g_realQueryCounter = glQueryCounter;
        g_realGenQueries = glGenQueries;
        __glewQueryCounter = ScriptedQueryCounter;
        __glewGenQueries = ScriptedGenQueries;
        __glewGetQueryObjectiv = ScriptedGetQueryObjectiv;
        __glewGetQueryObjectui64v = ScriptedGetQueryObjectui64v;
    }
    ~ScriptedGpuScope()
    {
        __glewQueryCounter = queryCounter;
        __glewGenQueries = genQueries;
        __glewGetQueryObjectiv = getiv;
        __glewGetQueryObjectui64v = getui64v;
        g_gpu = nullptr;
    }
    ScriptedGpuScope(const ScriptedGpuScope&) = delete;
    ScriptedGpuScope& operator=(const ScriptedGpuScope&) = delete;

private:
    PFNGLQUERYCOUNTERPROC queryCounter;
    PFNGLGENQUERIESPROC genQueries;
    PFNGLGETQUERYOBJECTIVPROC getiv;
    PFNGLGETQUERYOBJECTUI64VPROC getui64v;
};

// ---- A world the test controls ---------------------------------------------------------------

// The clock, the switch variable and the candidate list are the test's; file status and
// writes are real. The time stamp shows the clock, so that each line tells when it was
// written.
class TestSystem : public PerfLogSystem {
public:
    double now = 0.0;
    bool switchSet = false;
    std::vector<std::string> folders;

    double MonotonicSeconds() override { return now; }
    void FormatLocalTime(char (&stamp)[32]) override { std::snprintf(stamp, sizeof stamp, "t=%.3f", now); }
    bool LogSwitchSet() override { return switchSet; }
    const std::vector<std::string>& BrandFolders() override { return folders; }
    std::string_view PluginName() override { return "Vor Glimbo"; }
};

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/perf_log_test_XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string path;
};

std::vector<std::string> ReadLines(const std::string& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadText(const std::string& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// "t=15.125" of each line: when it was written.
std::vector<std::string> WriteTimes(const std::string& file)
{
    std::vector<std::string> times;
    for (const std::string& line : ReadLines(file))
        times.push_back(line.substr(0, line.find("  ")));
    return times;
}

void Touch(const std::string& path)
{
    std::ofstream(path).put('\n');
}

class PerfLogTest : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // After the context, whose creation loads the real entry points.
        gpuScope.emplace(gpu);
        ASSERT_FALSE(root.path.empty());
        for (const char* name : {"one", "two", "three"}) {
            fs::create_directory(root.path + "/" + name);
            system.folders.push_back(Folder(name));
        }
    }
    void TearDown() override
    {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        log.ReleaseQueries();
        gpuScope.reset();
    }

    std::string Folder(const char* name) const { return root.path + "/" + name + "/"; }
    std::string LogFile(const char* name) const { return Folder(name) + "perf.log"; }

    // One Render: begin at `start`, `cpuSeconds` of work, a frame that took `gpuMs` on the GPU.
    void Frame(double start, double cpuSeconds = 0.125, double gpuMs = 1.0, int width = 1920, int height = 1080,
               float scale = 1.0f)
    {
        system.now = start;
        gpu.clockNs = uint64_t(start * 1e9);
        log.FrameBegin();
        gpu.clockNs += uint64_t(gpuMs * 1e6);
        system.now = start + cpuSeconds;
        log.FrameEnd(width, height, scale);
    }

    TemporaryFolder root;
    TestSystem system;
    ScriptedGpu gpu;
    std::optional<ScriptedGpuScope> gpuScope;
    PerfLog log{system};
};

// ---- Switching on and where the lines go ------------------------------------------------------

TEST_F(PerfLogTest, SwitchDecidesWhetherAndWhereLinesGo)
{
    struct Case {
        const char* name;
        bool switchSet;
        std::vector<const char*> markers;
        bool markerIsFolder;
        const char* expectedFolder; // null: logging stays off
    };
    const Case cases[] = {
        {"nothing", false, {}, false, nullptr},
        {"marker in the first candidate", false, {"one"}, false, "one"},
        {"marker in the third candidate", false, {"three"}, false, "three"},
        {"a folder as the marker", false, {"two"}, true, "two"},
        {"the first marker wins", false, {"two", "three"}, false, "two"},
        {"FX_PERF alone: the first candidate", true, {}, false, "one"},
        {"FX_PERF and a marker: the marker's folder", true, {"three"}, false, "three"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerfLog caseLog(system);
        system.switchSet = c.switchSet;
        for (const char* folder : {"one", "two", "three"}) {
            fs::remove_all(Folder(folder) + "perf_on");
            fs::remove(LogFile(folder));
        }
        for (const char* folder : c.markers) {
            if (c.markerIsFolder)
                fs::create_directory(Folder(folder) + "perf_on");
            else
                Touch(Folder(folder) + "perf_on");
        }
        const int gensBefore = gpu.genCalls;
        for (int second = 0; second <= 6; ++second) {
            system.now = second;
            caseLog.FrameBegin();
            system.now = second + 0.125;
            caseLog.FrameEnd(1920, 1080, 1.0f);
        }
        EXPECT_EQ(caseLog.Enabled(), c.expectedFolder != nullptr);
        for (const char* folder : {"one", "two", "three"}) {
            SCOPED_TRACE(folder);
            const bool expected = c.expectedFolder && std::string(folder) == c.expectedFolder;
            EXPECT_EQ(WriteTimes(LogFile(folder)),
                      expected ? std::vector<std::string>{"t=5.125"} : std::vector<std::string>{});
        }
        // Switched off, the log makes no GL call at all.
        EXPECT_EQ(gpu.genCalls - gensBefore, c.expectedFolder ? 1 : 0);
        caseLog.ReleaseQueries();
    }
}

TEST_F(PerfLogTest, WholeLineWhenOneFrameSpansTheInterval)
{
    system.switchSet = true;
    // Switched on at 100; the frame's end at 105 is due. Its GPU stamps are read only at
    // the next frame's begin, so this line has no GPU sample.
    Frame(100.0, 5.0, 2.0, 1920, 1080, 0.75f);
    Frame(106.0, 0.5, 4.0);                  // not due before 110
    Frame(110.0, 0.25, 1.0, 640, 360, 1.0f); // two frames since 105, GPU samples of 2 and 4 ms
    EXPECT_EQ(ReadText(LogFile("one")),
              "t=105.000  Vor Glimbo         1920x1080  scale  75%    0.2 fps  gpu  -1.00 ms (max   0.00)"
              "  cpu 5000.00 ms (max 5000.00)\n"
              "t=110.250  Vor Glimbo          640x360   scale 100%    0.4 fps  gpu   3.00 ms (max   4.00)"
              "  cpu 375.00 ms (max 500.00)\n");
}

TEST_F(PerfLogTest, OneLineEveryFiveSeconds)
{
    system.switchSet = true;
    for (double t = 10.0; t <= 30.0; t += 0.5)
        Frame(t);
    const std::vector<std::string> lines = ReadLines(LogFile("one"));
    ASSERT_EQ(WriteTimes(LogFile("one")), (std::vector<std::string>{"t=15.125", "t=20.125", "t=25.125", "t=30.125"}));
    // The first interval runs from switching on (10.0) and holds 11 frames; the next ones
    // from the previous line and hold 10. GPU results trail by one frame.
    EXPECT_NE(lines[0].find("    2.1 fps  gpu   1.00 ms (max   1.00)  cpu 125.00 ms (max 125.00)"), std::string::npos)
        << lines[0];
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find("    2.0 fps  gpu   1.00 ms"), std::string::npos) << lines[i];
}

TEST_F(PerfLogTest, FramesRarerThanTheIntervalEachWriteALine)
{
    system.switchSet = true;
    for (double t : {0.0, 7.0, 14.0})
        Frame(t);
    const std::vector<std::string> lines = ReadLines(LogFile("one"));
    ASSERT_EQ(WriteTimes(LogFile("one")), (std::vector<std::string>{"t=7.125", "t=14.125"}));
    EXPECT_NE(lines[0].find("    0.3 fps"), std::string::npos) << lines[0]; // 2 frames in 7.125 s
    EXPECT_NE(lines[1].find("    0.1 fps"), std::string::npos) << lines[1]; // 1 frame in 7 s
}

TEST_F(PerfLogTest, RemovingTheMarkerStopsAtTheNextCheckAndReturningRestarts)
{
    const std::string marker = Folder("two") + "perf_on";
    Touch(marker);
    std::vector<bool> enabledAfter;
    int stampsWhileOff = 0;
    for (int second = 0; second <= 25; ++second) {
        if (second == 7)
            fs::remove(marker); // after the check at 6
        if (second == 14)
            Touch(marker); // before the check at 15
        const int stampsBefore = gpu.stampCalls;
        Frame(second);
        enabledAfter.push_back(log.Enabled());
        if (!log.Enabled())
            stampsWhileOff += gpu.stampCalls - stampsBefore;
    }
    // Checks run at 0, 3, 6, 9, 12, 15...: off from 9, on again from 15.
    for (int second = 0; second <= 25; ++second)
        EXPECT_EQ(enabledAfter[second], second < 9 || second >= 15) << second;
    EXPECT_EQ(stampsWhileOff, 0);
    // The line due at 10.125 never comes; the restart at 15 makes the next one due at 20.
    const std::vector<std::string> lines = ReadLines(LogFile("two"));
    ASSERT_EQ(WriteTimes(LogFile("two")), (std::vector<std::string>{"t=5.125", "t=20.125", "t=25.125"}));
    // 6 frames (15..20) since the restart, none from before it.
    EXPECT_NE(lines[1].find("    1.2 fps"), std::string::npos) << lines[1];
    EXPECT_TRUE(ReadLines(LogFile("one")).empty());
}

TEST_F(PerfLogTest, MissingFolderLosesTheLineAndIsNeverCreated)
{
    system.switchSet = true;
    const std::string missing = root.path + "/missing/";
    system.folders = {missing, Folder("two")};
    for (int second = 0; second <= 10; ++second) {
        if (second == 7) {
            EXPECT_FALSE(fs::exists(missing));
            fs::create_directory(missing);
        }
        Frame(second);
    }
    EXPECT_TRUE(ReadLines(LogFile("two")).empty());
    // The lost line at 5.125 still restarted the statistics: 5 frames (6..10) in 5 s.
    const std::vector<std::string> lines = ReadLines(missing + "perf.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("t=10.125  "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("    1.0 fps"), std::string::npos) << lines[0];
}

TEST_F(PerfLogTest, NoCandidateFolderWritesNowhere)
{
    system.switchSet = true;
    system.folders.clear();
    const fs::path previous = fs::current_path();
    fs::current_path(root.path);
    for (int second = 0; second <= 6; ++second)
        Frame(second);
    fs::current_path(previous);
    EXPECT_TRUE(log.Enabled());
    EXPECT_FALSE(fs::exists(root.path + "/perf.log"));
}

// ---- The timestamp ring ------------------------------------------------------------------------

TEST_F(PerfLogTest, GpuResultsAreCollectedWhenAvailableAndNeverWaitedFor)
{
    struct Case {
        const char* name;
        std::vector<double> gpuMs; // frames at 0..5 s; the line is written at the end of frame 5
        int releaseAtFrame;        // results are held back at the begins of frames before this
        const char* expectedGpu;
        bool frame4Stamped;
    };
    const Case cases[] = {
        {"available at once: each frame collected at the next",
         {1, 2, 3, 4, 8, 16},
         1,
         "gpu   3.60 ms (max   8.00)",
         true},
        {"three frames late, still every frame", {1, 2, 3, 4, 8, 16}, 3, "gpu   3.60 ms (max   8.00)", true},
        {"all four pending at frame 4: it goes unmeasured",
         {1, 2, 3, 4, 8, 16},
         5,
         "gpu   2.50 ms (max   4.00)",
         false},
        {"nothing arrived in the interval", {1, 2, 3, 4, 8, 16}, 6, "gpu  -1.00 ms (max   0.00)", false},
        {"a stamp pair that did not advance is dropped", {1, 0, 3, 4, 8, 16}, 1, "gpu   4.00 ms (max   8.00)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerfLog caseLog(system);
        system.switchSet = true;
        fs::remove(LogFile("one"));
        gpu.waits = 0;
        int frame4Stamps = 0;
        for (int frame = 0; frame <= 5; ++frame) {
            gpu.holdResults = frame < c.releaseAtFrame;
            const int stampsBefore = gpu.stampCalls;
            system.now = frame;
            gpu.clockNs = uint64_t(frame) * 1000000000u;
            caseLog.FrameBegin();
            gpu.clockNs += uint64_t(c.gpuMs[frame] * 1e6);
            system.now = frame + 0.125;
            caseLog.FrameEnd(1920, 1080, 1.0f);
            if (frame == 4)
                frame4Stamps = gpu.stampCalls - stampsBefore;
        }
        EXPECT_EQ(gpu.waits, 0);
        EXPECT_EQ(frame4Stamps, c.frame4Stamped ? 2 : 0);
        const std::vector<std::string> lines = ReadLines(LogFile("one"));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.expectedGpu), std::string::npos) << lines[0];
        // Every frame's CPU time counts, measured on the GPU or not: 6 frames in 5.125 s.
        EXPECT_NE(lines[0].find("    1.2 fps"), std::string::npos) << lines[0];
        caseLog.ReleaseQueries();
    }
}

TEST_F(PerfLogTest, ReleaseQueriesDeletesThemAndTheNextFrameMakesNewOnes)
{
    system.switchSet = true;
    for (int second = 0; second < 4; ++second)
        Frame(second); // one frame per slot: all eight queries are in use
    ASSERT_EQ(gpu.genCalls, 1);
    const std::vector<GLuint> first = gpu.generated;
    ASSERT_EQ(first.size(), 8u);
    for (GLuint query : first)
        EXPECT_TRUE(glIsQuery(query)) << query;

    log.ReleaseQueries();
    for (GLuint query : first)
        EXPECT_FALSE(glIsQuery(query)) << query;
    log.ReleaseQueries(); // nothing left to delete
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // As after a new GL initialisation: the log goes on with new queries.
    for (int second = 4; second <= 6; ++second)
        Frame(second, 0.125, 2.0);
    EXPECT_EQ(gpu.genCalls, 2);
    const std::vector<std::string> lines = ReadLines(LogFile("one"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("gpu   1.25 ms (max   2.00)"), std::string::npos) << lines[0];
}

} // namespace
