// Instances on a real GL 4.1 core context, driven through plugMain as a host drives them:
// life cycle, the context contract after every call, GL objects released, bad calls.
#include "ContractCheck.h"
#include "GlObjectCensus.h"
#include "GlTest.h"

#include "ffglhost/ContractState.h"
#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"
#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

using namespace ffglhost;

namespace {

// Library path from VORGLIMBO_PLUGIN when it is set, otherwise the bare file name.
std::string GlimboPath()
{
    const char* path = std::getenv("VORGLIMBO_PLUGIN");
    return path ? path : "VorGlimbo.so";
}

// Fixture on a GL test context that adds library loading and a host-state check around a single
// call.
class InstanceTest : public testsupport::GlTest {
protected:
    // Returns null after recording a failure, so callers follow it with ASSERT_TRUE to stop the
    // test.
    std::unique_ptr<PluginLibrary> Load(const std::string& path)
    {
        auto loaded = PluginLibrary::Load(path);
        EXPECT_TRUE(loaded) << loaded.Error();
        return loaded ? loaded.Take() : nullptr;
    }

    // Runs `call` and fails the test, naming the call, if it changed the host's state.
    template <typename Call>
    void ExpectContractKept(const char* what, Call&& call)
    {
        // State captured before the call lets ContractKept name what differs after it; a GL error
        // left behind counts as a break too.
        const ContractState before = ContractState::Capture();
        call();
        EXPECT_TRUE(testsupport::ContractKept(before, what));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what << " left a GL error behind";
    }
};

// A 6 x 4 opaque picture inside an 8 x 8 texture; each pixel's red and green encode its
// position, its blue is the same everywhere.
struct SmallPicture {
    // The picture is 6 x 4 inside an 8 x 8 texture, so sampling past 6/8 across or 4/8 up would
    // reach texels outside the picture.
    static constexpr uint32_t kWidth = 6, kHeight = 4;
    static constexpr uint8_t kBlue = 200;
    // Made as a member initialiser, so the texture exists before the constructor uploads into it.
    Texture2D texture = Texture2D::Create(8, 8, PixelFormat::RGBA8);
    std::vector<uint8_t> rgba;

    SmallPicture()
    {
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                // Red is 40 per column (0 to 200) and green 60 per row (0 to 180), so each byte
                // stays below 256 and each pixel has its own red and green pair.
                rgba.push_back(uint8_t(40 * x));
                rgba.push_back(uint8_t(60 * y));
                rgba.push_back(kBlue);
                rgba.push_back(255);
            }
        // Only the 6 x 4 picture is uploaded; the rest of the texture is left as Create made it.
        texture.UploadPicture(kWidth, kHeight, rgba.data());
    }
    // Passes the picture's size within the texture, as a host does when it hands in a padded
    // texture.
    InputTexture Input() const { return InputTexture::Picture(texture, kWidth, kHeight); }
};

// macOS hosts stop at 4.1 core; anything newer must fail here first.
TEST_F(InstanceTest, RunsOnExactlyOpenGL41CoreAndGlsl410)
{
    // Any context other than exactly 4.1 with the core bit set fails the checks below.
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 1);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    const std::string glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    // rfind at position 0 is a prefix test: the GLSL version string must begin with 4.10.
    EXPECT_EQ(glsl.rfind("4.10", 0), 0u) << glsl;
}

