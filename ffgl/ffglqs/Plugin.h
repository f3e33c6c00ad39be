// The effect base of the kit: parameter objects, the main-pass program built from a
// header, one uniform per parameter and the effect's code, the full-screen quad, the
// default uniforms, and the hooks Init / Update / Render / Clean for derived effects.
#pragma once

#include "ffgl/FFGLPlugin.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "ffgl/ffglqs/Params.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ffglqs {

class Plugin : public CFFGLPlugin {
public:
    ~Plugin() override = default;

    FFResult InitGL(const FFGLViewportStruct* viewport) override;
    FFResult DeInitGL() override;
    FFResult ProcessOpenGL(ProcessOpenGLStruct* record) override;

    // Parameters: index = order of adding.
    void AddParam(std::shared_ptr<Param> param);
    std::shared_ptr<Param> GetParam(unsigned index) const;
    // Null when no parameter has that name. Compares in place: safe to call every frame.
    Param* FindParam(const char* name) const;
    void SetParamDisplayName(unsigned index, std::string displayName, bool notifyHost = false);

    // The set-code operation: the effect's code that follows the header and the
    // parameter uniforms.
    void SetFragmentShader(std::string code) { fragmentCode = std::move(code); }
    // Header, one uniform declaration per parameter in index order, then `code`. The
    // parameters named in `zeroed` are declared as constants 0 (false) instead of uniforms:
    // in a program built so, the compiler drops whatever they leave switched off.
    std::string BuildFragmentText(const std::string& code, const std::vector<std::string>& zeroed = {}) const;
    std::string GetMainFragmentText(const std::vector<std::string>& zeroed = {}) const
    {
        return BuildFragmentText(fragmentCode, zeroed);
    }
    const std::string& GetVertexText() const { return vertexText; }

    // Uniforms every program built from the effect's code receives; any program will do.
    void SendDefaultUniforms(const ffglex::FFGLShader& program) const;
    void SendParams(const ffglex::FFGLShader& program) const;

protected:
    Plugin();

    virtual FFResult Init() { return FF_SUCCESS; }
    virtual void Update() {}
    virtual FFResult Render(ProcessOpenGLStruct* record) { return FF_SUCCESS; }
    virtual void Clean() {}

    void SetVertexText(std::string text) { vertexText = std::move(text); }
    void SetFragmentHeader(std::string text) { fragmentHeader = std::move(text); }

    ffglex::FFGLShader shader; // the main-pass program
    ffglex::FFGLScreenQuad quad;
    int frame = 0;
    // Seconds since construction by the system clock, which is what a live host wants.
    // With the environment variable FFGL_TIME_FROM_HOST=1 set when the instance is
    // constructed, the host's time instead (its last SET_TIME, GetHostTime()): an offline
    // renderer that draws slower than real time then gets the same frames on every run
    // and animation at the clip's pace. Any other value, or none, keeps the system clock.
    float timeNow = 0.0f;
    float deltaTime = 0.0f; // change of timeNow since the previous frame

private:
    bool timeFromHost;
    std::vector<ParamEvent*> events; // the event parameters among `params`, consumed every frame
    std::string vertexText;
    std::string fragmentHeader;
    std::string fragmentCode;
    std::chrono::steady_clock::time_point constructed = std::chrono::steady_clock::now();
};

} // namespace ffglqs
