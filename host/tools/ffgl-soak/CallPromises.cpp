#include "CallPromises.h"

#include "ffgl/FFGL.h"

#include <cmath>
#include <cstring>

namespace ffglsoak {
namespace {

// After every call, whatever its row, the soak also checks for GL errors and the host's
// context state, and after frames the output. DEINSTANTIATE_GL has no row: the host
// library makes that call itself and keeps its answer; the GL objects it leaves behind
// are counted once no instance is left.
const Promise kPromises[] = {
    {Situation::Instantiate, "INSTANTIATE_GL", Answers::NonNullHandle, false},
    {Situation::ParameterInRange, "SET_PARAMETER (in range)", Answers::Success, true},
    // Clamping, wrapping to a label or refusing are all fine; ending up non-finite is not.
    {Situation::ParameterOutOfRange, "SET_PARAMETER (out of range)", Answers::SuccessOrFail, true},
    // Refused, and the old value kept: one NaN would otherwise live on in every filter.
    {Situation::ParameterNotFinite, "SET_PARAMETER (not finite)", Answers::Fail, true},
    {Situation::ParameterPastLastIndex, "SET_PARAMETER (no such index)", Answers::Fail, false},
    {Situation::Resize, "RESIZE", Answers::Success, false},
    {Situation::SetTime, "SET_TIME", Answers::Success, false},
    {Situation::SetBeatInRange, "SET_BEATINFO", Answers::Success, false},
    {Situation::SetBeatOddTempo, "SET_BEATINFO (odd tempo)", Answers::SuccessOrFail, false},
    {Situation::ProcessFrame, "PROCESS_OPENGL", Answers::Success, false},
};

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Text(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

} // namespace

const Promise& PromiseFor(Situation situation)
{
    for (const Promise& promise : kPromises)
        if (promise.situation == situation)
            return promise;
    return kPromises[0]; // unreachable: every situation has a row
}

const char* SituationName(Situation situation)
{
    return PromiseFor(situation).call;
}

std::optional<std::string> CheckAnswer(Situation situation, uint32_t answer)
{
    const Promise& promise = PromiseFor(situation);
    switch (promise.answers) {
    case Answers::Success:
        if (answer == FF_SUCCESS)
            return std::nullopt;
        return std::string(promise.call) + " answered " + std::to_string(answer) + ", promised FF_SUCCESS";
    case Answers::Fail:
        if (answer == FF_FAIL)
            return std::nullopt;
        return std::string(promise.call) + " answered " + std::to_string(answer) + ", promised FF_FAIL";
    case Answers::SuccessOrFail:
        if (answer == FF_SUCCESS || answer == FF_FAIL)
            return std::nullopt;
        return std::string(promise.call) + " answered " + std::to_string(answer) + ", promised FF_SUCCESS or FF_FAIL";
    case Answers::NonNullHandle:
        if (answer != 0)
            return std::nullopt;
        return std::string(promise.call) + " gave no instance";
    }
    return std::nullopt;
}

std::optional<std::string> CheckParameterReadBack(Situation situation, float before, uint32_t answer, float after)
{
    const Promise& promise = PromiseFor(situation);
    if (!promise.parameterReadBack)
        return std::nullopt;
    if (!std::isfinite(after))
        return std::string("after ") + promise.call + " the parameter reads back " + Text(after);
    if (answer == FF_FAIL && !SameBits(before, after))
        return std::string(promise.call) + " was refused but the parameter changed from " + Text(before) + " to " +
               Text(after);
    return std::nullopt;
}

} // namespace ffglsoak