TEST_F(InstanceTest, EveryHostCallKeepsTheContextContract)
{
    // The same sequence of calls runs against both libraries; SCOPED_TRACE names the one a failure
    // belongs to.
    for (const std::string& path : {GlimboPath(), std::string(PASSTHROUGH_PLUGIN)}) {
        SCOPED_TRACE(path);
        auto library = Load(path);
        ASSERT_TRUE(library);
        auto framebuffer = Framebuffer::Create(32, 16, PixelFormat::RGBA8);
        ASSERT_TRUE(framebuffer) << framebuffer.Error();
        // The host's framebuffer and viewport are set before any call, so they are part of the
        // state each call must give back.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->Id());
        glViewport(0, 0, 32, 16);
        SmallPicture picture;

        // Optional so the instance can be made inside one checked lambda and destroyed inside
        // another, at DEINSTANTIATE_GL.
        std::optional<PluginInstance> instance;
        ExpectContractKept("INSTANTIATE_GL", [&] {
            auto created = PluginInstance::Create(*library, {0, 0, 32, 16});
            ASSERT_TRUE(created) << created.Error();
            instance.emplace(created.Take());
        });
        ExpectContractKept("SET_HOSTINFO", [&] { EXPECT_EQ(instance->SetHostInfo("test host", "1.0"), FF_SUCCESS); });
        ExpectContractKept("SET_BEATINFO", [&] { EXPECT_EQ(instance->SetBeat(128.0f, 0.25f), FF_SUCCESS); });
        ExpectContractKept("SET_PARAMETER", [&] { EXPECT_EQ(instance->SetParameter(0, 0.3f), FF_SUCCESS); });
        // Three frames with the time stepping at 60 per second, SET_TIME and PROCESS_OPENGL each
        // checked on its own.
        for (int frame = 0; frame < 3; ++frame) {
            ExpectContractKept("SET_TIME", [&] { EXPECT_EQ(instance->SetTime(frame / 60.0), FF_SUCCESS); });
            ExpectContractKept("PROCESS_OPENGL", [&] {
                EXPECT_EQ(instance->ProcessFrame(picture.Input(), framebuffer->Id()), FF_SUCCESS);
            });
        }
        // Rendering at half size goes through the scaled output target and the final copy.
        ASSERT_TRUE(instance->SetParameter("Render_Scale", 3.0f));
        ExpectContractKept("PROCESS_OPENGL at 50%",
                           [&] { EXPECT_EQ(instance->ProcessFrame(picture.Input(), framebuffer->Id()), FF_SUCCESS); });
        // Resized to 24 x 12 while the host's framebuffer stays 32 x 16; the frame after it must
        // still keep the contract.
        ExpectContractKept("RESIZE", [&] { EXPECT_EQ(instance->Resize({0, 0, 24, 12}), FF_SUCCESS); });
        ExpectContractKept("PROCESS_OPENGL after resize",
                           [&] { EXPECT_EQ(instance->ProcessFrame(picture.Input(), framebuffer->Id()), FF_SUCCESS); });
        // Resetting the optional destroys the instance, and with it the plug-in instance; that
        // call must also give back the host's state.
        ExpectContractKept("DEINSTANTIATE_GL", [&] { instance.reset(); });
        // Unbinds the host framebuffer before it is destroyed at the end of this iteration.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

TEST_F(InstanceTest, DeinstantiationLeavesNoGlObjectBehind)
{
    for (const std::string& path : {GlimboPath(), std::string(PASSTHROUGH_PLUGIN)}) {
        SCOPED_TRACE(path);
        auto library = Load(path);
        ASSERT_TRUE(library);
        auto framebuffer = Framebuffer::Create(16, 16, PixelFormat::RGBA8);
        ASSERT_TRUE(framebuffer);
        SmallPicture picture;
        // Taken after the host's framebuffer and picture texture exist, so only the plug-in's
        // objects can make the later census differ.
        const GlObjectCensus before = GlObjectCensus::Take();
        {
            // Two instances from one library live at once; both are gone at the closing brace,
            // before the census is taken again.
            auto first = PluginInstance::Create(*library, {0, 0, 16, 16});
            auto second = PluginInstance::Create(*library, {0, 0, 16, 16});
            ASSERT_TRUE(first && second);
            for (int frame = 0; frame < 2; ++frame) {
                first->ProcessFrame(picture.Input(), framebuffer->Id());
                second->ProcessFrame(picture.Input(), framebuffer->Id());
            }
            const GlObjectCensus during = GlObjectCensus::Take();
            // Programs must have grown while the instances lived, so an equal census afterwards
            // shows objects were released, not that none were made.
            EXPECT_GT(during.programs, before.programs);
        }
        const GlObjectCensus after = GlObjectCensus::Take();
        // Describe prints each count, so a leak shows which kind of object remains.
        EXPECT_EQ(after, before) << "before: " << before.Describe() << "\nafter:  " << after.Describe();
    }
}

TEST_F(InstanceTest, CompileErrorFailsInstantiationAndReachesTheHostLog)
{
    auto library = Load(BROKEN_PLUGIN);
    ASSERT_TRUE(library);
    const GlObjectCensus before = GlObjectCensus::Take();
    const ContractState state = ContractState::Capture();
    // Creation must fail, leave the host's state as captured and leave no GL object behind.
    auto created = PluginInstance::Create(*library, {0, 0, 16, 16});
    EXPECT_FALSE(created);
    EXPECT_TRUE(testsupport::ContractKept(state, "the failed call"));
    EXPECT_EQ(GlObjectCensus::Take(), before);

    // The last line logged must be the compile error, beginning with the stage and naming the
    // undefined identifier from the broken source.
    const auto lines = library->LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Fragment Shader error: ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("undefinedThing"), std::string::npos) << lines.back();
}

TEST_F(InstanceTest, PassThroughShowsAPictureSmallerThanItsTexture)
{
    auto library = Load(PASSTHROUGH_PLUGIN);
    ASSERT_TRUE(library);
    SmallPicture picture;
    auto output = Framebuffer::Create(SmallPicture::kWidth, SmallPicture::kHeight, PixelFormat::RGBA8);
    ASSERT_TRUE(output);
    // Viewport and output the size of the picture, so each output pixel maps to one picture pixel.
    auto instance = PluginInstance::Create(*library, {0, 0, SmallPicture::kWidth, SmallPicture::kHeight});
    ASSERT_TRUE(instance) << instance.Error();
    glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
    glViewport(0, 0, SmallPicture::kWidth, SmallPicture::kHeight);
    ASSERT_EQ(instance->ProcessFrame(picture.Input(), output->Id()), FF_SUCCESS);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto pixels = ReadPixelsRGBA8(output->Id(), {0, 0, SmallPicture::kWidth, SmallPicture::kHeight});
    ASSERT_EQ(pixels.size(), picture.rgba.size());
    // Each byte may differ by one level, for rounding on the way through sampling and the 8-bit
    // target.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(int(pixels[i]), int(picture.rgba[i]), 1) << "byte " << i;
}

TEST_F(InstanceTest, FrameWithoutInputFailsAndDrawsNothing)
{
    auto library = Load(PASSTHROUGH_PLUGIN);
    ASSERT_TRUE(library);
    auto output = Framebuffer::Create(8, 8, PixelFormat::RGBA8);
    ASSERT_TRUE(output);
    // Cleared to a known colour: 0.25 and 0.75 store as 64 and 191 in 8 bits, the values checked
    // at the end to show nothing was drawn.
    output->Clear(0.25f, 0.5f, 0.75f, 1.0f);
    auto instance = PluginInstance::Create(*library, {0, 0, 8, 8});
    ASSERT_TRUE(instance);
    glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
    glViewport(0, 0, 8, 8);
    const ContractState state = ContractState::Capture();
    // Four ways of giving no input: no input list, a list holding a null pointer, an InputTexture
    // named noTexture, and a null record sent straight through plugMain.
    EXPECT_EQ(instance->ProcessFrame(std::nullopt, output->Id()), FF_FAIL);
    EXPECT_EQ(instance->ProcessFrame(std::vector<const InputTexture*>{nullptr}, output->Id()), FF_FAIL);
    InputTexture noTexture;
    EXPECT_EQ(instance->ProcessFrame(noTexture, output->Id()), FF_FAIL);
    EXPECT_EQ(library->Call(FF_PROCESS_OPENGL, FFMixedFromPointer(nullptr), instance->Handle()).UIntValue, FF_FAIL);
    // All four failures together must leave the host's state as it was captured before the first.
    EXPECT_TRUE(testsupport::ContractKept(state, "the failed call"));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto pixels = ReadPixelsRGBA8(output->Id(), {0, 0, 8, 8});
    // Bytes 0 and 2 are the red and blue of the first pixel, which must still hold the clear
    // colour.
    EXPECT_EQ(int(pixels[0]), 64);
    EXPECT_EQ(int(pixels[2]), 191);
}

TEST_F(InstanceTest, ParameterValuesBelongToEachInstanceAndStartAtTheDefaults)
{
    auto library = Load(GlimboPath());
    ASSERT_TRUE(library);
    auto first = PluginInstance::Create(*library, {0, 0, 16, 16});
    ASSERT_TRUE(first);
    // Index 4 is Boil, a range that keeps values in its own units, so 20 reads back as 20.
    ASSERT_EQ(first->SetParameter(4, 20.0f), FF_SUCCESS); // Boil
    EXPECT_EQ(first->GetParameter(4), 20.0f);
    // The prototype's defaults, not the first instance's values.
    auto second = PluginInstance::Create(*library, {0, 0, 16, 16});
    ASSERT_TRUE(second);
    // Every parameter of the new instance is compared with the default the library reports for it.
    for (const ParameterInfo& parameter : library->Parameters())
        EXPECT_EQ(second->GetParameter(parameter.index), parameter.defaultValue) << parameter.name;
    // Making the second instance left the first one's value as it was.
    EXPECT_EQ(first->GetParameter(4), 20.0f);
}

TEST_F(InstanceTest, BadParameterValuesAreRefusedOrNormalised)
{
    auto library = Load(GlimboPath());
    ASSERT_TRUE(library);
    auto instance = PluginInstance::Create(*library, {0, 0, 16, 16});
    ASSERT_TRUE(instance);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Non-finite values would poison the temporal state: refused, the old value kept.
    for (float bad : {nan, inf, -inf}) {
        EXPECT_EQ(instance->SetParameter(0, bad), FF_FAIL);
        EXPECT_EQ(instance->GetParameter(0), 0.6f);
    }
    // Index 26 has no parameter, so setting it fails.
    EXPECT_EQ(instance->SetParameter(26, 0.5f), FF_FAIL);

    // Ranges keep what the host set, in their own units.
    EXPECT_EQ(instance->SetParameter(4, 30.0f), FF_SUCCESS);
    EXPECT_EQ(instance->GetParameter(4), 30.0f);
    // An option one beyond its labels selects the first.
    const struct {
        float set;
        float read;
    } options[] = {{1.0f, 1.0f}, {3.0f, 3.0f}, {4.0f, 0.0f}, {-1.0f, 0.0f}, {2.6f, 3.0f}, {1e9f, 0.0f}};
    // Traced: 1 and 3 stay, 2.6 rounds to 3, the last label; 4 is one beyond, and -1 and 1e9 fall
    // outside too, so all three read 0.
    for (const auto& option : options) {
        EXPECT_EQ(instance->SetParameter(22, option.set), FF_SUCCESS); // Render_Scale, 4 labels
        EXPECT_EQ(instance->GetParameter(22), option.read) << option.set;
    }
    // The value text stays within 16 characters whatever the value.
    instance->SetParameter(4, 3.0e30f);
    // 3e30 would need far more than 16 characters under %f, so its text must take a shorter form.
    const auto text = instance->GetParameterText(4);
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), 16u);
    instance->SetParameter(4, 8.0f);
    // 8 fits under %f, so it is shown with six decimals.
    EXPECT_EQ(instance->GetParameterText(4), std::string("8.000000"));
    // An index without a parameter has no value text either.
    EXPECT_FALSE(instance->GetParameterText(26));
}

