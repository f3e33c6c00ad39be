// libFuzzer target: plugMain on a headless GL context. Each input is a script of up to
// three instances' lives: instantiation and resize with fuzzed viewports, host time, beat,
// parameters (any float bits, any index), host information and frames whose
// ProcessOpenGLStruct is fuzzed (input count, null entries, pictures larger or smaller than
// their textures, a zero handle). After every call: no GL error and the host's context
// state as the host left it; after every frame that succeeded, every pixel finite and valid
// premultiplied; after every input, as many GL objects alive as before it.
#include "FuzzInput.h"
#include "FuzzPlugin.h"

#include "GlObjectCensus.h"
#include "OutputCheck.h"
#include "ffglhost/ContractState.h"
#include "ffglhost/Framebuffer.h"
#include "ffglhost/HeadlessContext.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using fxfuzz::Bits;
using fxfuzz::FuzzInput;
using fxfuzz::Violation;

namespace {

// A frame on the software renderer costs a tenth of a second or more and an instance
// compiles every program: an input is a few of each.
constexpr int kMaxInstances = 3;
// Each instance may be created at most twice per input, counted over the whole script, so
// deinstantiating and reinstantiating cannot repeat without end.
constexpr int kMaxInstantiations = 2;
constexpr int kMaxFrames = 4;
// Steps per input; Run also stops earlier once the bytes run out, and then tears down whatever
// instances are still alive.
constexpr int kMaxCalls = 48;
// Largest side of a viewport or texture that gets frames (and a host framebuffer).
constexpr uint32_t kDrawnSide = 48;
// Largest x or y offset of a viewport that still gets frames, so a host framebuffer is at most 48
// + 8 = 56 pixels on a side.
constexpr uint32_t kMaxOffset = 8;

// State shared by every input: created once in LLVMFuzzerInitialize and kept for the whole run, so
// the context, the loaded library and the census are not rebuilt per input.
struct Global {
    std::optional<ffglhost::HeadlessContext> context;
    std::unique_ptr<ffglhost::PluginLibrary> library;
    // Counted before and after each input in LLVMFuzzerTestOneInput; a difference in the total is
    // a violation.
    ffglsoak::GlObjectCensus census;
    // Taken from the library's parameter table once; Index aims fuzzed parameter numbers around
    // this count, e.g. with 5 parameters mostly 0..4, sometimes 5 or 5 + a byte.
    uint32_t parameterCount = 0;
    // Filled by glGetIntegerv at start-up; FuzzViewport uses one more than it as a viewport side
    // that is past the GL limit.
    GLint maxTextureSize = 0;
};
Global* g = nullptr;

std::string Hex(uint32_t value)
{
    char text[16];
    // At least four hexadecimal digits, e.g. GL_INVALID_ENUM prints as 0x0500; the 16-byte buffer
    // holds any 32-bit value with its prefix.
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// What the script remembers of one live plug-in instance: the handle INSTANTIATE_GL answered and
// the last viewport the plug-in accepted.
struct Instance {
    void* handle = nullptr;
    FFGLViewportStruct viewport{};
};

// Only viewports inside these bounds get frames, and the plug-in may not refuse them: e.g. 48x48
// at (8, 8) passes, 49 wide or at x = 9 does not.
bool Drawable(const FFGLViewportStruct& viewport)
{
    return viewport.width >= 1 && viewport.height >= 1 && viewport.width <= kDrawnSide &&
           viewport.height <= kDrawnSide && viewport.x <= kMaxOffset && viewport.y <= kMaxOffset;
}

// Plays one fuzz input as a host session; m_live, m_instantiations and m_frames last only for that
// input.
class Script {
public:
    explicit Script(FuzzInput& in) : m_in(in) {}

    void Run()
    {
        // Each Step reads at least one byte while input is left, so the loop ends on the bytes or
        // on kMaxCalls, whichever comes first.
        for (int call = 0; call < kMaxCalls && !m_in.Exhausted(); ++call)
            Step();
        // Every instance left alive is released here, from the back, so the census in
        // LLVMFuzzerTestOneInput compares a state with no instances.
        while (!m_live.empty())
            Deinstantiate(m_live.size() - 1);
    }

private:
    // Runs one plug-in call as a host would: its framebuffer and viewport bound, no GL error
    // pending. Afterwards: no GL error, and the contract state as it was.
    template <typename CallFunction>
    FFMixed Guarded(const char* what, CallFunction&& call)
    {
        // An error already pending would otherwise be read after the call and blamed on the
        // plug-in.
        if (const GLenum pending = glGetError(); pending != GL_NO_ERROR)
            Violation(std::string("the fuzz host left GL error ") + Hex(pending) + " before " + what);
        // Captured after the error check and before the call; the later Capture is compared with
        // it and any listed change is reported with its description.
        const ffglhost::ContractState before = ffglhost::ContractState::Capture();
        const FFMixed answer = call();
        if (const GLenum error = glGetError(); error != GL_NO_ERROR)
            Violation(std::string(what) + " left GL error " + Hex(error));
        const std::vector<std::string> changes = ffglhost::ContractState::Capture().ChangesFrom(before);
        if (!changes.empty())
            Violation(std::string(what) + " changed the host's context state:\n" +
                      ffglhost::DescribeStateChanges(changes));
        return answer;
    }

    // Forwards to the loaded library with the chosen instance handle, or null for INSTANTIATE_GL.
    FFMixed Call(uint32_t code, FFMixed input, void* instance) { return g->library->Call(code, input, instance); }

    // Mostly small viewports that get frames; sometimes zero, huge or past the GL limits.
    FFGLViewportStruct FuzzViewport()
    {
        FFGLViewportStruct viewport{};
        // About one viewport in eight takes the edge path: zero, one, past the texture limit or
        // near the top of uint32_t per side, and an offset that is zero or any 32-bit value.
        if (m_in.Below(8) == 0) {
            const uint32_t edges[] = {0u, 1u, uint32_t(g->maxTextureSize) + 1u, 1u << 20, 0x7FFFFFFFu, 0xFFFFFFFFu};
            viewport.x = m_in.Below(2) ? 0 : m_in.U32();
            viewport.y = m_in.Below(2) ? 0 : m_in.U32();
            viewport.width = edges[m_in.Below(6)];
            viewport.height = edges[m_in.Below(6)];
            return viewport;
        }
        // The common path always yields a drawable viewport: offset 0..8 and sides 1..48.
        viewport.x = m_in.Below(kMaxOffset + 1);
        viewport.y = m_in.Below(kMaxOffset + 1);
        viewport.width = 1 + m_in.Below(kDrawnSide);
        viewport.height = 1 + m_in.Below(kDrawnSide);
        return viewport;
    }

    // The pointer points into m_live and stays valid only while m_live is not changed; none of the
    // callers adds or removes instances after picking.
    Instance* Pick() { return m_live.empty() ? nullptr : &m_live[m_in.Below(uint32_t(m_live.size()))]; }

    void Step()
    {
        // Byte % 10 chooses the call: parameters (5, 6) and frames (8, 9) get two of the ten
        // choices each, the others one.
        switch (m_in.Below(10)) {
        case 0:
            Instantiate();
            break;
        case 1:
            if (!m_live.empty())
                Deinstantiate(m_in.Below(uint32_t(m_live.size())));
            break;
        case 2:
            Resize();
            break;
        case 3:
            SetTime();
            break;
        case 4:
            SetBeat();
            break;
        case 5:
        case 6:
            SetParameter();
            break;
        case 7:
            HostInformation();
            break;
        default:
            Frame();
            break;
        }
    }

    void Instantiate()
    {
        // Both caps are checked before the counter rises, so a refused attempt past them consumes
        // no input.
        if (m_live.size() >= size_t(kMaxInstances) || m_instantiations >= kMaxInstantiations)
            return;
        ++m_instantiations;
        FFGLViewportStruct viewport = FuzzViewport();
        const FFMixed answer =
            Guarded("INSTANTIATE_GL", [&] { return Call(FF_INSTANTIATE_GL, FFMixedFromPointer(&viewport), nullptr); });
        // A null handle is allowed only for a viewport that is not drawable; an accepted viewport
        // must at least be non-empty, so huge or offset viewports may go either way.
        if (answer.PointerValue == nullptr) {
            if (Drawable(viewport))
                Violation("INSTANTIATE_GL refused a " + std::to_string(viewport.width) + "x" +
                          std::to_string(viewport.height) + " viewport");
            return;
        }
        if (viewport.width == 0 || viewport.height == 0)
            Violation("INSTANTIATE_GL accepted an empty viewport");
        m_live.push_back({answer.PointerValue, viewport});
    }

    void Deinstantiate(size_t index)
    {
        // The handle is copied before erase, since erase moves the later instances and the
        // reference would no longer name this one.
        void* handle = m_live[index].handle;
        m_live.erase(m_live.begin() + long(index));
        const FFMixed answer =
            Guarded("DEINSTANTIATE_GL", [&] { return Call(FF_DEINSTANTIATE_GL, FFMixedFromUInt(0), handle); });
        if (Bits(answer) != FF_SUCCESS)
            Violation("DEINSTANTIATE_GL failed");
    }

    void Resize()
    {
        Instance* instance = Pick();
        if (!instance)
            return;
        FFGLViewportStruct viewport = FuzzViewport();
        const FFMixed answer =
            Guarded("RESIZE", [&] { return Call(FF_RESIZE, FFMixedFromPointer(&viewport), instance->handle); });
        // The stored viewport changes only when RESIZE succeeds, so Frame draws at the size the
        // plug-in last accepted.
        if (Bits(answer) == FF_SUCCESS)
            instance->viewport = viewport;
        else if (Drawable(viewport))
            Violation("RESIZE refused a drawable viewport");
    }

    void SetTime()
    {
        Instance* instance = Pick();
        if (!instance)
            return;
        // The double lives until the call returns, since the plug-in receives its address.
        double seconds = m_in.Double();
        Guarded("SET_TIME", [&] { return Call(FF_SET_TIME, FFMixedFromPointer(&seconds), instance->handle); });
    }

    void SetBeat()
    {
        Instance* instance = Pick();
        if (!instance)
            return;
        SetBeatinfoStruct beat{m_in.Float(), m_in.Float()};
        Guarded("SET_BEATINFO", [&] { return Call(FF_SET_BEATINFO, FFMixedFromPointer(&beat), instance->handle); });
    }

    void SetParameter()
    {
        Instance* instance = Pick();
        if (!instance)
            return;
        // The number may be in range, just past the table or any 32-bit value, and the float may
        // be NaN, infinite or any bit pattern.
        SetParameterStruct request{m_in.Index(g->parameterCount), FFMixedFromFloat(m_in.Float())};
        Guarded("SET_PARAMETER",
                [&] { return Call(FF_SET_PARAMETER, FFMixedFromPointer(&request), instance->handle); });
        // What the host reads back is a value and a display text, whatever was sent.
        const FFMixed text = Guarded("GET_PARAMETER_DISPLAY", [&] {
            return Call(FF_GET_PARAMETER_DISPLAY, FFMixedFromUInt(request.ParameterNumber), instance->handle);
        });
        // The display text is checked only for parameters that exist; out of range its answer,
        // like GET_PARAMETER's, is not judged.
        if (request.ParameterNumber < g->parameterCount)
            fxfuzz::CheckReturnedText("GET_PARAMETER_DISPLAY", text, 4096);
        Guarded("GET_PARAMETER",
                [&] { return Call(FF_GET_PARAMETER, FFMixedFromUInt(request.ParameterNumber), instance->handle); });
    }

    void HostInformation()
    {
        Instance* instance = Pick();
        if (!instance)
            return;
        const std::string name = m_in.Text(32);
        const std::string version = m_in.Text(32);
        // Each pointer is passed in three cases out of four, else null; name and version stay in
        // scope across the call, and their text may hold NULs or be empty.
        SetHostinfoStruct host{m_in.Below(4) ? name.c_str() : nullptr, m_in.Below(4) ? version.c_str() : nullptr};
        Guarded("SET_HOSTINFO", [&] { return Call(FF_SET_HOSTINFO, FFMixedFromPointer(&host), instance->handle); });
    }

    // One input texture of a fuzzed size and its record, which may say something else.
    FFGLTextureStruct* FuzzTexture(std::vector<ffglhost::Texture2D>& textures, std::vector<FFGLTextureStruct>& records)
    {
        // One input slot in eight is a null entry instead of a texture.
        if (m_in.Below(8) == 0)
            return nullptr;
        const uint32_t hardwareWidth = 1 + m_in.Below(kDrawnSide);
        const uint32_t hardwareHeight = 1 + m_in.Below(kDrawnSide);
        // Each texture is kept in the caller's vector so it outlives the frame and is destroyed
        // with it at the end of Frame.
        textures.push_back(ffglhost::Texture2D::Create(hardwareWidth, hardwareHeight, ffglhost::PixelFormat::RGBA8));
        std::vector<uint8_t> picture(size_t(hardwareWidth) * hardwareHeight * 4);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = uint8_t(i * 37u + (i >> 2) * 11u); // any colour, any alpha
        textures.back().UploadPicture(hardwareWidth, hardwareHeight, picture.data());

        FFGLTextureStruct record{};
        record.HardwareWidth = hardwareWidth;
        record.HardwareHeight = hardwareHeight;
        // The declared size is mostly 1..the hardware size, but one time in eight it is 0..95,
        // which can be zero or larger than the texture, e.g. Width 80 on a 20-wide texture.
        record.Width = m_in.Below(8) == 0 ? m_in.Below(2 * kDrawnSide) : 1 + m_in.Below(hardwareWidth);
        record.Height = m_in.Below(8) == 0 ? m_in.Below(2 * kDrawnSide) : 1 + m_in.Below(hardwareHeight);
        // One record in sixteen has a zero handle even though a texture was made.
        record.Handle = m_in.Below(16) == 0 ? 0 : textures.back().Id();
        records.push_back(record);
        // The pointer stays valid only because Frame reserves room for every record beforehand; a
        // reallocation would move the earlier records.
        return &records.back();
    }

    void Frame()
    {
        Instance* instance = Pick();
        // Frames are only drawn for drawable viewports and at most kMaxFrames times per input,
        // counted whether or not the frame later fails.
        if (!instance || m_frames >= kMaxFrames || !Drawable(instance->viewport))
            return;
        ++m_frames;
        const FFGLViewportStruct viewport = instance->viewport;
        const bool floatTarget = m_in.Below(4) == 0;
        // The framebuffer is exactly as large as the viewport's far corner, e.g. x = 3, width 10
        // gives 13 pixels wide, so the viewport fills its top-right part.
        auto framebuffer =
            ffglhost::Framebuffer::Create(viewport.x + viewport.width, viewport.y + viewport.height,
                                          floatTarget ? ffglhost::PixelFormat::RGBA32F : ffglhost::PixelFormat::RGBA8);
        if (!framebuffer)
            Violation("the fuzz host could not make its framebuffer");
        // Cleared to the host colour first so that CheckOutput has known pixels to compare against
        // outside and inside the viewport.
        framebuffer->Clear(ffglsoak::kHostFill[0], ffglsoak::kHostFill[1], ffglsoak::kHostFill[2],
                           ffglsoak::kHostFill[3]);

        // The records live on the heap at their exact size, so reading past them is a report.
        std::vector<ffglhost::Texture2D> textures;
        std::vector<FFGLTextureStruct> records;
        // Below(5) asks for at most four inputs, so four reserved records never reallocate and the
        // pointers handed to the plug-in stay put.
        records.reserve(4);
        const uint32_t inputCount = m_in.Below(5);
        // The pointer array is sized to exactly inputCount; with no inputs it is null.
        std::unique_ptr<FFGLTextureStruct*[]> inputs(inputCount ? new FFGLTextureStruct*[inputCount] : nullptr);
        for (uint32_t i = 0; i < inputCount; ++i)
            inputs[i] = FuzzTexture(textures, records);
        ProcessOpenGLStruct frame{};
        frame.numInputTextures = inputCount;
        // One frame in sixteen passes a null array even when numInputTextures is not zero.
        frame.inputTextures = m_in.Below(16) == 0 ? nullptr : inputs.get();
        frame.HostFBO = framebuffer->Id();

        // Bound before Guarded captures the contract state, so the plug-in must leave this
        // framebuffer and viewport as it found them; the host unbinds only afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->Id());
        glViewport(GLint(viewport.x), GLint(viewport.y), GLsizei(viewport.width), GLsizei(viewport.height));
        const FFMixed answer = Guarded(
            "PROCESS_OPENGL", [&] { return Call(FF_PROCESS_OPENGL, FFMixedFromPointer(&frame), instance->handle); });
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        const FFGLTextureStruct* first = frame.inputTextures && inputCount > 0 ? frame.inputTextures[0] : nullptr;
        // Only the first input decides whether failure is allowed: failure is accepted when it is
        // missing, null, has a zero handle or a zero declared side.
        const bool usableInput = first && first->Handle != 0 && first->Width > 0 && first->Height > 0;
        if (Bits(answer) != FF_SUCCESS) {
            if (usableInput)
                Violation("PROCESS_OPENGL failed on a usable input");
            return;
        }
        // The whole framebuffer is read back and checked against this region, in the framebuffer's
        // own format, float or 8-bit.
        const ffglhost::Viewport region{viewport.x, viewport.y, viewport.width, viewport.height};
        const uint32_t width = framebuffer->Width();
        const uint32_t height = framebuffer->Height();
        const std::optional<std::string> fault =
            floatTarget ? ffglsoak::CheckOutput(ffglhost::ReadPixelsRGBAFloat(framebuffer->Id(), {0, 0, width, height}),
                                                width, height, region)
                        : ffglsoak::CheckOutput(ffglhost::ReadPixelsRGBA8(framebuffer->Id(), {0, 0, width, height}),
                                                width, height, region);
        if (fault)
            Violation("PROCESS_OPENGL: " + *fault);
    }

    FuzzInput& m_in;
    std::vector<Instance> m_live;
    int m_instantiations = 0;
    int m_frames = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g = new Global;
    // The context is set up before the library is loaded and before glGetIntegerv, so every later
    // GL call in this target runs with it.
    auto context = ffglhost::HeadlessContext::Create();
    if (!context)
        Violation("no GL context: " + context.Error());
    g->context.emplace(std::move(*context));
    const std::string path = fxfuzz::FuzzedPluginPath();
    auto library = ffglhost::PluginLibrary::Load(path);
    if (!library)
        Violation(library.Error());
    g->library = std::move(*library);
    // Read once here and reused by every input's Script; the plug-in's table is assumed not to
    // change between inputs.
    g->parameterCount = uint32_t(g->library->Parameters().size());
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g->maxTextureSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Counted before the Script runs; Run releases all its instances first, so any GL object that
    // survives the input changes the total.
    const ffglsoak::CensusCount before = g->census.Count();
    FuzzInput in(data, size);
    Script(in).Run();
    const ffglsoak::CensusCount after = g->census.Count();
    if (after.total != before.total)
        Violation("GL objects alive before the input: " + std::to_string(before.total) + " (" + before.breakdown +
                  "), after it: " + std::to_string(after.total) + " (" + after.breakdown + ")");
    return 0;
}
