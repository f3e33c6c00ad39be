// This process's standard error (descriptor 2) led through a pipe while a plug-in runs.
// Plug-ins write their diagnostics there directly, from the render thread, at any moment;
// a host that draws a status line on the same terminal takes them here instead, whole and
// line by line, and prints them where they do not collide with its own drawing. Everything
// written to descriptor 2 takes this way, the host's own messages included, so their order
// is kept.
#pragma once

#include "ffglhost/Expected.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ffglhost {

class ErrorStreamCapture {
public:
    using LineHandler = std::function<void(const std::string& line)>;

    // Leads descriptor 2 into a pipe. Nothing is read before ReadLines: what is written
    // meanwhile waits in the pipe.
    static Expected<std::unique_ptr<ErrorStreamCapture>> Start();

    ErrorStreamCapture(const ErrorStreamCapture&) = delete;
    ErrorStreamCapture& operator=(const ErrorStreamCapture&) = delete;
    // Stops.
    ~ErrorStreamCapture();

    // The standard error as it was before Start, to write past the capture. Owned by this
    // object.
    std::FILE* Original() const { return m_original; }
    bool OriginalIsTerminal() const { return m_originalIsTerminal; }

    // From now on every line (without its line break, and without a carriage return before
    // it) goes to the handler, in order, on a thread of this object. Call once.
    void ReadLines(LineHandler handler);

    // Puts descriptor 2 back and returns once everything written before has been handed
    // on, an unfinished last line as a line of its own. Without a handler it goes to the
    // original stream as it is. Later calls do nothing.
    void Stop();

private:
    ErrorStreamCapture(int savedDescriptor, std::FILE* original, bool originalIsTerminal, int readEnd, int writeEnd);
    void Pump(const LineHandler& handler);

    int m_savedDescriptor;
    std::FILE* m_original;
    bool m_originalIsTerminal;
    int m_readEnd;
    int m_writeEnd;
    std::thread m_reader;
    bool m_stopped = false;
};

} // namespace ffglhost
