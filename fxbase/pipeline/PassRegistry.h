// The registry of the framework's own GPU programs: one row per program, in the order Init
// compiles them. Adding a pass is one row here plus its files.
#pragma once

#include "debris/DebrisRenderPass.h"
#include "fxbase/frame/FXConfig.h"
#include "fxpass/PassProgram.h"

#include <array>
#include <string>
#include <vector>

namespace fx {

// Row i of the registry has id i.
enum class FrameworkProgram : int {
    Mask,
    Blur,
    Motion,
    State,
    Pre,
    EchoCopy,
    PhysicsQuiet,
    Physics,
    DebrisSimulation,
    // The debris rendering, one program per piece shape in variant order
    // (DebrisRenderVariant): the first and the last here.
    DebrisRenderFragment,
    DebrisRenderPolygon,
    DebrisRenderLeaf,
    DebrisRenderDroplet,
    DebrisRenderGas,
    DebrisRenderLight,
    DebrisRenderSpark,
    DebrisRenderGrain,
    DebrisRenderBlock,
    AtlasCapture,
    DebrisCull,
    InputStabiliser,
    Smoothing,
    Reveal,
    Copy,
    BackgroundGain,
    BackgroundGuard,
    BackgroundLearn,
    Count
};

constexpr int kFrameworkProgramCount = int(FrameworkProgram::Count);
static_assert(int(FrameworkProgram::DebrisRenderBlock) - int(FrameworkProgram::DebrisRenderFragment) + 1 ==
                  kDebrisRenderVariants,
              "one registry row per debris render variant");

struct FrameworkProgramRow {
    FrameworkProgram id;
    // Name, vertex stage, fragment pieces and text, uniforms. The state and pre programs
    // have no text of their own: Setup assembles theirs from the effect's source.
    fx::PassProgramText text;
    bool (*wanted)(const FXConfig& config); // compiled in this configuration
};

const std::array<FrameworkProgramRow, kFrameworkProgramCount>& FrameworkProgramRows();
const FrameworkProgramRow& FrameworkProgramRowOf(FrameworkProgram program);

// The programs Init compiles for this configuration, in compile order.
std::vector<FrameworkProgram> ProgramsToCompile(const FXConfig& config);

// One program's texts, ready to compile. An empty fragment text means the pass has no
// program in this build and is left out.
struct ProgramSource {
    FrameworkProgram program;
    std::string vertexText;
    std::string fragmentText;
};

using FrameworkProgramSet = std::array<fx::PassProgram, kFrameworkProgramCount>;

// Compiles in the given order and stops at the first program that fails to compile or
// link (its log, naming the program, has gone to the kit's log output). Each program finds
// the locations of its row's uniforms. True when all compiled.
bool CompileInOrder(const std::vector<ProgramSource>& sources, FrameworkProgramSet& programs);

} // namespace fx
