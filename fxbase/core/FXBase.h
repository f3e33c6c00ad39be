// The base of every effect of the family. It adds to the kit's effect the framework
// parameters, the assembled shader texts, the framework's own programs, the render
// targets and the pass pipeline. A derived effect registers its own parameters, may
// enable the optional passes, and then calls Setup with its GLSL source.
#pragma once

#include "debris/DebrisTargets.h"
#include "fxbase/frame/FXConfig.h"
#include "fxbase/diagnostics/PassTiming.h"
#include "fxbase/diagnostics/PerfLog.h"
#include "fxbase/passes/MaskFieldPasses.h"
#include "fxbase/frame/EffectMemoryTargets.h"
#include "fxbase/frame/FieldTargets.h"
#include "fxbase/frame/PlateTargets.h"
#include "fxbase/frame/FrameInput.h"
#include "fxbase/pipeline/PassRegistry.h"
#include "fxbase/frame/PipelineState.h"
#include "fxbase/frame/ScaledOutputTarget.h"
#include "fxbase/frame/TemporalTargets.h"

#include "ffgl/ffglqs/Effect.h"

#include <optional>
#include <string>

namespace fx {

class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override;

    const FXConfig& GetConfig() const { return config; }
    const std::string& GetPrePassText() const { return prePassText; }
    const std::string& GetStatePassText() const { return statePassText; }
    const PipelineState& GetPipelineState() const { return pipeline; }
    // The prelude every program built from an effect source starts with.
    static std::string PreludeText();

protected:
    // Configuration, called in the derived constructor before Setup.
    void EnablePre(float scale = fx::kDefaultPreScale, double pixelBudget = fx::kDefaultPreBudget, int fixedWidth = 0,
                   int fixedHeight = 0);
    void EnableState(float scale = 1.0f, int iterations = 1);
    // The echo count is clamped to 1..4: the ring has four slots.
    void EnableHistory(int echoCount, float echoScale = 0.5f, float echoInterval = 0.1f);
    // Names a parameter of the effect whose value 0 leaves a look off entirely: the code
    // it drives tests it before doing anything. While every such switch is 0 the main pass
    // runs a variant of its program that declares them as constants, so the compiler drops
    // those looks instead of stepping around them on every pixel. Setup adds the
    // framework's own, Studio_3D and Motion_Mode.
    void AddLookSwitch(std::string paramName);

    // Appends the framework parameters and assembles the shader texts. Called once, last
    // in the derived constructor.
    void Setup(const std::string& effectSource, bool studio3D, int autoMaterialRow, int defaultScope);

    FFResult Init() override;
    FFResult Render(ProcessOpenGLStruct* record) override;
    void Clean() override;

    // Hooks for derived effects around the main pass.
    virtual void OnBeforeMain() {}
    virtual void OnAfterMain() {}
    // After the field passes; frames that show only the mask (Show_Mask) run none.
    virtual void OnFieldsReady() {}
    virtual void OnBindMain(unsigned mainProgram) {}
    virtual void OnUnbindMain() {}

private:
    std::vector<ProgramSource> FrameworkProgramSources() const;
    const fx::PassProgram& Program(FrameworkProgram program) const { return programs[size_t(program)]; }

    // Render's steps (FXBaseRender.cpp).
    std::optional<float> ReadParam(const char* name) const;
    // Makes sure of the field targets; when they were made anew their passes start over.
    [[nodiscard]] bool EnsureFieldTargets(fx::Size size);
    // The "stab" stage: returns the input every later pass reads, the stabilised copy when
    // it ran, else the host's texture as it is.
    FrameInput StabiliseInput(const FrameInput& host, fx::Size stabilisedSize);
    // The "fields" stage after the mask passes: smoothing, motion, frame step, physics.
    void UpdateFields(GLuint inputTexture, fx::Vec2f maxUV);
    // The "Background" passes before the mask pass; the plate, whose alpha is the matte, for
    // the mask pass; 0 when the source is not selected or its targets cannot be made (the
    // mask then reads empty).
    GLuint UpdateBackground(GLuint inputTexture, fx::Vec2f maxUV, fx::Size fieldSize);
    // The "hist", "pre" and "state" stages, for effects that enable them.
    void RunEffectMemory(const MaskFieldInputs& mask, const GLint hostViewport[4], const fx::ScaledOutput& scaled);
    // Where the main pass of this frame draws, with its target made ready.
    fx::MainPassTarget RouteMainPass(float renderScale, const fx::ScaledOutput& scaled, bool showMask);
    void RunMainPass(fx::MainPassTarget target, GLuint inputTexture, fx::Vec2f maxUV);
    // True while every look switch is 0: the main pass then runs restingMain.
    bool LooksAtRest() const;
    // The "debris" stage: simulates, captures and draws the final picture into the host
    // framebuffer.
    void RunDebris(const GLint hostViewport[4]);
    void CopyScaledOutputToHost(const GLint hostViewport[4]);

    FXConfig config;
    std::string prePassText;
    std::string statePassText;
    FrameworkProgramSet programs;
    // The main program's locations of the framework's uniforms, found once in Init.
    fx::UniformLocations mainUniforms;
    // The main program with the look switches as constants 0, and its locations; not
    // built when the effect has no switch.
    ffglex::FFGLShader restingMain;
    fx::UniformLocations restingUniforms;
    FieldTargets fields;
    TemporalTargets temporal;
    PlateTargets plates; // only once "Background" has been selected
    // The Capture_Plate button, found once: its press is read every frame.
    const ffglqs::ParamEvent* capturePlate = nullptr;
    ScaledOutputTarget scaledOutput;
    EffectMemoryTargets memory;
    DebrisTargets debris;
    PipelineState pipeline;
    PerfLog perfLog;
    PassTimer passTimer;
};

} // namespace fx
