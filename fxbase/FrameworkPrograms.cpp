/*
 * Names each framework program, chooses which programs a configuration needs, and compiles their
 * sources into an array indexed by program. ProgramsToCompile walks the enum in declaration order,
 * so that order is the compile order.
 */
#include "fxbase/FrameworkPrograms.h"

#include "ffgl/ffglex/FFGLShader.h"

const char* FrameworkProgramName(FrameworkProgram program)
{
    switch (program) {
    case FrameworkProgram::Mask: return "mask";
    case FrameworkProgram::Blur: return "blur";
    case FrameworkProgram::Motion: return "motion";
    case FrameworkProgram::State: return "state";
    case FrameworkProgram::Pre: return "pre";
    case FrameworkProgram::EchoCopy: return "echo copy";
    case FrameworkProgram::Physics: return "physics";
    case FrameworkProgram::DebrisSimulation: return "debris simulation";
    case FrameworkProgram::DebrisRender: return "debris render";
    case FrameworkProgram::AtlasCapture: return "atlas capture";
    case FrameworkProgram::InputStabiliser: return "input stabiliser";
    case FrameworkProgram::Smoothing: return "smoothing";
    case FrameworkProgram::Reveal: return "reveal";
    case FrameworkProgram::Copy: return "copy";
    // Count is listed so the switch names every enumerator. It and any value outside the enum fall
    // through to "?".
    case FrameworkProgram::Count: break;
    }
    return "?";
}

std::vector<FrameworkProgram> ProgramsToCompile(const FXConfig& config)
{
    std::vector<FrameworkProgram> order;
    for (int i = 0; i < kFrameworkProgramCount; ++i) {
        const auto program = FrameworkProgram(i);
        // Only Motion, State, Pre and EchoCopy depend on a flag; every other program is always
        // included. For example, with only stateEnabled set the list has 11 of the 14 programs.
        const bool wanted = (program == FrameworkProgram::Motion && config.motionFieldEnabled) ||
                            (program == FrameworkProgram::State && config.stateEnabled) ||
                            (program == FrameworkProgram::Pre && config.preEnabled) ||
                            (program == FrameworkProgram::EchoCopy && config.echoCount > 0) ||
                            (program != FrameworkProgram::Motion && program != FrameworkProgram::State &&
                             program != FrameworkProgram::Pre && program != FrameworkProgram::EchoCopy);
        if (wanted)
            order.push_back(program);
    }
    return order;
}

bool CompileInOrder(const std::vector<ProgramSource>& sources, FrameworkProgramSet& programs)
{
    for (const ProgramSource& source : sources) {
        // An empty fragment text leaves that program's slot uncompiled rather than failing.
        if (source.fragmentText.empty())
            continue;
        // The first failure returns false without trying the programs after it.
        if (!programs[size_t(source.program)].Compile(source.vertexText, source.fragmentText))
            return false;
    }
    return true;
}
