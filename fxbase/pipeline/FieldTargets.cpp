/*
 * Creates and releases the field-size analysis targets as one group; creation stops at the first
 * failure and releases everything, so the group exists whole or not at all.
 */
#include "fxbase/pipeline/FieldTargets.h"

bool FieldTargets::Create(fx::Size size, bool withMotionField)
{
    // Releasing first lets Create resize an existing group.
    Release();
    const GLsizei w = size.width, h = size.height;
    const bool created = mask.Initialise(w, h, GL_RGBA16F) && blur.Initialise(w, h, GL_RGBA16F) &&
                         maskField.Create(w, h, GL_RGBA16F) &&
                         (!withMotionField || motionField.Create(w, h, GL_RGBA16F)) &&
                         physics.Create(w, h, GL_RGBA16F) && spring.Create(w, h, GL_RGBA16F);
    if (!created) {
        Release();
        return false;
    }
    // These pairs are read as last frame's state, so clearing makes the first frame start from
    // zero.
    motionField.ClearToTransparent();
    physics.ClearToTransparent();
    spring.ClearToTransparent();
    return true;
}

void FieldTargets::Release()
{
    mask.Release();
    blur.Release();
    maskField.Release();
    motionField.Release();
    physics.Release();
    spring.Release();
}
