// Another program run as a child process with an argument vector (never through a shell),
// its standard input and output optionally connected to this process by pipes, and what
// it prints on standard error kept for the error message. The shared part is in
// src/ChildProcess.cpp, each platform's calls in its own file under src/platform/.
#pragma once

#include "ffglhost/Expected.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

// The full path of an executable found on the PATH, or nothing.
std::optional<std::string> FindProgram(const std::string& name);

struct ChildPipes {
    bool input = false;  // Write() feeds the child's standard input; else it reads nothing
    bool output = false; // Read() takes the child's standard output; else it is discarded
    // Without `input`: the child reads this process's own standard input (a decoder fed
    // through a shell pipe), else nothing.
    bool shareInput = false;
};

class ChildProcess {
public:
    // arguments[0] is the program's path. Writing to a child that has exited fails instead
    // of ending this process.
    static Expected<ChildProcess> Start(const std::vector<std::string>& arguments, ChildPipes pipes);

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Closes the pipes and waits for the child unless Wait did already.
    ~ChildProcess();

    // All bytes or false (the child closed its input or exited).
    bool Write(const void* data, size_t size);
    // Fills the buffer; fewer bytes only at the end of the output. Returns the count.
    size_t Read(void* data, size_t size);
    // The end of the child's input.
    void CloseInput();
    // Ends the child early; Wait still has to follow.
    void Stop();
    // Closes the pipes, waits for the child to end and returns its exit code (-1 when it
    // did not exit normally). Later calls return the same.
    int Wait();
    // What the child printed on standard error, once it has ended; trailing blank lines
    // removed.
    std::string ErrorText() const;

private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace ffglhost
