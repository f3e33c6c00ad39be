// The memory passes on a bare GL 4.1 context with the programs FXBase builds for them: the
// echo copy on the framework pass vertex stage, the pre and state programs from the test
// effect's source through the kit's fragment builder and main-pass vertex stage. A small
// stand-in for the main pass shows what MemoryMainPassBinding hands it.
//
// The input is a 16 x 8 picture in the lower-left of a 32 x 16 texture (maxUV 0.5, 0.5);
// the rest of the texture holds a colour no picture has, so reading outside the picture
// shows. With the 16 x 8 viewport and scale 1 the echo and state targets map texel to
// texel onto the picture.
#include "fxbase/frame/EffectMemoryTargets.h"
#include "fxbase/passes/EffectProgramUniforms.h"
#include "fxbase/pipeline/EffectMemorySteps.h"
#include "fxbase/pipeline/MemoryMainPassBinding.h"
#include "fxbase/pipeline/PassRegistry.h"
#include "MemoryEffects.h"
#include "fxpass/OffscreenPass.h"

#include "ContractCheck.h"
#include "GlTest.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffglhost/ContractState.h"
#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace fx;

namespace {

using ffglhost::PixelFormat;
using ffglhost::Texture2D;
using memorytest::Options;

constexpr uint32_t kTextureWidth = 32, kTextureHeight = 16;
constexpr int kPictureWidth = 16, kPictureHeight = 8;

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Rgba8 x, Rgba8 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
    friend bool operator!=(Rgba8 x, Rgba8 y) { return !(x == y); }
    friend std::ostream& operator<<(std::ostream& out, Rgba8 c)
    {
        return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
    }
};

constexpr Rgba8 kOutside{255, 0, 255, 255};

// Each frame of a sequence gets its own colour, so a ring member shows which frame it holds.
Rgba8 FrameColour(int frame)
{
    return {uint8_t(8 * frame % 256), uint8_t(255 - 4 * frame % 256), 60, 255};
}

struct Vec4 {
    float x, y, z, w;
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

Vec4 Texel(const std::vector<float>& floats, int width, int x, int y)
{
    const size_t i = 4 * (size_t(y) * size_t(width) + size_t(x));
    return {floats[i], floats[i + 1], floats[i + 2], floats[i + 3]};
}

Vec4 Normalised(Rgba8 c)
{
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void ExpectNear(Vec4 actual, Vec4 expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " (r)";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " (g)";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " (b)";
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what << " (a)";
}

// Stands in for the main pass: row 0 samples echoTex0..3, stateTex and preTex at the centre;
// row 1 holds echoAge, (echoCount, stateDt, 0, 0) and (stateTexel, preTexel).
constexpr const char* kMainStandIn = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D echoTex0, echoTex1, echoTex2, echoTex3, stateTex, preTex;
uniform vec4 echoAge;
uniform int echoCount;
uniform vec2 stateTexel;
uniform float stateDt;
uniform vec2 preTexel;

void main()
{
    ivec2 cell = ivec2( gl_FragCoord.xy );
    vec2 c = vec2( 0.5 );
    vec4 row0[6] = vec4[6]( texture( echoTex0, c ), texture( echoTex1, c ), texture( echoTex2, c ),
                            texture( echoTex3, c ), texture( stateTex, c ), texture( preTex, c ) );
    vec4 row1[6] = vec4[6]( echoAge, vec4( float( echoCount ), stateDt, 0.0, 0.0 ),
                            vec4( stateTexel, preTexel ), vec4( 0.0 ), vec4( 0.0 ), vec4( 0.0 ) );
    fragColor = cell.y == 0 ? row0[cell.x] : row1[cell.x];
}
)";

struct MainPassView {
    std::array<Vec4, 4> echo;
    Vec4 state, pre, echoAge;
    float echoCount, stateDt;
    Vec4 texels; // stateTexel, preTexel
};

// One instance's worth of memory passes: the effect, its programs, targets and pipeline
// state, and the frame inputs Render would hand the passes.
class Rig {
public:
    explicit Rig(const Options& options) : effect(options)
    {
        EXPECT_TRUE(quad.Initialise());
        EXPECT_TRUE(echoCopy.Compile(FrameworkProgramRowOf(FrameworkProgram::EchoCopy).text));
        EXPECT_TRUE(mainStandIn.Compile(fx::PassVertexText(), kMainStandIn, kEffectUniforms, "main", kEffectSamplers));
        if (options.pre) {
            EXPECT_TRUE(pre.Compile(effect.GetVertexText(), effect.BuildFragmentText(effect.GetPrePassText()),
                                    kEffectUniforms, "pre", kEffectSamplers));
        }
        if (options.state) {
            EXPECT_TRUE(state.Compile(effect.GetVertexText(), effect.BuildFragmentText(effect.GetStatePassText()),
                                      kEffectUniforms, "state", kEffectSamplers));
        }
        SolidInput({10, 20, 30, 255});
        mask = SolidFloatTexture({0.25f, 0.5f, 0.75f, 1.0f});
        phys = SolidFloatTexture({0.125f, 0.0f, 0.0f, 0.0f});
        motion = SolidFloatTexture({0.375f, 0.0f, 0.0f, 0.0f});
        auto framebuffer = ffglhost::Framebuffer::Create(8, 8, PixelFormat::RGBA8);
        EXPECT_TRUE(framebuffer) << framebuffer.Error();
        host = framebuffer.Take();
    }

