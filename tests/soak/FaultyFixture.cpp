// A tiny FFGL effect written straight against ffgl/FFGL.h, for proving that ffgl-soak
// catches faults. It draws a flat premultiplied colour over its viewport. Built once per
// fault (SOAK_FIXTURE_FAULT); the variants with a fault have a boolean parameter "Fault"
// that switches it on, so the fault comes when the soak happens to set it:
//   0  none: a well-behaved effect, which the soak must pass
//   1  leaves its program bound after a frame
//   2  draws NaN
//   3  leaves a texture behind when an instance ends
//   4  keeps a megabyte of memory every frame
#include "ffgl/FFGL.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#ifndef SOAK_FIXTURE_FAULT
// Zero unless the build defines it, so a build with no fault setting gets the well-behaved
// variant.
#define SOAK_FIXTURE_FAULT 0
#endif

namespace {

constexpr int kFault = SOAK_FIXTURE_FAULT;
enum ParameterIndex : uint32_t { kLevel = 0, kFaultSwitch = 1 };
// The fault-free build exposes only "Level", so every index check below rejects index 1 there and
// the fault switch can never be set.
constexpr uint32_t kParameterCount = kFault == 0 ? 1 : 2;
const char* const kParameterNames[2] = {"Level", "Fault"};
constexpr float kDefaults[2] = {0.5f, 0.0f};

// The last ID character is '0' plus the fault number, so each build has its own unique ID, e.g.
// fault 3 gives 'S', 'K', 'F', '3'.
PluginInfoStruct g_info = {2, 1, {'S', 'K', 'F', char('0' + kFault)}, "Soak Fixture", FF_EFFECT};
PluginExtendedInfoStruct g_extendedInfo = {1, 0, "Flat colour, with a fault on request", "soak test fixture", 0,
                                           nullptr};

// The shader takes no vertex attributes: bits 0 and 1 of the vertex ID give corners (0,0), (1,0),
// (0,1), (1,1) for IDs 0 to 3, which map to clip space -1..1, so a four-vertex triangle strip
// covers the whole viewport.
const char* const kVertexSource = R"(#version 410 core
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kFragmentSource = R"(#version 410 core
uniform vec4 colour;
out vec4 fragColor;
void main()
{
    fragColor = colour;
}
)";

// Created on the heap by Instantiate, handed to the host as the instance handle, and freed by
// Deinstantiate.
struct Instance {
    float values[2] = {kDefaults[0], kDefaults[1]};
    FFGLViewportStruct viewport{};
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint texture = 0; // made only to be left behind by fault 3
    // The boolean switch counts as on at 0.5 or more; for kFault 0 this is always false, whatever
    // the stored value.
    bool FaultOn() const { return kFault != 0 && values[kFaultSwitch] >= 0.5f; }
};

// Fault 4's hoard, global so that it outlives instances.
std::vector<std::unique_ptr<char[]>> g_hoard;

FFMixed Answer(bool success)
{
    return FFMixedFromUInt(success ? FF_SUCCESS : FF_FAIL);
}

bool LoadGl()
{
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // GLEW_ERROR_NO_GLX_DISPLAY is accepted too, since GLEW can report it under a context not made
    // through GLX; the glCreateShader check then confirms that entry points were loaded.
    return (result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY) && glCreateShader != nullptr;
}