// The value text is the stored number: "%f" while that fits the 16 characters, else the
// shortest text that reads back as exactly the stored float.
TEST_F(InstanceTest, ValueTextIsTheStoredNumber)
{
    auto library = Load(GlimboPath());
    ASSERT_TRUE(library);
    auto instance = PluginInstance::Create(*library, {0, 0, 16, 16});
    ASSERT_TRUE(instance);
    constexpr uint32_t kBoil = 4; // a range, which keeps any finite value
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {8.0f, "8.000000"},
        {-0.25f, "-0.250000"},
        {-12345678.0f, "-12345678.000000"}, // 16 characters: "%f" still fits
        {123456792.0f, "123456792.000000"},
        {-123456792.0f, "-123456792"},
        {1234567936.0f, "1234567936"},
        {1.0e10f, "1e+10"},
        {3.0e30f, "3e+30"},
        {-std::numeric_limits<float>::max(), "-3.4028235e+38"},
    };
    // Traced lengths: -12345678 under %f is 16 characters and stays; -123456792 would be 17, so it
    // falls back to the shortest exact text, as 1234567936 does.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        // Sent through plugMain as a raw SetParameterStruct, so the value reaches the plug-in
        // without PluginInstance::SetParameter in between.
        SetParameterStruct set = {kBoil, FFMixedFromFloat(entry.value)};
        ASSERT_EQ(library->Call(FF_SET_PARAMETER, FFMixedFromPointer(&set), instance->Handle()).UIntValue, FF_SUCCESS);
        EXPECT_EQ(instance->GetParameterText(kBoil), std::string(entry.text));
    }

    // Every magnitude a float has: the text fits and reads back as the value, exactly or
    // to the six decimals "%f" shows.
    for (const float sign : {1.0f, -1.0f}) {
        // Exponents from -38 to 38 with a mantissa of pi step through each decimal magnitude of a
        // normal float; a product that is not finite is skipped.
        for (int exponent = -38; exponent <= 38; ++exponent) {
            const float value = sign * 3.14159265f * std::pow(10.0f, float(exponent));
            if (!std::isfinite(value))
                continue;
            ASSERT_EQ(instance->SetParameter(kBoil, value), FF_SUCCESS);
            // Checked against what was stored rather than what was sent, since storing may round.
            const float stored = instance->GetParameter(kBoil);
            const std::optional<std::string> text = instance->GetParameterText(kBoil);
            ASSERT_TRUE(text);
            SCOPED_TRACE(*text);
            EXPECT_LE(text->size(), 16u);
            const float readBack = std::strtof(text->c_str(), nullptr);
            // Text from %f ends in a point and six digits, so it can only match to within half a
            // unit in the sixth decimal (5e-7); any other form must read back exactly.
            const bool fixedSixDecimals =
                text->find('e') == std::string::npos && text->size() > 7 && (*text)[text->size() - 7] == '.';
            if (fixedSixDecimals)
                EXPECT_NEAR(readBack, stored, 5e-7f);
            else
                EXPECT_EQ(readBack, stored);
        }
    }
}

