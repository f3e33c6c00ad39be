// The two motion detectors: the motion pass (luma change at field size, into the motion
// field pair) and the reveal pass (luma and alpha change between the two newest stabilised
// frames, at their size, into the reveal pair). Each runs one pass into the other member of
// its pair and flips it; the warm-up counters stay with the caller (fx::ConsumeWarmUp gives
// the motion pass's `warm`, fx::AdvanceStabilisation the reveal pass's).
#pragma once

#include "fxbase/PipelineRules.h"
#include "fxpass/TargetPair.h"

namespace ffglex {
class FFGLScreenQuad;
class FFGLShader;
}

struct MotionPassInputs {
    GLuint inputTexture = 0; // the stabilised input when it ran this frame
    fx::Vec2f maxUV;
    fx::Vec2f fieldTexel;    // fx::FieldTexel of the field the pair has
    float sens = 0.5f;       // fx::MotionPassSens
    float decay = 0.0f;      // fx::MotionPassDecay
    bool warm = false;
};

// Afterwards `motionField.Current()` is this frame's motion field.
void RunMotionPass(const MotionPassInputs& in, const ffglex::FFGLShader& program,
                   const ffglex::FFGLScreenQuad& quad, TargetPair& motionField);

struct RevealPassInputs {
    float thr = 0.074f;  // fx::RevealThreshold
    float decay = 0.0f;  // fx::RevealDecay
    bool warm = false;
};

// Compares `stabilised.Current()` (this frame, the stabiliser has just run) with the other
// member (the frame before). The reveal pair has the stabilised pair's size. Afterwards
// `reveal.Current()` is this frame's reveal field.
void RunRevealPass(const RevealPassInputs& in, const ffglex::FFGLShader& program,
                   const ffglex::FFGLScreenQuad& quad, const TargetPair& stabilised, TargetPair& reveal);
