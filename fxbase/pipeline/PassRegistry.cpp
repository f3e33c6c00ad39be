/*
 * Holds the table of the framework's GPU programs. Each row pairs an id with its program text
 * (name, vertex stage, shared GLSL pieces, fragment text, uniform and sampler lists) and a
 * predicate that says whether a configuration needs that program. ProgramsToCompile filters the
 * table in row order. The caller turns that list into ProgramSource texts, and CompileInOrder
 * compiles them into a set indexed by program id. It skips sources with empty fragment text and
 * stops at the first failure.
 */
#include "fxbase/pipeline/PassRegistry.h"

#include "debris/AtlasCapturePass.h"
#include "debris/DebrisCullPass.h"
#include "debris/DebrisRenderPass.h"
#include "debris/DebrisSimulationPass.h"
#include "fxbase/passes/BackgroundConstants.h"
#include "fxbase/passes/BackgroundGainPass.h"
#include "fxbase/passes/BackgroundGuardPass.h"
#include "fxbase/passes/BackgroundLearnPass.h"
#include "fxbase/passes/BlurPass.h"
#include "fxbase/passes/CopyPass.h"
#include "fxbase/passes/EchoCapturePass.h"
#include "fxbase/passes/InputStabiliserPass.h"
#include "fxbase/passes/MaskPass.h"
#include "fxbase/passes/MaskSmoothingPass.h"
#include "fxbase/passes/MotionPass.h"
#include "fxbase/passes/PassShaders.h"
#include "fxbase/passes/PhysicsPass.h"
#include "fxbase/passes/PhysicsQuietPass.h"
#include "fxbase/passes/RevealPass.h"
#include "fxbase/passes/EffectProgramUniforms.h"
#include "shaders/FxShaders.h"