// An option holds a label index. One just below the first label rounds to it and must be
// +0: a host that compares bits, or prints the value, would otherwise see -0.
TEST_F(InstanceTest, OptionValuesAreStoredAsPlainIndices)
{
    auto library = Load(GlimboPath());
    ASSERT_TRUE(library);
    auto instance = PluginInstance::Create(*library, {0, 0, 16, 16});
    ASSERT_TRUE(instance);
    constexpr uint32_t kRenderScale = 22; // four labels
    const struct {
        float set;
        float stored;
        const char* text;
    } cases[] = {
        {-0.3f, 0.0f, "0.000000"}, {-0.49f, 0.0f, "0.000000"}, {-0.0f, 0.0f, "0.000000"},
        {-0.5f, 0.0f, "0.000000"}, {0.4f, 0.0f, "0.000000"},   {2.6f, 3.0f, "3.000000"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.set);
        // Each case starts from option 2, so a stored 0 or 3 comes from this case and not from the
        // one before.
        ASSERT_EQ(instance->SetParameter(kRenderScale, 2.0f), FF_SUCCESS);
        ASSERT_EQ(instance->SetParameter(kRenderScale, entry.set), FF_SUCCESS);
        const float stored = instance->GetParameter(kRenderScale);
        EXPECT_EQ(stored, entry.stored);
        // EXPECT_EQ alone passes for -0, which compares equal to +0; signbit tells them apart.
        EXPECT_FALSE(std::signbit(stored)) << "stored as -0";
        EXPECT_EQ(instance->GetParameterText(kRenderScale), std::string(entry.text));
    }
}

