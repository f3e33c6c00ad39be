// Ctrl-C (SIGINT) and SIGTERM during a run: the first one only raises a flag, which the run
// polls between frames so that it can stop after the frame in flight and close its output
// properly; a second one ends the process at once, as it would have without this.
#pragma once

namespace ffglrender {

// The exit status of a run stopped this way, as shells report a process ended by SIGINT.
constexpr int kExitInterrupted = 130;

class InterruptionWatch {
public:
    // Starts watching; the previous handlers come back when this goes.
    InterruptionWatch();
    InterruptionWatch(const InterruptionWatch&) = delete;
    InterruptionWatch& operator=(const InterruptionWatch&) = delete;
    ~InterruptionWatch();

    // True once a signal came.
    static bool Interrupted();

private:
    using Handler = void (*)(int);
    Handler m_previousInterrupt;
    Handler m_previousTerminate;
};

} // namespace ffglrender
