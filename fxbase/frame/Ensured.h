// What a target group's owner found when it made sure of its targets for a frame.
#pragma once

namespace fx {

enum class Ensured {
    Kept,    // there already, at the asked size, with their contents
    Made,    // (re)created at the asked size: history kept in them starts over
    Missing, // could not be created; nothing is kept, so the next frame tries again
};

inline bool IsReady(Ensured ensured)
{
    return ensured != Ensured::Missing;
}

} // namespace fx
