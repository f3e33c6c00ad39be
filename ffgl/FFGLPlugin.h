// An instance as the host sees it: GL initialisation with the host's viewport, frames,
// time, tempo and host information. The kit's effect base fills these in.
#pragma once

#include "ffgl/FFGLPluginManager.h"

#include <string>

class CFFGLPlugin : public CFFGLPluginManager {
public:
    ~CFFGLPlugin() override = default;

    virtual FFResult InitGL(const FFGLViewportStruct* viewport) = 0;
    virtual FFResult DeInitGL() = 0;
    virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* record) = 0;
    virtual FFResult Resize(const FFGLViewportStruct* viewport);
    virtual FFResult SetTime(double seconds);
    virtual FFResult SetBeatInfo(float bpm, float barPhase);
    virtual void SetHostInfo(const char* name, const char* version);
    virtual void SetSampleRate(unsigned rate);

    // Reads the protected glInitialised flag, which starts false; only this class and its
    // subclasses can write it.
    bool IsGLInitialised() const { return glInitialised; }
    const FFGLViewportStruct& GetViewport() const { return currentViewport; }
    double GetHostTime() const { return hostTime; }
    float GetBpm() const { return bpm; }
    float GetBarPhase() const { return barPhase; }
    const std::string& GetHostName() const { return hostName; }
    const std::string& GetHostVersion() const { return hostVersion; }

protected:
    // Protected, so the class exists only as the base of a concrete plug-in.
    CFFGLPlugin() = default;

    // All zeros until Resize accepts a non-zero width and height.
    FFGLViewportStruct currentViewport = {0, 0, 0, 0};
    bool glInitialised = false;
    double hostTime = 0.0;
    // Holds 120 bpm until SetBeatInfo stores a finite value.
    float bpm = 120.0f;
    float barPhase = 0.0f;
    // Zero until SetSampleRate runs; it has no public getter, so only subclasses read it.
    unsigned sampleRate = 0;
    std::string hostName;
    std::string hostVersion;
};