GLuint BuildProgram()
{
    const GLuint program = glCreateProgram();
    const GLenum stages[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const char* const sources[2] = {kVertexSource, kFragmentSource};
    for (int i = 0; i < 2; ++i) {
        const GLuint shader = glCreateShader(stages[i]);
        glShaderSource(shader, 1, &sources[i], nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // Deleting an attached shader only flags it, so it is freed together with the program;
        // compile errors are not checked here and surface as a failed link.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A failed link deletes the program and returns 0, which Instantiate treats as failure.
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

FFMixed Instantiate(const FFGLViewportStruct* viewport)
{
    // A zero-sized viewport or GL that cannot be loaded refuses the instance by returning a null
    // pointer.
    if (viewport == nullptr || viewport->width == 0 || viewport->height == 0 || !LoadGl())
        return FFMixedFromPointer(nullptr);
    auto instance = std::make_unique<Instance>();
    instance->viewport = *viewport;
    instance->program = BuildProgram();
    // Returning here lets the unique_ptr free the Instance.
    if (instance->program == 0)
        return FFMixedFromPointer(nullptr);
    glGenVertexArrays(1, &instance->vertexArray);
    // The host's 2D texture binding is saved and rebound after the texture is made, so
    // instantiating leaves that binding as it found it.
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenTextures(1, &instance->texture);
    glBindTexture(GL_TEXTURE_2D, instance->texture); // a name becomes an object when bound
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    return FFMixedFromPointer(instance.release());
}

FFMixed Deinstantiate(Instance* instance)
{
    glDeleteProgram(instance->program);
    glDeleteVertexArrays(1, &instance->vertexArray);
    // Fault 3 skips only the texture delete while the switch is on, leaving one texture object
    // behind per instance that ends.
    if (!(kFault == 3 && instance->FaultOn()))
        glDeleteTextures(1, &instance->texture);
    delete instance;
    return Answer(true);
}

FFMixed Process(Instance* instance, const ProcessOpenGLStruct* frame)
{
    if (frame == nullptr)
        return Answer(false);
    // The viewport is saved here and restored after the draw.
    GLint previousViewport[4];
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame->HostFBO);
    glViewport(static_cast<GLint>(instance->viewport.x), static_cast<GLint>(instance->viewport.y),
               static_cast<GLsizei>(instance->viewport.width), static_cast<GLsizei>(instance->viewport.height));
    // Level is clamped to 0..1; e.g. 0.5 gives colour (0.45, 0.225, 0.1, 0.9), and each colour
    // channel stays at or below the 0.9 alpha, as premultiplied colour needs.
    const float level = std::fmin(std::fmax(instance->values[kLevel], 0.0f), 1.0f);
    float colour[4] = {level * 0.9f, level * 0.45f, level * 0.2f, 0.9f};
    if (kFault == 2 && instance->FaultOn())
        colour[0] = std::numeric_limits<float>::quiet_NaN();
    glUseProgram(instance->program);
    glUniform4fv(glGetUniformLocation(instance->program, "colour"), 1, colour);
    glBindVertexArray(instance->vertexArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    // Fault 1 skips unbinding, so the program stays current after the frame.
    if (!(kFault == 1 && instance->FaultOn()))
        glUseProgram(0);
    if (kFault == 4 && instance->FaultOn()) {
        // 1 << 20 is 1,048,576 bytes, added to g_hoard on every faulty frame and never freed.
        constexpr size_t kMegabyte = 1 << 20;
        g_hoard.emplace_back(new char[kMegabyte]);
        // Writing every byte makes the pages resident, so the growth shows in the process's memory
        // use.
        std::memset(g_hoard.back().get(), 1, kMegabyte); // resident, not just reserved
    }
    return Answer(true);
}

FFMixed SetParameter(Instance* instance, const SetParameterStruct* request)
{
    // Index 1 is valid only in builds with a fault.
    if (request == nullptr || request->ParameterNumber >= kParameterCount)
        return Answer(false);
    const float value = FFMixedToFloat(request->NewParameterValue);
    // NaN or infinite values are refused and the stored value is kept.
    if (!std::isfinite(value))
        return Answer(false);
    instance->values[request->ParameterNumber] = value;
    return Answer(true);
}

FFMixed ParameterQuery(uint32_t code, uint32_t index)
{
    // An unknown index answers a name query with a null pointer and any other query with FF_FAIL.
    if (index >= kParameterCount)
        return code == FF_GET_PARAMETER_NAME ? FFMixedFromPointer(nullptr) : Answer(false);
    switch (code) {
    case FF_GET_PARAMETER_NAME: return FFMixedFromPointer(kParameterNames[index]);
    case FF_GET_PARAMETER_TYPE: return FFMixedFromUInt(index == kLevel ? FF_TYPE_STANDARD : FF_TYPE_BOOLEAN);
    case FF_GET_PARAMETER_DEFAULT: return FFMixedFromFloat(kDefaults[index]);
    case FF_GET_NUM_PARAMETER_ELEMENTS: return FFMixedFromUInt(0);
    default: return Answer(false);
    }
}

// Reports SET_TIME support and exactly one input frame; any other capability is unsupported.
uint32_t Capability(uint32_t code)
{
    switch (code) {
    case FF_CAP_SET_TIME: return FF_SUPPORTED;
    case FF_CAP_MINIMUM_INPUT_FRAMES: return 1;
    case FF_CAP_MAXIMUM_INPUT_FRAMES: return 1;
    default: return FF_UNSUPPORTED;
    }
}

} // namespace

// Calls that need no instance are handled first; every other code needs a non-null handle, which
// is checked before the second switch.
FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t code, FFMixed input, void* instanceHandle)
{
    auto* instance = static_cast<Instance*>(instanceHandle);
    switch (code) {
    case FF_GET_INFO: return FFMixedFromPointer(&g_info);
    case FF_GET_EXTENDED_INFO: return FFMixedFromPointer(&g_extendedInfo);
    case FF_INITIALISE_V2:
    case FF_DEINITIALISE: return Answer(true);
    case FF_GET_PLUGIN_CAPS: return FFMixedFromUInt(Capability(input.UIntValue));
    case FF_GET_NUM_PARAMETERS: return FFMixedFromUInt(kParameterCount);
    case FF_GET_PARAMETER_NAME:
    case FF_GET_PARAMETER_TYPE:
    case FF_GET_PARAMETER_DEFAULT:
    case FF_GET_NUM_PARAMETER_ELEMENTS: return ParameterQuery(code, input.UIntValue);
    case FF_GET_RANGE: {
        // Only Level has a range; the boolean switch answers FF_FAIL.
        auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
        if (request == nullptr || request->parameterNumber != kLevel)
            return Answer(false);
        request->range = {0.0f, 1.0f};
        return Answer(true);
    }
    case FF_INSTANTIATE_GL: return Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    default: break;
    }
    if (instance == nullptr)
        return Answer(false);
    switch (code) {
    case FF_DEINSTANTIATE_GL: return Deinstantiate(instance);
    case FF_PROCESS_OPENGL: return Process(instance, static_cast<const ProcessOpenGLStruct*>(input.PointerValue));
    case FF_SET_PARAMETER: return SetParameter(instance, static_cast<const SetParameterStruct*>(input.PointerValue));
    case FF_GET_PARAMETER:
        if (input.UIntValue >= kParameterCount)
            return Answer(false);
        return FFMixedFromFloat(instance->values[input.UIntValue]);
    case FF_SET_TIME:
    case FF_SET_BEATINFO:
    case FF_SET_HOSTINFO: return Answer(true);
    // Resizing only stores the new viewport for later draws; no GL object depends on its size.
    case FF_RESIZE: {
        const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
        if (viewport == nullptr || viewport->width == 0 || viewport->height == 0)
            return Answer(false);
        instance->viewport = *viewport;
        return Answer(true);
    }
    default: return Answer(false);
    }
}