    // The picture is one colour; everything around it is kOutside.
    void SolidInput(Rgba8 colour)
    {
        std::vector<uint8_t> texels;
        for (uint32_t y = 0; y < kTextureHeight; ++y)
            for (uint32_t x = 0; x < kTextureWidth; ++x) {
                const Rgba8 c = (int(x) < kPictureWidth && int(y) < kPictureHeight) ? colour : kOutside;
                texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
            }
        UploadInput(texels);
    }

    // Picture texel (x, y) = PictureTexel(x, y).
    static Rgba8 PictureTexel(int x, int y) { return {uint8_t(16 * x), uint8_t(32 * y), 200, 255}; }
    void PositionInput()
    {
        std::vector<uint8_t> texels;
        for (uint32_t y = 0; y < kTextureHeight; ++y)
            for (uint32_t x = 0; x < kTextureWidth; ++x) {
                const Rgba8 c =
                    (int(x) < kPictureWidth && int(y) < kPictureHeight) ? PictureTexel(int(x), int(y)) : kOutside;
                texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
            }
        UploadInput(texels);
    }

    void SetParam(const char* name, float value)
    {
        ffglqs::Param* param = effect.FindParam(name);
        ASSERT_NE(param, nullptr) << name;
        param->SetValue(value);
    }

    MemoryFrameInputs Inputs(double now) const
    {
        MemoryFrameInputs in;
        in.now = now;
        in.viewportWidth = viewportWidth;
        in.viewportHeight = viewportHeight;
        in.inputTexture = input.Id();
        in.maxUV = fx::MaxUV({kPictureWidth, kPictureHeight}, {int(kTextureWidth), int(kTextureHeight)});
        in.maskField = mask.Id();
        in.fieldTexel = fx::FieldTexel(16);
        in.motionField = withMotion ? motion.Id() : 0;
        in.physField = phys.Id();
        in.beatClock = beatClock;
        return in;
    }

    // Each pass runs as Render runs it: a host framebuffer and viewport bound, the kit's
    // uniforms already sent. It must hand back the GL state as it found it.
    void Hist(double now)
    {
        const ffglqs::Param* delay = effect.FindParam("Delay");
        Checked("echo capture", [&] {
            EchoHistoryStep(Inputs(now), effect.GetConfig(),
                            delay ? std::optional<float>(delay->GetValue()) : std::nullopt, echoCopy, quad, targets,
                            pipeline);
        });
    }
    void Pre(double now)
    {
        Checked("pre pass", [&] {
            effect.SendDefaultUniforms(pre.Shader());
            effect.SendParams(pre.Shader());
            PreStep(Inputs(now), effect.GetConfig(), scaled, pre, quad, targets);
        });
    }
    void State(double now)
    {
        Checked("state passes", [&] {
            effect.SendDefaultUniforms(state.Shader());
            effect.SendParams(state.Shader());
            StateStep(Inputs(now), effect.GetConfig(), state, quad, targets, pipeline);
        });
    }
    void Frame(double now)
    {
        Hist(now);
        Pre(now);
        State(now);
    }

