// The framework's own GPU programs, in the order Init compiles them.
#pragma once

#include "fxbase/FXConfig.h"
#include "ffgl/ffglex/FFGLShader.h"

#include <array>
#include <string>
#include <vector>

enum class FrameworkProgram : int {
    Mask,
    Blur,
    Motion,
    State,
    Pre,
    EchoCopy,
    Physics,
    DebrisSimulation,
    DebrisRender,
    AtlasCapture,
    InputStabiliser,
    Smoothing,
    Reveal,
    Copy,
    Count
};

constexpr int kFrameworkProgramCount = int(FrameworkProgram::Count);

const char* FrameworkProgramName(FrameworkProgram program);

// The programs Init compiles for this configuration, in compile order. Optional passes
// appear only when their feature is switched on.
std::vector<FrameworkProgram> ProgramsToCompile(const FXConfig& config);

// One program's texts, ready to compile. An empty fragment text means the pass has no
// program in this build and is left out.
struct ProgramSource {
    FrameworkProgram program;
    std::string vertexText;
    std::string fragmentText;
};

using FrameworkProgramSet = std::array<ffglex::FFGLShader, kFrameworkProgramCount>;

// Compiles in the given order and stops at the first program that fails to compile or
// link (its log has gone to the kit's log output). True when all compiled.
bool CompileInOrder(const std::vector<ProgramSource>& sources, FrameworkProgramSet& programs);
