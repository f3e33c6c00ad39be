// The text of a performance log line, and what the real system hands the log.
#include "fxbase/diagnostics/PerfLog.h"

#include "ffgl/FFGLPluginInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

using namespace fx;

namespace {

// A record whose name fills all 16 characters, so that nothing terminates it.
const CFFGLPluginInfo kRegistration(nullptr, "PLTS", "Sixteen Char Nam", 2, 1, 1, 0, FF_EFFECT, "", "");

// Formats into a 512-byte buffer and checks that the returned length matches strlen, so the text
// ends in a terminator exactly where the formatter says it does.
std::string Format(const fx::PerfLogLine& line)
{
    char buffer[512];
    const size_t length = fx::FormatPerfLogLine(line, buffer, sizeof buffer);
    EXPECT_EQ(length, std::strlen(buffer));
    return std::string(buffer, length);
}

// The baseline every case changes. 300 frames over 5 s print 60.0 fps, 552 ms of GPU time over 300
// samples print 1.84 ms, and 123 ms of CPU time over 300 frames print 0.41 ms.
fx::PerfLogLine TypicalLine()
{
    fx::PerfLogLine line;
    line.timeStamp = "2026-03-04 21:15:02";
    line.pluginName = "Vor Glimbo";
    line.width = 1920;
    line.height = 1080;
    line.scale = 1.0f;
    line.frames = 300;
    line.elapsedSeconds = 5.0;
    line.gpuSamples = 300;
    line.gpuTotalMs = 552.0;
    line.gpuMaxMs = 2.9;
    line.cpuTotalMs = 123.0;
    line.cpuMaxMs = 1.02;
    return line;
}

TEST(PerfLogLine, FieldsAreAlignedAndPadded)
{
    struct Case {
        const char* name;
        void (*change)(fx::PerfLogLine&);
        const char* expected;
    };
    const Case cases[] = {
        {"typical", [](fx::PerfLogLine&) {},
         "2026-03-04 21:15:02  Vor Glimbo         1920x1080  scale 100%   60.0 fps  gpu   1.84 ms (max   2.90)"
         "  cpu  0.41 ms (max  1.02)\n"},
        {"scale 0.75 and a small output",
         [](fx::PerfLogLine& l) {
             l.scale = 0.75f;
             l.width = 640;
             l.height = 360;
         },
         "2026-03-04 21:15:02  Vor Glimbo          640x360   scale  75%   60.0 fps  gpu   1.84 ms (max   2.90)"
         "  cpu  0.41 ms (max  1.02)\n"},
        {"scale 0.5, sizes wider than their fields",
         [](fx::PerfLogLine& l) {
             // Sizes wider than their fields are printed in full, not cut, and the columns after
             // them move along.
             l.scale = 0.5f;
             l.width = 123456;
             l.height = 7;
         },
         "2026-03-04 21:15:02  Vor Glimbo        123456x7     scale  50%   60.0 fps  gpu   1.84 ms (max   2.90)"
         "  cpu  0.41 ms (max  1.02)\n"},
        {"a name of exactly 16 characters", [](fx::PerfLogLine& l) { l.pluginName = "Sixteen Char Nam"; },
         "2026-03-04 21:15:02  Sixteen Char Nam   1920x1080  scale 100%   60.0 fps  gpu   1.84 ms (max   2.90)"
         "  cpu  0.41 ms (max  1.02)\n"},
        {"no name", [](fx::PerfLogLine& l) { l.pluginName = {}; },
         "2026-03-04 21:15:02                     1920x1080  scale 100%   60.0 fps  gpu   1.84 ms (max   2.90)"
         "  cpu  0.41 ms (max  1.02)\n"},
        {"no GPU sample: -1 and a zero maximum",
         [](fx::PerfLogLine& l) {
             // With no GPU sample the average prints as -1.00 instead of dividing by zero.
             l.gpuSamples = 0;
             l.gpuTotalMs = 0.0;
             l.gpuMaxMs = 0.0;
         },
         "2026-03-04 21:15:02  Vor Glimbo         1920x1080  scale 100%   60.0 fps  gpu  -1.00 ms (max   0.00)"
         "  cpu  0.41 ms (max  1.02)\n"},
        {"no frame: CPU average over at least one",
         [](fx::PerfLogLine& l) {
             // Zero frames give 0.0 fps, and the CPU average is taken over at least one frame, so
             // 0 ms / 1 = 0.00.
             l.frames = 0;
             l.cpuTotalMs = 0.0;
             l.cpuMaxMs = 0.0;
         },
         "2026-03-04 21:15:02  Vor Glimbo         1920x1080  scale 100%    0.0 fps  gpu   1.84 ms (max   2.90)"
         "  cpu  0.00 ms (max  0.00)\n"},
        {"frames over the real elapsed time",
         [](fx::PerfLogLine& l) {
             // The rate uses the real elapsed time: 3 frames / 7.25 s = 0.41, printed as 0.4 fps.
             // The CPU average is 3 ms / 3 = 1.00.
             l.frames = 3;
             l.elapsedSeconds = 7.25;
             l.cpuTotalMs = 3.0;
         },
         "2026-03-04 21:15:02  Vor Glimbo         1920x1080  scale 100%    0.4 fps  gpu   1.84 ms (max   2.90)"
         "  cpu  1.00 ms (max  1.02)\n"},
        {"elapsed time below 1 ms counts as 1 ms",
         [](fx::PerfLogLine& l) {
             // 0.0002 s is raised to 0.001 s, so 3 frames give 3 / 0.001 = 3000.0 fps.
             l.frames = 3;
             l.elapsedSeconds = 0.0002;
             l.cpuTotalMs = 3.0;
         },
         "2026-03-04 21:15:02  Vor Glimbo         1920x1080  scale 100%  3000.0 fps  gpu   1.84 ms (max   2.90)"
         "  cpu  1.00 ms (max  1.02)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh baseline, so one case's changes never carry into the next.
        fx::PerfLogLine line = TypicalLine();
        c.change(line);
        EXPECT_EQ(Format(line), c.expected);
    }
}

TEST(PerfLogLine, TooSmallABufferGetsATerminatedPrefix)
{
    char buffer[24];
    std::memset(buffer, '#', sizeof buffer);
    // Only 20 of the 24 bytes are offered. The output is cut to 19 characters plus the terminator,
    // which here is exactly the time stamp.
    const size_t length = fx::FormatPerfLogLine(TypicalLine(), buffer, 20);
    EXPECT_EQ(length, 19u);
    EXPECT_EQ(std::string(buffer), "2026-03-04 21:15:02");
    // The '#' at index 20 shows that nothing was written past the stated size.
    EXPECT_EQ(buffer[20], '#');
}

TEST(PerfLogSystem, NameComesFromTheRegistrationRecordWithoutReadingPastIt)
{
    // The process-wide system takes the name from kRegistration, whose 16-character name has no
    // terminator, so the result must stop at 16 characters.
    const std::string_view name = PerfLogSystem::Process().PluginName();
    EXPECT_EQ(name, "Sixteen Char Nam");

    const char field[20] = {'A', 'b', 'c', '\0', 'X', 'Y'};
    // The name ends at the first NUL within the width, so the 'X' and 'Y' after it are ignored.
    EXPECT_EQ(fx::FixedWidthName(field, 16), "Abc");
    // Without a NUL, the name is cut at the given width.
    EXPECT_EQ(fx::FixedWidthName("12345678", 4), "1234");
}

TEST(PerfLogSystem, RealSwitchAndTimeStamp)
{
    PerfLogSystem& system = PerfLogSystem::Process();
    unsetenv("FX_PERF");
    EXPECT_FALSE(system.LogSwitchSet());
    // The switch only checks that FX_PERF exists, so an empty value still turns it on.
    setenv("FX_PERF", "", 1); // existing is enough
    EXPECT_TRUE(system.LogSwitchSet());
    // Unset again so that later tests in the process see the switch off.
    unsetenv("FX_PERF");

    char stamp[32];
    system.FormatLocalTime(stamp);
    // Only the shape is checked, digits and separators, because the real local time differs on
    // every run.
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << stamp;
}

} // namespace
