// The debris simulation: four stages of one program advance all pieces by one frame, each
// writing one of the four state textures (DebrisSimulationPass.glsl).
#pragma once

#include "debris/DebrisFrameValues.h"
#include "debris/DebrisTargets.h"

#include <GL/glew.h>

namespace ffglex {
class FFGLScreenQuad;
class FFGLShader;
}

// The framework's analysis fields of this frame.
struct DebrisFieldInputs {
    GLuint maskField = 0;    // current mask field
    GLuint physicsField = 0; // current physics field
    GLuint motionField = 0;  // current motion field; 0 when the effect has no motion detection
};

// Stages 0..3: the next copy of s0..s3 from the current copies.
void RunDebrisSimulation(const DebrisFrameValues& values, const DebrisFieldInputs& fields,
                         const ffglex::FFGLShader& program, const ffglex::FFGLScreenQuad& quad,
                         const DebrisTargets& targets);
