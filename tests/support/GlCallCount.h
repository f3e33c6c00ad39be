// Counts the GL calls this process makes, for tests of code that must make none (the
// calls a host makes before any context exists, constructors, destructors):
//
//   testsupport::GlCallCount count;  // from here on
//   library->Call(FF_INITIALISE_V2, ...);
//   EXPECT_EQ(count.Calls(), 0) << count.Describe();
//
// A null function pointer is not enough of a trap: only GLEW's entry points are null
// before GLEW is loaded. The GL 1.1 functions (glGetIntegerv, glBindTexture, glGetError,
// ...) are plain exports of the GL library, which do nothing without a context. So the
// executable defines a counting version of every function glew.h declares as a plain
// export, forwarding to the GL library's; a plug-in it loads binds to them too when the
// executable exports its symbols. GLEW's entry points are replaced by counting ones while
// a GlCallCount lives. vorglimbo_count_gl_calls(TARGET) in CMake sets all this up.
#pragma once

#include <string>

namespace testsupport {

class GlCallCount {
public:
    // Starts from 0 and routes GLEW's entry points through counters.
    GlCallCount();
    // Puts GLEW's entry points back.
    ~GlCallCount();
    GlCallCount(const GlCallCount&) = delete;
    GlCallCount& operator=(const GlCallCount&) = delete;

    int Calls() const;
    // The functions called, in the order of their first call: "glGetIntegerv x2, glGenQueries".
    std::string Describe() const;

    // Whether a symbol a plug-in imports is counted: "glViewport" when the executable
    // defines it and the dynamic linker finds that definition first, "__glewGenQueries"
    // when a GlCallCount replaces that entry point.
    static bool CountsPlainExport(const std::string& name);
    static bool CountsGlewEntryPoint(const std::string& variable);
};

} // namespace testsupport
