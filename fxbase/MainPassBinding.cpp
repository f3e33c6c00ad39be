/*
 * Points each framework sampler of the main program at its unit and sends the framework uniforms.
 * Every nonzero texture is bound through a scoped binding held in the object, so all bindings are
 * released when it leaves scope.
 */
#include "fxbase/MainPassBinding.h"

MainPassBinding::MainPassBinding(const ffglex::FFGLShader& program_, const MainPassInputs& in)
    : program(program_)
{
    Bind("inputTexture", mainunit::kInput, in.inputTexture);
    program.Set("maxUV", in.maxUV.x, in.maxUV.y);
    program.Set("fieldTexel", in.fieldTexel.x, in.fieldTexel.y);
    if (in.targetResolution)
        program.Set("resolution", float(in.targetResolution->width), float(in.targetResolution->height));
    Bind("maskField", mainunit::kMaskField, in.maskField);
    program.Set("beatClock", in.beatClock);
    Bind("motionField", mainunit::kMotionField, in.motionField);
    Bind("physField", mainunit::kPhysField, in.physField);
    Bind("revealField", mainunit::kRevealField, in.revealField);
    // Samplers of passes that are off still point at units of their own, never at the
    // input's unit 0: they read an empty unit.
    program.Set("preTex", int(mainunit::kPre));
    program.Set("stateTex", int(mainunit::kState));
    program.Set("echoTex0", int(mainunit::kEcho0));
    program.Set("echoTex1", int(mainunit::kEcho0 + 1));
    program.Set("echoTex2", int(mainunit::kEcho0 + 2));
    program.Set("echoTex3", int(mainunit::kEcho0 + 3));
}

void MainPassBinding::Bind(const char* sampler, GLuint unit, GLuint texture)
{
    program.Set(sampler, int(unit));
    // A zero texture binds nothing, though the sampler still names its unit. The five Bind calls
    // fit in the eight slots.
    if (texture != 0)
        bindings[count++].emplace(unit, texture);
}