    MainPassView MainPass(double now)
    {
        ffglex::FFGLFBO out;
        EXPECT_TRUE(out.Initialise(6, 2, GL_RGBA32F));
        Checked("main-pass binding", [&] {
            OffscreenPass pass(out, mainStandIn);
            MemoryMainPassBinding binding(mainStandIn.Uniforms(), effect.GetConfig(), targets, pipeline, now);
            pass.Draw(quad);
        });
        const std::vector<float> f = ReadFloats(out);
        MainPassView view;
        for (int slot = 0; slot < 4; ++slot)
            view.echo[size_t(slot)] = Texel(f, 6, slot, 0);
        view.state = Texel(f, 6, 4, 0);
        view.pre = Texel(f, 6, 5, 0);
        view.echoAge = Texel(f, 6, 0, 1);
        view.echoCount = Texel(f, 6, 1, 1).x;
        view.stateDt = Texel(f, 6, 1, 1).y;
        view.texels = Texel(f, 6, 2, 1);
        return view;
    }

    static std::vector<float> ReadFloats(const ffglex::FFGLFBO& target)
    {
        return ffglhost::ReadPixelsRGBAFloat(target.GetGLID(),
                                             {0, 0, uint32_t(target.GetWidth()), uint32_t(target.GetHeight())});
    }
    static std::vector<Rgba8> ReadBytes(const ffglex::FFGLFBO& target)
    {
        const std::vector<uint8_t> bytes = ffglhost::ReadPixelsRGBA8(
            target.GetGLID(), {0, 0, uint32_t(target.GetWidth()), uint32_t(target.GetHeight())});
        std::vector<Rgba8> texels;
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            texels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        return texels;
    }
    static GLint InternalFormat(const ffglex::FFGLFBO& target)
    {
        ffglex::ScopedTextureBinding binding(target.GetTextureID());
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        return format;
    }

    // The one colour of an echo member, or nothing when its texels differ.
    std::optional<Rgba8> EchoMemberColour(int member) const
    {
        const std::vector<Rgba8> texels = ReadBytes(targets.echo[size_t(member)]);
        if (texels.empty())
            return std::nullopt;
        for (Rgba8 t : texels)
            if (t != texels.front())
                return std::nullopt;
        return texels.front();
    }

    memorytest::MemoryEffect effect;
    ffglex::FFGLScreenQuad quad;
    fx::PassProgram echoCopy, pre, state, mainStandIn;
    EffectMemoryTargets targets;
    PipelineState pipeline;

    int viewportWidth = kPictureWidth, viewportHeight = kPictureHeight;
    fx::ScaledOutput scaled = fx::ScaledOutputSize(kPictureWidth, kPictureHeight, 1.0f);
    float beatClock = 3.5f;
    bool withMotion = true;

    Texture2D input, mask, phys, motion;
    ffglhost::Framebuffer host;

private:
    void UploadInput(const std::vector<uint8_t>& texels)
    {
        if (input.Id() == 0)
            input = Texture2D::Create(kTextureWidth, kTextureHeight, PixelFormat::RGBA8);
        input.UploadPicture(kTextureWidth, kTextureHeight, texels.data());
    }

    static Texture2D SolidFloatTexture(Vec4 value)
    {
        Texture2D texture = Texture2D::Create(4, 4, PixelFormat::RGBA32F);
        std::vector<float> texels;
        for (int i = 0; i < 16; ++i)
            texels.insert(texels.end(), {value.x, value.y, value.z, value.w});
        texture.UploadPicture(4, 4, texels.data());
        return texture;
    }

