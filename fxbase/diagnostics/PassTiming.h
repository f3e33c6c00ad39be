// GPU time of the eight stages of a frame, for diagnosis. Switched on when FX_PASS_TIMES
// exists as the library loads; every 30 frames one line with each stage's average goes to
// stderr:
//   passes ms: stab 0.120 fields 0.480 hist 0.000 pre 0.000 state 0.000 main 1.310 blit 0.000 debris 0.000
//
// Render marks each stage as it starts; a stage's time runs from its mark to the next mark
// or to the report, and a stage that is not marked in a frame adds nothing for it, so a
// stage that runs in half the frames shows half its time. The sums and the frame count
// belong to the process: frames of every instance count together. The GL queries belong
// to each instance, because query objects live in one context and a host may run
// instances in several. Reading the results waits for the GPU, so this stalls every frame
// while it is on; while off it costs a flag test.
#pragma once

#include <optional>
#include <string>

namespace fx {

enum class PassStage : int { Stab, Fields, Hist, Pre, State, Main, Blit, Debris, Count };

inline constexpr int kPassStageCount = int(PassStage::Count);
inline constexpr int kPassFramesPerReport = 30;

// The sums of stage times since the last report and the frames counted towards the next;
// no GL. One serves the whole process.
class PassTimeSums {
public:
    void Add(PassStage stage, double milliseconds);
    // Counts a frame. After every 30th: the report line of the averages (sum / 30, ending
    // in a line feed), and the sums start again from 0.
    std::optional<std::string> CountFrame();

private:
    double sumsMs[kPassStageCount] = {};
    // Counts to the next report rather than from load, so it never overflows.
    int framesSinceReport = 0;
};

// The timer queries of one instance, made in its context at its first mark and deleted by
// Release (from Clean), while that context is current. Moved, never copied.
class PassTimer {
public:
    PassTimer() = default;
    PassTimer(PassTimer&& other) noexcept;
    PassTimer& operator=(PassTimer&& other) noexcept;
    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;
    // Makes no GL call once Release has run, as Clean does before an instance is deleted.
    ~PassTimer();

    void Release();

private:
    friend void MarkPassStage(PassTimer& timer, PassStage stage);
    friend void ReportPassTimes(PassTimer& timer);

    void EndOpenStage();
    // Waits for the stage's result and adds it to the process's sums.
    void Collect(int stage);

    bool queriesCreated = false;
    unsigned queries[fx::kPassStageCount] = {};
    bool pending[fx::kPassStageCount] = {};
    int openStage = -1;
};

// Ends the running stage of this instance's frame and starts timing `stage`.
void MarkPassStage(PassTimer& timer, PassStage stage);
// Ends the running stage, adds the frame's stage times to the process's sums and, after
// every 30th frame of the process, prints the averages. Called once at the end of every
// frame.
void ReportPassTimes(PassTimer& timer);

} // namespace fx