// Ranges are the host's business: a value beyond one is stored as sent. Whatever the values,
// what the plug-in writes is valid premultiplied colour (checked on a float target, where
// nothing would clamp it on the way).
TEST_F(InstanceTest, ParametersBeyondTheirRangesStillGiveValidPremultipliedOutput)
{
    auto library = Load(GlimboPath());
    ASSERT_TRUE(library);
    SmallPicture picture;
    auto output = Framebuffer::Create(24, 16, PixelFormat::RGBA32F);
    ASSERT_TRUE(output);
    // Each case sets values outside their ranges, by name; several cases combine values that act
    // on different parts of the effect.
    const std::vector<std::vector<std::pair<std::string, float>>> cases = {
        {{"Motion_Mode", 1.0f}, {"Motion", 5.0f}},
        {{"Motion_Mode", 1.0f}, {"Motion", -3.0f}},
        {{"Mix", 4.0f}},
        {{"Mix", -2.0f}, {"Volume_3D", 9.0f}},
        {{"Studio_3D", 7.0f}, {"Inertia", -5.0f}},
        {{"Outline", -4.0f}, {"Hue", 1e9f}, {"Boil", -30.0f}},
        {{"Luma_Key", -1.0f}, {"Mask_Source", 1.0f}, {"Edge_Smooth", 3.0f}, {"Motion_Decay", 40.0f}},
    };
    for (const auto& settings : cases) {
        // A fresh instance per case, so no value or temporal state carries over from the one
        // before.
        auto instance = PluginInstance::Create(*library, {0, 0, 24, 16});
        ASSERT_TRUE(instance);
        std::string what;
        for (const auto& [name, value] : settings) {
            ASSERT_TRUE(instance->SetParameter(name, value)) << name;
            what += name + "=" + std::to_string(value) + " ";
        }
        SCOPED_TRACE(what);
        glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
        glViewport(0, 0, 24, 16);
        // Four frames, so temporal state driven by these values has run for several steps before
        // the output is read.
        for (int frame = 0; frame < 4; ++frame) {
            instance->SetTime(frame / 30.0);
            ASSERT_EQ(instance->ProcessFrame(picture.Input(), output->Id()), FF_SUCCESS);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const std::vector<float> pixels = ReadPixelsRGBAFloat(output->Id(), {0, 0, 24, 16});
        int invalid = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const float a = pixels[i + 3];
            // A pixel is valid when alpha is finite in [0, 1] and each colour channel is finite,
            // at least 0 and at most alpha, which is what premultiplied means.
            bool ok = std::isfinite(a) && a >= 0.0f && a <= 1.0f;
            for (int c = 0; c < 3; ++c)
                ok = ok && std::isfinite(pixels[i + c]) && pixels[i + c] >= 0.0f && pixels[i + c] <= a;
            invalid += ok ? 0 : 1;
        }
        EXPECT_EQ(invalid, 0);
    }
}

