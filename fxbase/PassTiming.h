// Process-wide GPU time of the eight stages of a frame, for diagnosis. Switched on when
// FX_PASS_TIMES exists as the library loads; every 30 frames one line with each stage's
// average goes to stderr:
//   passes ms: stab 0.120 fields 0.480 hist 0.000 pre 0.000 state 0.000 main 1.310 blit 0.000 debris 0.000
//
// Render marks each stage as it starts; a stage's time runs from its mark to the next mark
// or to the report, and a stage that is not marked in a frame adds nothing for it. Frames
// of every instance in the process count together. Reading the results waits for the GPU,
// so this stalls every frame while it is on; while off it costs a flag test.
#pragma once

enum class PassStage : int { Stab, Fields, Hist, Pre, State, Main, Blit, Debris, Count };

inline const char* PassStageName(PassStage stage)
{
    static const char* const kNames[] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};
    return stage >= PassStage::Stab && stage < PassStage::Count ? kNames[int(stage)] : "?";
}

// True when FX_PASS_TIMES was set at load.
bool PassTimingEnabled();
// Ends the running stage and starts timing `stage`. The queries are made in the GL
// context current at the first mark and belong to the process.
void MarkPassStage(PassStage stage);
// Ends the running stage, adds up the frame's stage times and, after every 30th frame,
// prints the averages. Called once at the end of every frame.
void ReportPassTimes();

