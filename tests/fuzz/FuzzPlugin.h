// The plug-in file a fuzz target drives: VORGLIMBO_PLUGIN when set (any FFGL effect can be
// fuzzed), else the one built beside the target.
#pragma once

#include "ffgl/FFGL.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fxfuzz {

inline std::string FuzzedPluginPath()
{
    const char* chosen = std::getenv("VORGLIMBO_PLUGIN");
    return chosen && *chosen ? chosen : FUZZ_DEFAULT_PLUGIN;
}

// A broken promise of the interface: name it and stop, so libFuzzer keeps the input.
[[noreturn]] inline void Violation(const std::string& what)
{
    std::fprintf(stderr, "fuzz violation: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline uint32_t Bits(FFMixed answer)
{
    return answer.UIntValue;
}

// A string the plug-in hands back must be NUL-terminated within a sane length.
inline void CheckReturnedText(const char* what, FFMixed answer, size_t maxLength)
{
    const char* text = static_cast<const char*>(answer.PointerValue);
    if (!text)
        Violation(std::string(what) + " returned null where text was promised");
    for (size_t i = 0; i <= maxLength; ++i)
        if (text[i] == '\0')
            return;
    Violation(std::string(what) + " returned text without a terminator in " + std::to_string(maxLength) +
              " characters");
}

} // namespace fxfuzz
