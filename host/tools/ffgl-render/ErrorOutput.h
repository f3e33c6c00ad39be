// The tool's standard error while a plug-in is loaded. Plug-ins write their diagnostics
// there at any moment, straight from the render thread; written directly they would run
// into the progress bar and be drawn over by its next redraw. So descriptor 2 is captured
// through a pipe and every line is printed whole, above the bar, in order with the tool's
// own messages, which take the same way.
#pragma once

#include "ProgressLine.h"

#include "ffglhost/ErrorStreamCapture.h"

#include <functional>
#include <memory>
#include <string>

namespace ffglrender {

class ErrorOutput {
public:
    // Sees every captured line first, on the capture's thread; true when it took the line,
    // which is then not printed.
    using LineFilter = std::function<bool(const std::string& line)>;

    // Starts capturing. Where the system cannot, the tool says so and runs as before.
    explicit ErrorOutput(LineFilter filter = {});
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;
    ~ErrorOutput() { Close(); }

    // The progress bar's line, on the standard error as it was.
    ProgressLine& StatusLine() { return *m_line; }
    // False where the system could not capture: lines then go straight to the terminal and
    // the filter sees none.
    bool Capturing() const { return m_capture != nullptr; }

    // Prints every line captured so far, ends the status line and gives descriptor 2 back.
    // Later calls do nothing.
    void Close();

private:
    std::unique_ptr<ffglhost::ErrorStreamCapture> m_capture; // owns the stream m_line writes to
    std::unique_ptr<ProgressLine> m_line;
};

} // namespace ffglrender