// A viewport much taller than wide asks for a field taller than the largest GL texture
// (1 x 48 would be 480 x 23 040): the field's height is held and the frame draws. The
// picture is opaque, so the effect keeps all of it as the body: the whole strip must come
// out opaque, in the picture's blue (the same in every pixel, whatever the stretch). The
// picture fills its texture: stretched this far, a picture in the corner of a larger one
// would take in its padding along the far edges.
TEST_F(InstanceTest, AThinStripOfAViewportStillDraws)
{
    // What an 8-bit target on the way (the scaled output) may round by.
    constexpr float kByteRounding = 0.5f / 255.0f;
    auto library = Load(GlimboPath());
    ASSERT_TRUE(library);
    const SmallPicture small;
    // A texture exactly the picture's size, so InputTexture::Whole covers picture texels only.
    Texture2D tight = Texture2D::Create(SmallPicture::kWidth, SmallPicture::kHeight, PixelFormat::RGBA8);
    tight.UploadPicture(SmallPicture::kWidth, SmallPicture::kHeight, small.rgba.data());
    const InputTexture input = InputTexture::Whole(tight);
    // Two viewports far taller than wide and one far wider than tall, each with its own target and
    // instance.
    for (const auto& [width, height] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 48}, {2, 40}, {48, 1}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        auto output = Framebuffer::Create(width, height, PixelFormat::RGBA32F);
        ASSERT_TRUE(output);
        auto instance = PluginInstance::Create(*library, {0, 0, width, height});
        ASSERT_TRUE(instance);
        glBindFramebuffer(GL_FRAMEBUFFER, output->Id());
        glViewport(0, 0, GLsizei(width), GLsizei(height));
        // Two frames at 30 per second, so the second draws with the state the first left.
        for (int frame = 0; frame < 2; ++frame) {
            instance->SetTime(frame / 30.0);
            ASSERT_EQ(instance->ProcessFrame(input, output->Id()), FF_SUCCESS);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The held field height must let every frame draw without a GL error.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<float> pixels = ReadPixelsRGBAFloat(output->Id(), {0, 0, width, height});
        int notOpaque = 0, notBlue = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // Written so that a NaN counts as wrong.
            notOpaque += !(std::fabs(pixels[i + 3] - 1.0f) <= kByteRounding);
            // Blue is compared with 200/255, the picture's blue, to within half an 8-bit level.
            notBlue += !(std::fabs(pixels[i + 2] - SmallPicture::kBlue / 255.0f) <= kByteRounding);
        }
        EXPECT_EQ(notOpaque, 0) << "pixels that are not opaque";
        EXPECT_EQ(notBlue, 0) << "pixels not in the picture's blue";
    }
}

