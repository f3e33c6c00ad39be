// The stages of a frame, in order, as the pass timing reports them. Render opens one
// timing segment per stage; measuring them is the performance log's business.
#pragma once

enum class PassStage : int { Stab, Fields, Hist, Pre, State, Main, Blit, Debris, Count };

inline const char* PassStageName(PassStage stage)
{
    static const char* const kNames[] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};
    return stage < PassStage::Count ? kNames[int(stage)] : "?";
}

// The timing segment of one stage: open from construction to the end of the scope.
// Timing is not wired yet; this is where it plugs in.
class PassTimingSegment {
public:
    explicit PassTimingSegment(PassStage stage) { (void)stage; }
    PassTimingSegment(const PassTimingSegment&) = delete;
    PassTimingSegment& operator=(const PassTimingSegment&) = delete;
};