namespace fx {

namespace {

// Used by rows that every configuration compiles.
bool Always(const FXConfig&)
{
    return true;
}
bool MotionFieldOn(const FXConfig& config)
{
    return config.motionFieldEnabled;
}
bool StateOn(const FXConfig& config)
{
    return config.stateEnabled;
}
bool PreOn(const FXConfig& config)
{
    return config.preEnabled;
}
// Echo copy is compiled only with a positive echo count. A count of 0 drops the row, and 3 keeps
// it.
bool EchoOn(const FXConfig& config)
{
    return config.echoCount > 0;
}

} // namespace

// The array is a function-local static, so it is built once on the first call, and every later
// call returns the same rows. Rows must stay in enum order, because FrameworkProgramRowOf indexes
// the array by the enum's value.
const std::array<FrameworkProgramRow, kFrameworkProgramCount>& FrameworkProgramRows()
{
    using fx::VertexStage;
    using P = FrameworkProgram;
    // The shared GLSL pieces (shaders/); debris rows bring their own.
    const char* const luma = shaders_glsl::luma_weights;
    // FragmentText appends pieces in the order a row lists them, so a row with {luma, picture}
    // gets the luma piece before the picture piece.
    const char* const picture = shaders_glsl::picture_read;
    const char* const window = fxbase_passes_glsl::PhysicsWindow; // the physics window's reach
    const char* const background = BackgroundGlslPiece();         // the background rules' constants
    // Built on first use: the texts are constants of other translation units.
    static const std::array<FrameworkProgramRow, kFrameworkProgramCount> rows = {{
        {P::Mask,
         {"mask", VertexStage::Pass, {luma, picture}, fxbase_passes_glsl::MaskPass, kMaskUniforms, kMaskSamplers},
         Always},
        {P::Blur, {"blur", VertexStage::Pass, {}, fxbase_passes_glsl::BlurPass, kBlurUniforms, kBlurSamplers}, Always},
        {P::Motion,
         {"motion",
          VertexStage::Pass,
          {luma, picture},
          fxbase_passes_glsl::MotionPass,
          kMotionUniforms,
          kMotionSamplers},
         MotionFieldOn},
        {P::State, {"state", VertexStage::MainPass, {}, nullptr, kEffectUniforms, kEffectSamplers}, StateOn},
        {P::Pre, {"pre", VertexStage::MainPass, {}, nullptr, kEffectUniforms, kEffectSamplers}, PreOn},
        {P::EchoCopy,
         {"echo copy",
          VertexStage::Pass,
          {picture},
          fxbase_passes_glsl::EchoCapturePass,
          kEchoCaptureUniforms,
          kEchoCaptureSamplers},
         EchoOn},
        {P::PhysicsQuiet,
         {"physics quiet blocks",
          VertexStage::Pass,
          {window},
          fxbase_passes_glsl::PhysicsQuietPass,
          kPhysicsQuietUniforms,
          kPhysicsQuietSamplers},
         Always},
        {P::Physics,
         {"physics", VertexStage::Pass, {window}, fxbase_passes_glsl::PhysicsPass, kPhysicsUniforms, kPhysicsSamplers},
         Always},
        {P::DebrisSimulation, DebrisSimulationProgram(), Always},
        {P::DebrisRenderFragment, DebrisRenderProgram(0), Always},
        {P::DebrisRenderPolygon, DebrisRenderProgram(1), Always},
        {P::DebrisRenderLeaf, DebrisRenderProgram(2), Always},
        {P::DebrisRenderDroplet, DebrisRenderProgram(3), Always},
        {P::DebrisRenderGas, DebrisRenderProgram(4), Always},
        {P::DebrisRenderLight, DebrisRenderProgram(5), Always},
        {P::DebrisRenderSpark, DebrisRenderProgram(6), Always},
        {P::DebrisRenderGrain, DebrisRenderProgram(7), Always},
        {P::DebrisRenderBlock, DebrisRenderProgram(8), Always},
        {P::AtlasCapture, AtlasCaptureProgram(), Always},
        {P::DebrisCull, DebrisCullProgram(), Always},
        {P::InputStabiliser,
         {"input stabiliser",
          VertexStage::Pass,
          {picture},
          fxbase_passes_glsl::InputStabiliserPass,
          kInputStabiliserUniforms,
          kInputStabiliserSamplers},
         Always},
        {P::Smoothing,
         {"smoothing",
          VertexStage::Pass,
          {},
          fxbase_passes_glsl::MaskSmoothingPass,
          kMaskSmoothingUniforms,
          kMaskSmoothingSamplers},
         Always},
        {P::Reveal,
         {"reveal", VertexStage::Pass, {luma}, fxbase_passes_glsl::RevealPass, kRevealUniforms, kRevealSamplers},
         Always},
        {P::Copy, {"copy", VertexStage::Pass, {}, fxbase_passes_glsl::CopyPass, kCopyUniforms, kCopySamplers}, Always},
        {P::BackgroundGain,
         {"background gain",
          VertexStage::Pass,
          {luma, picture, background},
          fxbase_passes_glsl::BackgroundGainPass,
          kBackgroundGainUniforms,
          kBackgroundGainSamplers},
         Always},
        {P::BackgroundGuard,
         {"background guard",
          VertexStage::Pass,
          {luma, picture, background},
          fxbase_passes_glsl::BackgroundGuardPass,
          kBackgroundGuardUniforms,
          kBackgroundGuardSamplers},
         Always},
        {P::BackgroundLearn,
         {"background learn",
          VertexStage::Pass,
          {luma, picture, background},
          fxbase_passes_glsl::BackgroundLearnPass,
          kBackgroundLearnUniforms,
          kBackgroundLearnSamplers},
         Always},
    }};
    return rows;
}

// Indexes directly by the enum's integer value with no bounds check, so FrameworkProgram::Count
// must never be passed. A row placed out of enum order would return another program's row.
const FrameworkProgramRow& FrameworkProgramRowOf(FrameworkProgram program)
{
    return FrameworkProgramRows()[size_t(program)];
}

// The result follows table order, not the order in which predicates happen to be true. For
// example, with the state flag off and the pre flag on, State is dropped and Pre still comes after
// Motion.
std::vector<FrameworkProgram> ProgramsToCompile(const FXConfig& config)
{
    std::vector<FrameworkProgram> order;
    for (const FrameworkProgramRow& row : FrameworkProgramRows())
        if (row.wanted(config))
            order.push_back(row.id);
    return order;
}

bool CompileInOrder(const std::vector<ProgramSource>& sources, FrameworkProgramSet& programs)
{
    for (const ProgramSource& source : sources) {
        // A source with no fragment text is skipped, and its slot in `programs` is left as it was.
        if (source.fragmentText.empty())
            continue;
        // Only the row's name, uniform list and sampler list are used here. Both shader texts come
        // from the source.
        const fx::PassProgramText& row = FrameworkProgramRowOf(source.program).text;
        // The slot index equals the enum value, matching the table's row index. A failure returns
        // at once, and programs compiled earlier in the loop stay compiled.
        if (!programs[size_t(source.program)].Compile(source.vertexText, source.fragmentText, row.uniforms, row.name,
                                                      row.samplers))
            return false;
    }
    // This is also true for an empty `sources` list.
    return true;
}

} // namespace fx