TEST_F(InstanceTest, BadHostCallsOnAnInstanceFailCleanly)
{
    auto library = Load(GlimboPath());
    ASSERT_TRUE(library);
    auto instance = PluginInstance::Create(*library, {0, 0, 16, 16});
    ASSERT_TRUE(instance);
    void* handle = instance->Handle();
    auto framebuffer = Framebuffer::Create(16, 16, PixelFormat::RGBA8);
    ASSERT_TRUE(framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->Id());
    glViewport(0, 0, 16, 16);
    // Calls plugMain directly with a raw pointer, so null and malformed records reach the plug-in
    // without the host helpers checking them.
    auto call = [&](uint32_t code, const void* pointer) {
        return library->Call(code, FFMixedFromPointer(pointer), handle).UIntValue;
    };
    const ContractState state = ContractState::Capture();
    // Each call that needs a record must fail when it is handed null.
    EXPECT_EQ(call(FF_SET_PARAMETER, nullptr), FF_FAIL);
    EXPECT_EQ(call(FF_SET_TIME, nullptr), FF_FAIL);
    EXPECT_EQ(call(FF_SET_BEATINFO, nullptr), FF_FAIL);
    EXPECT_EQ(call(FF_SET_HOSTINFO, nullptr), FF_FAIL);
    EXPECT_EQ(call(FF_RESIZE, nullptr), FF_FAIL);
    EXPECT_EQ(call(FF_GET_PARAMETER_EVENTS, nullptr), FF_FAIL);
    // A NaN time and an infinite tempo are refused, as non-finite parameter values are.
    const double nanTime = std::nan("");
    EXPECT_EQ(call(FF_SET_TIME, &nanTime), FF_FAIL);
    SetBeatinfoStruct infiniteBeat = {std::numeric_limits<float>::infinity(), 0.0f};
    EXPECT_EQ(call(FF_SET_BEATINFO, &infiniteBeat), FF_FAIL);
    // A viewport with no width is refused.
    EXPECT_EQ(instance->Resize({0, 0, 0, 10}), FF_FAIL);
    SetHostinfoStruct nullNames = {nullptr, nullptr};
    // Null host and version names are accepted.
    EXPECT_EQ(call(FF_SET_HOSTINFO, &nullNames), FF_SUCCESS);
    // Asking for 99 events with no buffer succeeds and reports that there are none.
    GetParamEventsStruct events = {99, nullptr};
    EXPECT_EQ(call(FF_GET_PARAMETER_EVENTS, &events), FF_SUCCESS);
    EXPECT_EQ(events.numEvents, 0u);

    // Input 0 reports status 1; there is no input 1, so asking for it fails.
    EXPECT_EQ(library->Call(FF_GET_INPUT_STATUS, FFMixedFromUInt(0), handle).UIntValue, 1u);
    EXPECT_EQ(library->Call(FF_GET_INPUT_STATUS, FFMixedFromUInt(1), handle).UIntValue, FF_FAIL);
    // The set-time capability can be enabled; top-left texture orientation is refused.
    EXPECT_EQ(library->Call(FF_ENABLE_PLUGIN_CAP, FFMixedFromUInt(FF_CAP_SET_TIME), handle).UIntValue, FF_SUCCESS);
    EXPECT_EQ(
        library->Call(FF_ENABLE_PLUGIN_CAP, FFMixedFromUInt(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), handle).UIntValue,
        FF_FAIL);

    // Frames with null entries, or more inputs than the one it takes, are answered too.
    SmallPicture picture;
    const InputTexture input = picture.Input();
    // A second input that is null is passed over, and the frame draws from the first.
    EXPECT_EQ(instance->ProcessFrame(std::vector<const InputTexture*>{&input, nullptr}, framebuffer->Id()), FF_SUCCESS);
    FFGLTextureStruct* nullArray = nullptr;
    // One input declared with no array, then an array whose only entry is null: both frames fail.
    ProcessOpenGLStruct record = {1, nullptr, framebuffer->Id()};
    EXPECT_EQ(call(FF_PROCESS_OPENGL, &record), FF_FAIL);
    record.inputTextures = &nullArray;
    EXPECT_EQ(call(FF_PROCESS_OPENGL, &record), FF_FAIL);
    // None of the failed calls may leave a GL error or change the host's state as captured before
    // them.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(testsupport::ContractKept(state, "the failed calls"));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace
