// Windows: the C runtime buffers standard output in full whenever it is not a console (a
// pipe, a file, a CI log, a program run under Wine), and has no line buffering. Lines would
// show up late, or never when the program dies, so output goes out as it is printed; the
// tools print little.
#include <cstdio>

namespace {

const bool s_unbuffered = [] { return std::setvbuf(stdout, nullptr, _IONBF, 0) == 0; }();

} // namespace
