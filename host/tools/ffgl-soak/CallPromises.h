// What the plug-in interface promises for each call the soak makes, in one table. The
// soak classifies every call it makes into one of these situations and checks the answer
// (and what can be read back afterwards) against the row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ffglsoak {

enum class Situation {
    Instantiate,            // a viewport of at least 1x1
    ParameterInRange,       // a range value within its range, an option's label value, 0 or 1
    ParameterOutOfRange,    // finite but outside: beyond a range, huge, past the last label
    ParameterNotFinite,     // NaN or an infinity
    ParameterPastLastIndex, // an index the plug-in does not have
    Resize,                 // a viewport of at least 1x1
    SetTime,                // finite, not negative
    SetBeatInRange,         // bpm in (0, 1000), bar phase in [0, 1)
    SetBeatOddTempo,        // a tempo of 0 or a huge one: accepted or refused, never harmful
    ProcessFrame,           // one input picture, the host framebuffer bound
};

enum class Answers { Success, Fail, SuccessOrFail, NonNullHandle };

struct Promise {
    Situation situation;
    const char* call; // the plugMain code's name
    Answers answers;
    // A parameter must read back finite afterwards; when refused, bit for bit as before.
    bool parameterReadBack;
};

const Promise& PromiseFor(Situation situation);

// Empty when the answer is one the row allows; else what went wrong, in words.
std::optional<std::string> CheckAnswer(Situation situation, uint32_t answer);
// Answers of parameter calls: the value before, the answer and the value read back after.
std::optional<std::string> CheckParameterReadBack(Situation situation, float before, uint32_t answer, float after);

const char* SituationName(Situation situation);

} // namespace ffglsoak
