/*
 * Wraps one FFGL plug-in instance made from a loaded PluginLibrary. Create sends INSTANTIATE_GL
 * with the viewport, and every later call goes through the library's entry point together with the
 * instance handle. Construction raises the library's live-instance count, and Release lowers it
 * after sending DEINSTANTIATE_GL. Release dereferences m_library, so the library must outlive its
 * instances. Named setters resolve parameters through the library's table and option labels
 * through ParameterInfo, turning refusals into Status messages.
 */
#include "ffglhost/PluginInstance.h"

#include "ffglhost/NumberText.h"

#include <cstdint>
#include <utility>

namespace ffglhost {
namespace {

FFGLViewportStruct ToFFGL(const Viewport& viewport)
{
    return FFGLViewportStruct{viewport.x, viewport.y, viewport.width, viewport.height};
}

FFGLTextureStruct ToFFGL(const InputTexture& input)
{
    // Value-initialised, so every texture field not assigned below is zero.
    FFGLTextureStruct texture{};
    texture.Width = input.width;
    texture.Height = input.height;
    texture.HardwareWidth = input.hardwareWidth;
    texture.HardwareHeight = input.hardwareHeight;
    texture.Handle = input.handle;
    return texture;
}

// Same check as the queries: null and the historic 0xFFFFFFFF both mean "no answer".
bool IsNullAnswer(FFMixed answer)
{
    return answer.PointerValue == nullptr || reinterpret_cast<uintptr_t>(answer.PointerValue) == FF_FAIL;
}

} // namespace

Expected<PluginInstance> PluginInstance::Create(PluginLibrary& library, const Viewport& viewport)
{
    const FFGLViewportStruct request = ToFFGL(viewport);
    // The request lives on this stack frame, so the plug-in can read it only during this call.
    const FFMixed answer = library.Call(FF_INSTANTIATE_GL, FFMixedFromPointer(&request));
    if (IsNullAnswer(answer)) {
        // For example, "INSTANTIATE_GL gave no instance (640x480)", followed by the plug-in's last
        // log line when it logged anything.
        std::string message = "INSTANTIATE_GL gave no instance (" + std::to_string(viewport.width) + "x" +
                              std::to_string(viewport.height) + ")";
        const std::vector<std::string> lines = library.LogLines();
        if (!lines.empty())
            message += "; the plug-in logged: " + lines.back();
        return Expected<PluginInstance>::Failure(message);
    }
    // ReadParameterTable asked for display names with no instance; names that came back empty are
    // asked for again now that an instance exists.
    library.CompleteDisplayNames(answer.PointerValue);
    return Expected<PluginInstance>::Success(PluginInstance(library, answer.PointerValue, viewport));
}

PluginInstance::PluginInstance(PluginLibrary& library, void* handle, const Viewport& viewport)
    : m_library(&library), m_handle(handle), m_viewport(viewport)
{
    // PluginLibrary's destructor checks this count and warns when instances are still alive at
    // unload.
    ++m_library->m_liveInstances;
}

// The source is left with a null handle, so its destructor does nothing; the count is neither
// raised here nor lowered twice.
PluginInstance::PluginInstance(PluginInstance&& other) noexcept
    : m_library(std::exchange(other.m_library, nullptr)), m_handle(std::exchange(other.m_handle, nullptr)),
      m_viewport(other.m_viewport)
{
}

PluginInstance& PluginInstance::operator=(PluginInstance&& other) noexcept
{
    if (this != &other) {
        // The instance this object already holds is deinstantiated first, before the other's
        // handle is taken over.
        Release();
        m_library = std::exchange(other.m_library, nullptr);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_viewport = other.m_viewport;
    }
    return *this;
}

PluginInstance::~PluginInstance()
{
    Release();
}

void PluginInstance::Release()
{
    // A null handle means the object was moved from or already released, so calling Release more
    // than once is harmless.
    if (m_handle == nullptr)
        return;
    // Sent before m_handle is cleared, because Call passes m_handle to the plug-in.
    Call(FF_DEINSTANTIATE_GL, FFMixedFromUInt(0));
    --m_library->m_liveInstances;
    m_handle = nullptr;
    m_library = nullptr;
}

FFMixed PluginInstance::Call(uint32_t code, FFMixed input) const
{
    return m_library->Call(code, input, m_handle);
}

uint32_t PluginInstance::SetParameter(uint32_t index, float value)
{
    SetParameterStruct request{};
    request.ParameterNumber = index;
    request.NewParameterValue = FFMixedFromFloat(value);
    return Call(FF_SET_PARAMETER, FFMixedFromPointer(&request)).UIntValue;
}

Status PluginInstance::SetParameter(const std::string& nameOrDisplayName, float value)
{
    // FindParameter tries internal names before display names.
    const ParameterInfo* parameter = m_library->FindParameter(nameOrDisplayName);
    if (parameter == nullptr)
        return Status::Failure("no parameter named \"" + nameOrDisplayName + "\"");
    if (SetParameter(parameter->index, value) != FF_SUCCESS) {
        return Status::Failure("the plug-in refused " + NumberText(value) + " for \"" + nameOrDisplayName + "\"");
    }
    return Status::Ok();
}

Status PluginInstance::SetParameter(const std::string& nameOrDisplayName, const std::string& optionLabel)
{
    const ParameterInfo* parameter = m_library->FindParameter(nameOrDisplayName);
    if (parameter == nullptr)
        return Status::Failure("no parameter named \"" + nameOrDisplayName + "\"");
    const ParameterOption* option = parameter->FindOption(optionLabel);
    if (option == nullptr) {
        std::string labels;
        for (const ParameterOption& candidate : parameter->options)
            labels += (labels.empty() ? "" : ", ") + candidate.label;
        return Status::Failure("\"" + nameOrDisplayName + "\" has no option \"" + optionLabel + "\"" +
                               (labels.empty() ? std::string(" (it has no options)") : " (options: " + labels + ")"));
    }
    // Sends the option's stored value, not its position in the list.
    if (SetParameter(parameter->index, option->value) != FF_SUCCESS)
        return Status::Failure("the plug-in refused option \"" + optionLabel + "\" for \"" + nameOrDisplayName + "\"");
    return Status::Ok();
}

float PluginInstance::GetParameter(uint32_t index) const
{
    // The answer's bits are reinterpreted as a float.
    return FFMixedToFloat(Call(FF_GET_PARAMETER, FFMixedFromUInt(index)));
}

std::optional<std::string> PluginInstance::GetParameterText(uint32_t index) const
{
    const FFMixed answer = Call(FF_GET_PARAMETER_DISPLAY, FFMixedFromUInt(index));
    if (IsNullAnswer(answer))
        return std::nullopt;
    return std::string(static_cast<const char*>(answer.PointerValue));
}

uint32_t PluginInstance::SetTime(double seconds)
{
    // FF_SET_TIME takes the address of a double, not the value.
    return Call(FF_SET_TIME, FFMixedFromPointer(&seconds)).UIntValue;
}

uint32_t PluginInstance::SetBeat(float bpm, float barPhase)
{
    const SetBeatinfoStruct request{bpm, barPhase};
    return Call(FF_SET_BEATINFO, FFMixedFromPointer(&request)).UIntValue;
}

uint32_t PluginInstance::SetHostInfo(const std::string& name, const std::string& version)
{
    // The c_str pointers stay valid for the call because name and version outlive it.
    const SetHostinfoStruct request{name.c_str(), version.c_str()};
    return Call(FF_SET_HOSTINFO, FFMixedFromPointer(&request)).UIntValue;
}

uint32_t PluginInstance::Resize(const Viewport& viewport)
{
    const FFGLViewportStruct request = ToFFGL(viewport);
    const uint32_t answer = Call(FF_RESIZE, FFMixedFromPointer(&request)).UIntValue;
    // The recorded viewport changes only when the plug-in accepts the new size.
    if (answer == FF_SUCCESS)
        m_viewport = viewport;
    return answer;
}

uint32_t PluginInstance::ProcessFrame(const std::optional<InputTexture>& input, unsigned int hostFramebuffer)
{
    std::vector<const InputTexture*> inputs;
    // With no input the list stays empty, so the frame carries zero textures and a null array.
    if (input)
        inputs.push_back(&*input);
    return ProcessFrame(inputs, hostFramebuffer);
}

uint32_t PluginInstance::ProcessFrame(const std::vector<const InputTexture*>& inputs, unsigned int hostFramebuffer)
{
    std::vector<FFGLTextureStruct> textures;
    // Reserving the full size means push_back never reallocates, so the pointers taken from
    // textures.back() stay valid.
    textures.reserve(inputs.size());
    std::vector<FFGLTextureStruct*> entries;
    for (const InputTexture* input : inputs) {
        if (input == nullptr) {
            // Null inputs keep their position: {a, nullptr, b} yields three entries, with the
            // middle one null, and two textures.
            entries.push_back(nullptr);
        } else {
            textures.push_back(ToFFGL(*input));
            entries.push_back(&textures.back());
        }
    }
    ProcessOpenGLStruct frame{};
    frame.numInputTextures = static_cast<uint32_t>(entries.size());
    frame.inputTextures = entries.empty() ? nullptr : entries.data();
    frame.HostFBO = hostFramebuffer;
    return Call(FF_PROCESS_OPENGL, FFMixedFromPointer(&frame)).UIntValue;
}

} // namespace ffglhost
