// What the effect-memory passes (echo capture, pre pass, state passes) take from the frame
// so far, and the framework inputs that the pre and state programs see like the main pass.
#pragma once

#include "fxpass/Geometry.h"
#include "fxpass/PassProgram.h"

#include <GL/glew.h>

namespace fx {

class OffscreenPass;

struct MemoryFrameInputs {
    double now = 0.0;                          // host time
    int viewportWidth = 0, viewportHeight = 0; // host viewport
    GLuint inputTexture = 0;                   // the stabilised input when it ran
    fx::Vec2f maxUV;
    GLuint maskField = 0;
    fx::Vec2f fieldTexel;
    GLuint motionField = 0; // 0: the motion field is off
    GLuint physField = 0;
    // BarClock::Peek: these passes run before the main pass takes this frame's bar phase.
    float beatClock = 0.0f;
};

// The pre and state programs see the same framework inputs as the main pass, on the same
// units, so effect code reads them alike in all three.
void BindFrameInputs(OffscreenPass& pass, const fx::PassProgram& program, const MemoryFrameInputs& in);

} // namespace fx
