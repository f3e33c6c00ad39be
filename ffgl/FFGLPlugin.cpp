/*
 * Stores what the host pushes into an instance (viewport, clock, tempo, host details), rejecting
 * zero sizes and non-finite numbers so that a failed call leaves the earlier values in place.
 */
#include "ffgl/FFGLPlugin.h"

#include <cmath>

FFResult CFFGLPlugin::Resize(const FFGLViewportStruct* viewport)
{
    if (!viewport || viewport->width == 0 || viewport->height == 0)
        return FF_FAIL;
    currentViewport = *viewport;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetTime(double seconds)
{
    // Every clock of the pipeline follows host time; a NaN would stay in them for good.
    if (!std::isfinite(seconds))
        return FF_FAIL;
    hostTime = seconds;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetBeatInfo(float newBpm, float newBarPhase)
{
    if (!std::isfinite(newBpm) || !std::isfinite(newBarPhase))
        return FF_FAIL;
    // Both numbers are checked before either is stored, so a bad bar phase also leaves the tempo
    // unchanged.
    bpm = newBpm;
    barPhase = newBarPhase;
    return FF_SUCCESS;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version)
{
    hostName = name ? name : "";
    hostVersion = version ? version : "";
}

void CFFGLPlugin::SetSampleRate(unsigned rate)
{
    sampleRate = rate;
}
