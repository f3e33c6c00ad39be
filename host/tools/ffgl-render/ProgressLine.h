// A status line on a stream, rewritten in place with a carriage return while work goes
// on and ended with a newline when it is done.
#pragma once

#include <cstdio>
#include <string>

namespace ffglrender {

class ProgressLine {
public:
    // A null stream shows nothing.
    explicit ProgressLine(std::FILE* stream) : m_stream(stream) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { Finish(); }

    // Replaces the line's text; blanks cover what a longer previous text left.
    void Show(const std::string& text);
    // Ends the line, if one is shown, so that later output starts on a line of its own.
    void Finish();

private:
    std::FILE* m_stream;
    size_t m_shownLength = 0;
    bool m_open = false;
};

} // namespace ffglrender