    template <typename Call>
    void Checked(const char* what, Call&& call)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, host.Id());
        glViewport(1, 2, 5, 3);
        const ffglhost::ContractState before = ffglhost::ContractState::Capture();
        call();
        EXPECT_TRUE(testsupport::ContractKept(before, what));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what << " left a GL error behind";
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

Options EchoOptions(int count, float interval = 0.1f)
{
    Options options;
    options.echoCount = count;
    options.echoScale = 1.0f; // texel to texel onto the picture
    options.echoInterval = interval;
    return options;
}

class EchoCaptureTest : public testsupport::GlTest {};
class PrePassTest : public testsupport::GlTest {};
class StatePassTest : public testsupport::GlTest {};
class MemoryTargetFailureTest : public testsupport::GlTest {};

// ---- Echo history -------------------------------------------------------------------------

// Count 3 at 60 frames a second: the first frame fills the ring, then captures go into
// members 0, 1, 2 and 0. The main pass sees the newest frame first and the oldest repeated.
TEST_F(EchoCaptureTest, CountThreeShowsTheNewestFirstAndRepeatsTheOldest)
{
    Rig rig(EchoOptions(3));
    std::vector<int> captured; // frames whose picture went into the ring
    std::vector<double> times;
    for (int frame = 0; captured.size() < 5; ++frame) {
        ASSERT_LT(frame, 60) << "captures stopped";
        const double now = frame / 60.0;
        rig.SolidInput(FrameColour(frame));
        const std::optional<double> before = rig.pipeline.lastEchoTime;
        rig.Hist(now);
        if (rig.pipeline.lastEchoTime != before) {
            captured.push_back(frame);
            times.push_back(now);
        }
    }
    ASSERT_EQ(captured[0], 0);
    for (size_t i = 1; i < captured.size(); ++i)
        EXPECT_TRUE(captured[i] - captured[i - 1] == 6 || captured[i] - captured[i - 1] == 7)
            << "capture " << i << " came " << captured[i] - captured[i - 1] << " frames after the one before";
    EXPECT_EQ(rig.pipeline.echoWriteIndex, 1);
    EXPECT_EQ(rig.targets.EchoSize(), (fx::Size{kPictureWidth, kPictureHeight}));

    // Member 0 took captures 1 and 4, member 1 capture 2, member 2 capture 3.
    EXPECT_EQ(rig.EchoMemberColour(0), FrameColour(captured[4]));
    EXPECT_EQ(rig.EchoMemberColour(1), FrameColour(captured[2]));
    EXPECT_EQ(rig.EchoMemberColour(2), FrameColour(captured[3]));

    const double now = times[4] + 0.05;
    const MainPassView main = rig.MainPass(now);
    const int shownCapture[4] = {4, 3, 2, 2};
    for (int slot = 0; slot < 4; ++slot) {
        const int c = shownCapture[slot];
        ExpectNear(main.echo[size_t(slot)], Normalised(FrameColour(captured[size_t(c)])), 1e-6f,
                   "echoTex" + std::to_string(slot));
        EXPECT_NEAR(main.echoAge[slot], now - times[size_t(c)], 1e-5) << "echoAge[" << slot << "]";
    }
    EXPECT_EQ(main.echoCount, 3.0f);
}

TEST_F(EchoCaptureTest, CountOneShowsItsOneMemberInEverySampler)
{
    Rig rig(EchoOptions(1));
    for (int frame = 0; frame < 3; ++frame) {
        const double now = 0.25 * frame;
        rig.SolidInput(FrameColour(frame));
        rig.Hist(now);
        const MainPassView main = rig.MainPass(now + 0.125);
        for (int slot = 0; slot < 4; ++slot) {
            ExpectNear(main.echo[size_t(slot)], Normalised(FrameColour(frame)), 1e-6f,
                       "frame " + std::to_string(frame) + ", echoTex" + std::to_string(slot));
            EXPECT_FLOAT_EQ(main.echoAge[slot], 0.125f);
        }
        EXPECT_EQ(main.echoCount, 1.0f);
        EXPECT_EQ(rig.pipeline.echoWriteIndex, 0);
    }
}

// After a long pause, a clock jump back or a resize every member holds the current frame
// with one age; a shorter pause captures into one member as usual.
TEST_F(EchoCaptureTest, RefillsTheWholeRingAfterAPauseAClockJumpOrAResize)
{
    struct Case {
        const char* what;
        double eventTime; // the last regular frame is at 0.375 s
        int viewportWidth;
        bool refill;
    };
    const Case cases[] = {
        {"a 2 s pause", 2.375, kPictureWidth, true},
        {"a 1.4 s pause", 1.775, kPictureWidth, false},
        {"the host clock ran back", 0.125, kPictureWidth, true},
        {"the viewport shrank", 0.5, kPictureWidth / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(EchoOptions(3, 0.125f));
        for (int frame = 0; frame < 4; ++frame) {
            rig.SolidInput(FrameColour(frame));
            rig.Hist(0.125 * frame);
        }
        const int writeIndex = rig.pipeline.echoWriteIndex;
        const Rgba8 event = FrameColour(20);
        rig.SolidInput(event);
        rig.viewportWidth = c.viewportWidth;
        rig.Hist(c.eventTime);

        EXPECT_EQ(rig.targets.EchoSize(), (fx::Size{c.viewportWidth, kPictureHeight}));
        EXPECT_EQ(rig.pipeline.lastEchoTime, std::optional<double>(c.eventTime));
        int holdingEvent = 0;
        for (int member = 0; member < 3; ++member)
            holdingEvent += rig.EchoMemberColour(member) == std::optional<Rgba8>(event) ? 1 : 0;
        if (c.refill) {
            EXPECT_EQ(holdingEvent, 3);
            EXPECT_EQ(rig.pipeline.echoWriteIndex, 0);
            const MainPassView main = rig.MainPass(c.eventTime + 0.25);
            for (int slot = 0; slot < 4; ++slot)
                EXPECT_FLOAT_EQ(main.echoAge[slot], 0.25f) << "echoAge[" << slot << "]";
        } else {
            EXPECT_EQ(holdingEvent, 1);
            EXPECT_EQ(rig.EchoMemberColour(writeIndex), event);
            EXPECT_EQ(rig.pipeline.echoWriteIndex, (writeIndex + 1) % 3);
        }
    }
}

// `Delay` replaces the configured interval; even at 0 it never captures more often than
// every 20 ms. Frames come every millisecond here.
TEST_F(EchoCaptureTest, DelayParameterSetsTheIntervalWithA20msFloor)
{
    struct Case {
        const char* what;
        std::optional<float> delay;
        double expectedInterval;
    };
    const Case cases[] = {
        {"Delay 0", 0.0f, 0.02},
        {"Delay 0.03", 0.03f, 0.03},
        {"no Delay: the configured interval", std::nullopt, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options options = EchoOptions(2, 0.05f);
        options.delay = c.delay;
        Rig rig(options);
        std::vector<double> captures;
        for (int ms = 0; ms <= 200; ++ms) {
            const std::optional<double> before = rig.pipeline.lastEchoTime;
            rig.Hist(ms / 1000.0);
            if (rig.pipeline.lastEchoTime != before)
                captures.push_back(*rig.pipeline.lastEchoTime);
        }
        ASSERT_GE(captures.size(), 3u);
        for (size_t i = 1; i < captures.size(); ++i) {
            const double gap = captures[i] - captures[i - 1];
            EXPECT_GE(gap, c.expectedInterval - 1e-6) << "capture " << i;
            EXPECT_LE(gap, c.expectedInterval + 0.001 + 1e-6) << "capture " << i;
        }
    }
}

// The echo frame is the picture, not the input texture: uv x maxUV.
TEST_F(EchoCaptureTest, CapturesThePictureInsideALargerInputTexture)
{
    Rig rig(EchoOptions(2));
    rig.PositionInput();
    rig.Hist(0.0);
    const std::vector<Rgba8> texels = Rig::ReadBytes(rig.targets.echo[0]);
    ASSERT_EQ(texels.size(), size_t(kPictureWidth * kPictureHeight));
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            ASSERT_EQ(texels[size_t(y * kPictureWidth + x)], Rig::PictureTexel(x, y)) << "texel " << x << ", " << y;
    EXPECT_EQ(Rig::InternalFormat(rig.targets.echo[0]), GL_RGBA8);
}

// An echo frame larger than the picture magnifies it; the texture's padding beyond the
// picture's last texel must not blend into its far edge.
TEST_F(EchoCaptureTest, MagnifiedPictureKeepsThePaddingOut)
{
    Rig rig(EchoOptions(1));
    const Rgba8 colour{40, 80, 120, 255};
    rig.SolidInput(colour);
    rig.viewportWidth = 2 * kPictureWidth;
    rig.viewportHeight = 2 * kPictureHeight;
    rig.Hist(0.0);
    ASSERT_EQ(rig.targets.EchoSize(), (fx::Size{2 * kPictureWidth, 2 * kPictureHeight}));
    const std::vector<Rgba8> texels = Rig::ReadBytes(rig.targets.echo[0]);
    int bled = 0;
    for (const Rgba8& texel : texels)
        bled += texel == colour ? 0 : 1;
    EXPECT_EQ(bled, 0) << "of " << texels.size() << " echo texels";
}

// ---- Pre pass -----------------------------------------------------------------------------

Options PreOptions(int fixedWidth = 0, int fixedHeight = 0)
{
    Options options;
    options.pre = true;
    options.preFixedWidth = fixedWidth;
    options.preFixedHeight = fixedHeight;
    return options;
}

// A fixed size is taken as is (not the 16 x 8 the scaled output would give) in full floats,
// and the entry line clamps to -65000 .. 65000.
TEST_F(PrePassTest, FixedSizeIsFloat32AtExactlyThatSizeAndClampsTheResult)
{
    Rig rig(PreOptions(12, 6));
    rig.Pre(0.0);
    ASSERT_EQ(rig.targets.PreSize(), (fx::Size{12, 6}));
    ASSERT_EQ(rig.targets.pre.GetWidth(), 12);
    ASSERT_EQ(rig.targets.pre.GetHeight(), 6);
    EXPECT_EQ(Rig::InternalFormat(rig.targets.pre), GL_RGBA32F);

    const std::vector<float> f = Rig::ReadFloats(rig.targets.pre);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            const Vec4 t = Texel(f, 12, x, y);
            const float u = (x + 0.5f) / 12.0f, v = (y + 0.5f) / 6.0f;
            const std::string at = "texel " + std::to_string(x) + ", " + std::to_string(y);
            EXPECT_NEAR(t.x, u, 1e-5f) << at;
            EXPECT_NEAR(t.y, v, 1e-5f) << at;
            EXPECT_NEAR(t.z, std::max(-65000.0f, -70000.0f * u), 0.5f) << at;
            if (-70000.0f * u < -65000.0f) {
                EXPECT_EQ(t.z, -65000.0f) << at;
            }
            EXPECT_EQ(t.w, 65000.0f) << at;
        }
}

// Without a fixed size: the size rule and half floats. Unclamped, 70000 would not fit a half
// float and read back as infinity.
TEST_F(PrePassTest, DefaultTargetIsHalfFloatAtTheRuleSize)
{
    Rig rig(PreOptions());
    rig.Pre(0.0);
    // The 16 x 8 viewport renders a 16 x 16 scaled output (16 lines at least); small outputs
    // get a full-size pre target.
    ASSERT_EQ(rig.scaled.size, (fx::Size{16, 16}));
    ASSERT_EQ(rig.targets.PreSize(), (fx::Size{16, 16}));
    EXPECT_EQ(Rig::InternalFormat(rig.targets.pre), GL_RGBA16F);

    const std::vector<float> f = Rig::ReadFloats(rig.targets.pre);
    const Vec4 right = Texel(f, 16, 15, 0);
    EXPECT_NEAR(right.x, 15.5f / 16.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(right.z) && std::isfinite(right.w));
    EXPECT_NEAR(right.z, -65000.0f, 32.0f); // half floats are 32 apart up there
    EXPECT_NEAR(right.w, 65000.0f, 32.0f);
}

TEST_F(PrePassTest, SeesTheScaledOutputSizeItsTexelAndTheFrameInputs)
{
    Rig rig(PreOptions(12, 6));
    rig.scaled = fx::ScaledOutput{{20, 10}, 10};
    rig.SolidInput({51, 0, 0, 255});

    rig.SetParam("Probe", 1.0f);
    rig.Pre(0.0);
    ExpectNear(Texel(Rig::ReadFloats(rig.targets.pre), 12, 3, 2), {20.0f, 10.0f, 12.0f, 6.0f}, 1e-3f,
               "resolution and 1 / preTexel");

    rig.SetParam("Probe", 2.0f);
    rig.Pre(0.0);
    ExpectNear(Texel(Rig::ReadFloats(rig.targets.pre), 12, 3, 2), {0.2f, 0.25f, 0.125f, 3.5f}, 1e-6f,
               "input, mask field, physics field, beatClock");

    rig.SetParam("Probe", 3.0f);
    rig.Pre(0.0);
    ExpectNear(Texel(Rig::ReadFloats(rig.targets.pre), 12, 3, 2), {0.375f, 1.0f, 1.0f, 0.0f}, 1e-6f,
               "motion field, fieldTexel");
}

// ---- State passes -------------------------------------------------------------------------

Options StateOptions(int iterations, float scale = 1.0f)
{
    Options options;
    options.state = true;
    options.stateIterations = iterations;
    options.stateScale = scale;
    return options;
}

// Each iteration reads what the one before wrote; the main pass reads the last one.
TEST_F(StatePassTest, ThreeIterationsBuildOnEachOtherAndTheMainPassReadsTheThird)
{
    Rig rig(StateOptions(3));
    rig.State(0.0);
    ASSERT_EQ(rig.targets.StateSize(), (fx::Size{kPictureWidth, kPictureHeight}));
    EXPECT_EQ(Rig::InternalFormat(rig.targets.state.Current()), GL_RGBA16F);

    const Vec4 third{0.3f, 2.0f, 1.0f / 60.0f, 3.0f}; // +0.1 three times, iteration 2, 1/60, count 3
    const std::vector<float> f = Rig::ReadFloats(rig.targets.state.Current());
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            ExpectNear(Texel(f, kPictureWidth, x, y), third, 1e-3f,
                       "texel " + std::to_string(x) + ", " + std::to_string(y));

    const MainPassView main = rig.MainPass(0.0);
    ExpectNear(main.state, third, 1e-3f, "stateTex in the main pass");
    EXPECT_EQ(main.stateDt, fx::kDefaultFrameStep);
    EXPECT_FLOAT_EQ(main.texels.x, 1.0f / kPictureWidth);
    EXPECT_FLOAT_EQ(main.texels.y, 1.0f / kPictureHeight);
}

// One iteration a frame: the state keeps counting from frame to frame until a pause over 1 s
// or a clock jump back clears it (stateTex reads transparent black in the first iteration).
TEST_F(StatePassTest, ClearsAfterAPauseOrAClockJumpAndStepsOtherwise)
{
    struct Step {
        double now;
        float sum;   // 0.1 per frame since the last reset
        float count; // frames since the last reset
        float dt;
    };
    const double t1 = 1.0 / 60.0, t2 = t1 + 0.05, t3 = t2 + 0.5, t4 = t3 + 2.0;
    const Step steps[] = {
        {0.0, 0.1f, 1.0f, 1.0f / 60.0f}, // new pair
        {t1, 0.2f, 2.0f, float(t1)},     // a 60 fps step
        {t2, 0.3f, 3.0f, 0.05f},         // 50 ms
        {t3, 0.4f, 4.0f, 1.0f / 15.0f},  // 0.5 s: clamped to 1/15, no reset
        {t4, 0.1f, 1.0f, 1.0f / 60.0f},  // 2 s pause: cleared
        {t4 + 1.0 / 60.0, 0.2f, 2.0f, 1.0f / 60.0f},
        {t4 - 0.5, 0.1f, 1.0f, 1.0f / 60.0f}, // clock ran back: cleared
    };
    Rig rig(StateOptions(1));
    for (const Step& s : steps) {
        const std::string at = "at " + std::to_string(s.now) + " s";
        rig.State(s.now);
        EXPECT_FLOAT_EQ(rig.pipeline.stateDt, s.dt) << at;
        const Vec4 t = Texel(Rig::ReadFloats(rig.targets.state.Current()), kPictureWidth, 5, 3);
        EXPECT_NEAR(t.x, s.sum, 1e-3f) << at;
        EXPECT_EQ(t.w, s.count) << at;
        EXPECT_NEAR(t.z, s.dt, 1e-4f) << at;
    }
}

TEST_F(StatePassTest, EntryLineClampsTheStateToZeroTo65000)
{
    Rig rig(StateOptions(1));
    rig.SetParam("Probe", 1.0f);
    rig.State(0.0);
    const Vec4 t = Texel(Rig::ReadFloats(rig.targets.state.Current()), kPictureWidth, 0, 0);
    EXPECT_EQ(t.x, 0.0f) << "negative state";
    ASSERT_TRUE(std::isfinite(t.y)) << "70000 does not fit a half float";
    EXPECT_NEAR(t.y, 65000.0f, 32.0f);
}

// The state pass sees the host viewport as `resolution`, its own texel, and the pre result
// of the same frame.
TEST_F(StatePassTest, SeesTheViewportItsTexelAndThisFramesPreResult)
{
    Options options = StateOptions(1, 0.5f);
    options.pre = true;
    options.preFixedWidth = 12;
    options.preFixedHeight = 6;
    Rig rig(options);
    rig.scaled = fx::ScaledOutput{{20, 10}, 10};

    rig.SetParam("Probe", 2.0f);
    rig.Frame(0.0);
    ASSERT_EQ(rig.targets.StateSize(), (fx::Size{8, 8})); // 8 x 4, raised to 8 lines
    ExpectNear(Texel(Rig::ReadFloats(rig.targets.state.Current()), 8, 2, 2),
               {float(kPictureWidth), float(kPictureHeight), 8.0f, 8.0f}, 1e-3f, "resolution and 1 / stateTexel");

    // Pre probe 3 writes the motion field into r; the state copies the pre result.
    rig.SetParam("Probe", 3.0f);
    for (float motionValue : {0.25f, 0.5f}) {
        const float texel[4] = {motionValue, 0.0f, 0.0f, 0.0f};
        std::vector<float> texels;
        for (int i = 0; i < 16; ++i)
            texels.insert(texels.end(), texel, texel + 4);
        rig.motion.UploadPicture(4, 4, texels.data());
        rig.Frame(1.0 / 60.0);
        ExpectNear(Texel(Rig::ReadFloats(rig.targets.state.Current()), 8, 2, 2),
                   {motionValue, 1.0f, 10.0f / 255.0f, 3.5f}, 1e-3f, "pre result, input, beatClock");
    }
}

// ---- Targets that cannot be created -------------------------------------------------------

// A target wider than GL allows cannot be created. Its stored size becomes 0, its pass draws
// nothing and the main pass binds nothing of it, though it existed the frame before; the
// next frame creates it again, and the new echo ring and state pair start afresh.
TEST_F(MemoryTargetFailureTest, StoresSizeZeroSkipsThePassAndRetriesNextFrame)
{
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    Options options = EchoOptions(2);
    options.pre = true;
    options.state = true;
    Rig rig(options);
    const fx::ScaledOutput normalScaled = rig.scaled;
    const auto expectAllPresent = [&](double now, Rgba8 input, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(rig.targets.EchoSize(), (fx::Size{kPictureWidth, kPictureHeight}));
        EXPECT_EQ(rig.targets.PreSize(), (fx::Size{16, 16}));
        EXPECT_EQ(rig.targets.StateSize(), (fx::Size{kPictureWidth, kPictureHeight}));
        EXPECT_EQ(rig.pipeline.lastEchoTime, std::optional<double>(now));
        const MainPassView main = rig.MainPass(now);
        EXPECT_EQ(main.echoCount, 2.0f);
        for (int slot = 0; slot < 4; ++slot)
            ExpectNear(main.echo[size_t(slot)], Normalised(input), 1e-6f, "echoTex" + std::to_string(slot));
        EXPECT_NEAR(main.state.x, 0.1f, 1e-3f) << "a new pair starts cleared";
        EXPECT_EQ(main.state.w, 1.0f);
        EXPECT_NEAR(main.pre.x, 0.5f, 1e-3f) << "the pre gradient at the centre";
    };

    rig.Frame(5.0);
    expectAllPresent(5.0, {10, 20, 30, 255}, "first frame");

    rig.viewportWidth = maxSide + 8;
    rig.scaled = fx::ScaledOutput{{maxSide + 8, 8}, 8};
    const double failed = 5.0 + 1.0 / 60.0;
    rig.Frame(failed);
    EXPECT_EQ(rig.targets.EchoSize(), fx::Size{});
    EXPECT_EQ(rig.targets.PreSize(), fx::Size{});
    EXPECT_EQ(rig.targets.StateSize(), fx::Size{});
    EXPECT_FALSE(rig.targets.echo[0].IsReady());
    EXPECT_FALSE(rig.targets.pre.IsReady());
    EXPECT_FALSE(rig.targets.state.IsComplete());
    EXPECT_EQ(rig.pipeline.lastEchoTime, std::optional<double>(5.0)) << "no capture without a ring";
    EXPECT_EQ(rig.pipeline.lastStateTime, std::optional<double>(failed)) << "the state clock runs on";

    const MainPassView missing = rig.MainPass(failed);
    EXPECT_EQ(missing.echoCount, 0.0f) << "no echoes, not last frame's count";
    const Vec4 nothingBound{0.0f, 0.0f, 0.0f, 1.0f};
    for (const Vec4& echo : missing.echo)
        ExpectNear(echo, nothingBound, 0.0f, "echo sampler without a ring");
    ExpectNear(missing.state, nothingBound, 0.0f, "stateTex without a pair");
    ExpectNear(missing.pre, nothingBound, 0.0f, "preTex without a target");

    rig.viewportWidth = kPictureWidth;
    rig.scaled = normalScaled;
    rig.SolidInput({90, 60, 30, 255});
    const double retried = 5.0 + 2.0 / 60.0;
    rig.Frame(retried);
    expectAllPresent(retried, {90, 60, 30, 255}, "frame after the failure");
}

} // namespace
