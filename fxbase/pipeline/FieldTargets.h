// The analysis fields at field size (480 x fieldH, RGBA16F): the mask and blur targets
// and the pairs of the mask field, motion field, physics and spring.
#pragma once

#include "fxbase/pipeline/PipelineRules.h"
#include "fxpass/TargetPair.h"

struct FieldTargets {
    ffglex::FFGLFBO mask;
    ffglex::FFGLFBO blur;
    TargetPair maskField;
    TargetPair motionField; // only when the motion field is enabled
    TargetPair physics;
    TargetPair spring;

    // (Re)creates the group at `size`; the motion, physics and spring pairs start cleared.
    // False when any target cannot be created.
    [[nodiscard]] bool Create(fx::Size size, bool withMotionField);
    void Release();
    // Every target a frame reads, the optional motion field aside (Create makes all or none).
    bool Exists() const
    {
        return mask.IsReady() && blur.IsReady() && maskField.IsComplete() && physics.IsComplete() &&
               spring.IsComplete();
    }
};
