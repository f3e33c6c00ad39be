// A status line on a stream, rewritten in place with a carriage return while work goes
// on and ended with a newline when it is done. Other lines can be printed above it from
// any thread, whole: on a terminal the status line is cleared, the line printed and the
// status line drawn again below it; elsewhere (a file, a pipe) the status line is ended
// and the line follows in order, so that nothing is written over.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace ffglrender {

class ProgressLine {
public:
    ProgressLine(std::FILE* stream, bool terminal) : m_stream(stream), m_terminal(terminal) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { Finish(); }

    // Replaces the line's text; blanks cover what a longer previous text left.
    void Show(const std::string& text);
    // Ends the line, if one is shown, so that later output starts on a line of its own.
    void Finish();
    // One line of other output (without its line break), above the status line.
    void PrintAbove(const std::string& line);

private:
    std::mutex m_mutex;
    std::FILE* m_stream;
    bool m_terminal;
    std::string m_shown; // the status text on screen, when m_open
    bool m_open = false;
};

} // namespace ffglrender
