// Two render targets used as ping-pong: a pass reads the current member and writes the
// other, then the pair flips. History lives in the flip; nothing is ever copied.
#pragma once

#include "ffgl/ffglex/FFGLFBO.h"

#include <array>

namespace fx {

class TargetPair {
public:
    // Creates both members; on failure neither is kept.
    [[nodiscard]] bool Create(GLsizei width, GLsizei height, GLenum internalFormat)
    {
        Release();
        if (!members[0].Initialise(width, height, internalFormat) ||
            !members[1].Initialise(width, height, internalFormat)) {
            Release();
            return false;
        }
        return true;
    }
    void Release()
    {
        members[0].Release();
        members[1].Release();
        current = 0;
    }
    void ClearToTransparent() const
    {
        members[0].ClearToTransparent();
        members[1].ClearToTransparent();
    }
    // Both members exist; a half-made pair is never used.
    bool IsComplete() const { return members[0].IsReady() && members[1].IsReady(); }

    const ffglex::FFGLFBO& Current() const { return members[size_t(current)]; }
    const ffglex::FFGLFBO& Next() const { return members[size_t(1 - current)]; }
    void Flip() { current = 1 - current; }
    int CurrentIndex() const { return current; }

private:
    std::array<ffglex::FFGLFBO, 2> members;
    int current = 0;
};

} // namespace fx
