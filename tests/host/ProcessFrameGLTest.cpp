// Frames: the ProcessOpenGLStruct the host builds, and what the plug-in draws from it.
#include "SolidFixtureGLTest.h"

#include "ffglhost/PixelReadBack.h"
#include "ffglhost/Texture2D.h"

#include <vector>

using hosttest::BoundHostFramebuffer;
using hosttest::SolidFixtureGLTest;

namespace {

using ProcessFrameTest = SolidFixtureGLTest;

// A 3x2 picture sits inside an 8x4 texture, leaving space beside and above it.
constexpr uint32_t kPictureWidth = 3;
constexpr uint32_t kPictureHeight = 2;
constexpr uint32_t kTextureWidth = 8;
constexpr uint32_t kTextureHeight = 4;

// A picture with a different colour in every pixel, rows bottom to top.
std::vector<uint8_t> DistinctPicture(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Each channel depends on x or y; for example, (2,1) gives (90, 110, 140, 255). For
            // the 3x2 picture used here, every value stays inside 0 to 255 and every pixel
            // differs.
            pixels.insert(pixels.end(), {static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(90 * y + 20),
                                         static_cast<uint8_t>(200 - 30 * x), 255});
        }
    }
    return pixels;
}

// A texture larger than its picture, the space outside the picture filled with magenta,
// so reading outside the picture shows.
ffglhost::Texture2D PictureInLargerTexture()
{
    ffglhost::Texture2D texture =
        ffglhost::Texture2D::Create(kTextureWidth, kTextureHeight, ffglhost::PixelFormat::RGBA8);
    std::vector<uint8_t> magenta;
    // Magenta goes into every texel first; then the 3x2 picture overwrites only the lower-left
    // corner.
    for (uint32_t i = 0; i < kTextureWidth * kTextureHeight; ++i)
        magenta.insert(magenta.end(), {255, 0, 255, 255});
    texture.UploadPicture(kTextureWidth, kTextureHeight, magenta.data());
    const std::vector<uint8_t> picture = DistinctPicture(kPictureWidth, kPictureHeight);
    texture.UploadPicture(kPictureWidth, kPictureHeight, picture.data());
    return texture;
}

std::string FramebufferText(const ffglhost::Framebuffer& framebuffer)
{
    // This is the " fbo=<id>" ending the fixture puts on its process log lines.
    return " fbo=" + std::to_string(framebuffer.Id());
}

TEST_F(ProcessFrameTest, CopiesAPictureSmallerThanItsTexture)
{
    const ffglhost::Texture2D texture = PictureInLargerTexture();
    // The output is exactly the picture's size, so any magenta in it means the plug-in read
    // outside the picture.
    auto output = ffglhost::Framebuffer::Create(kPictureWidth, kPictureHeight, ffglhost::PixelFormat::RGBA8);
    ASSERT_TRUE(output) << output.Error();
    ffglhost::PluginInstance instance = MakeInstance(kPictureWidth, kPictureHeight);
    ASSERT_TRUE(instance.SetParameter("Mode", "Copy Input"));

    {
        BoundHostFramebuffer bound(*output);
        const ffglhost::InputTexture input = ffglhost::InputTexture::Picture(texture, kPictureWidth, kPictureHeight);
        ASSERT_EQ(instance.ProcessFrame(input, output->Id()), FF_SUCCESS);
    }
    // "3x2 of 8x4" is the picture size reported against the full texture size.
    EXPECT_EQ(m_library->LogLines().back(), "process inputs=1 [0]=3x2 of 8x4" + FramebufferText(*output));
    EXPECT_EQ(ffglhost::ReadPixelsRGBA8(output->Id(), {0, 0, kPictureWidth, kPictureHeight}),
              DistinctPicture(kPictureWidth, kPictureHeight));
}

TEST_F(ProcessFrameTest, DrawsTheSolidColourOfItsLevel)
{
    // A float target holds 0.5 exactly, so the colour can be compared with ==.
    auto output = ffglhost::Framebuffer::Create(4, 4, ffglhost::PixelFormat::RGBA32F);
    ASSERT_TRUE(output) << output.Error();
    ffglhost::PluginInstance instance = MakeInstance(4, 4);
    ASSERT_TRUE(instance.SetParameter("Mode", "Solid"));
    // A Level of 1 gives a red of 1 / 2 = 0.5.
    ASSERT_TRUE(instance.SetParameter("Level", 1.0f));
    {
        BoundHostFramebuffer bound(*output);
        ASSERT_EQ(instance.ProcessFrame(std::nullopt, output->Id()), FF_SUCCESS);
    }
    // The fixture's colour is (level / 2, 0.25, 0.75, 1).
    const std::vector<float> texels = ffglhost::ReadPixelsRGBAFloat(output->Id(), {1, 2, 2, 1});
    EXPECT_EQ(texels, (std::vector<float>{0.5f, 0.25f, 0.75f, 1.0f, 0.5f, 0.25f, 0.75f, 1.0f}));
}

TEST_F(ProcessFrameTest, SendsExactlyTheInputsAskedFor)
{
    const ffglhost::Texture2D texture = PictureInLargerTexture();
    const ffglhost::InputTexture picture = ffglhost::InputTexture::Picture(texture, kPictureWidth, kPictureHeight);
    auto output = ffglhost::Framebuffer::Create(kPictureWidth, kPictureHeight, ffglhost::PixelFormat::RGBA8);
    ASSERT_TRUE(output) << output.Error();
    ffglhost::PluginInstance instance = MakeInstance(kPictureWidth, kPictureHeight);
    const std::string fbo = FramebufferText(*output);

    struct Case {
        const char* mode;
        std::vector<const ffglhost::InputTexture*> inputs;
        uint32_t answer;
        std::string logLine;
    };
    // Solid succeeds with or without inputs. Copy Input needs a picture in slot 0: a null in slot
    // 1 is accepted, but a picture only in slot 1 fails. The log line is checked even for refused
    // frames.
    const Case cases[] = {
        {"Solid", {}, FF_SUCCESS, "process inputs=0" + fbo},
        {"Solid", {nullptr}, FF_SUCCESS, "process inputs=1 [0]=null" + fbo},
        {"Copy Input", {}, FF_FAIL, "process inputs=0" + fbo},
        {"Copy Input", {nullptr}, FF_FAIL, "process inputs=1 [0]=null" + fbo},
        {"Copy Input", {&picture, nullptr}, FF_SUCCESS, "process inputs=2 [0]=3x2 of 8x4 [1]=null" + fbo},
        {"Copy Input", {nullptr, &picture}, FF_FAIL, "process inputs=2 [0]=null [1]=3x2 of 8x4" + fbo},
    };
    // The output stays bound for all six cases.
    BoundHostFramebuffer bound(*output);
    for (const Case& frameCase : cases) {
        SCOPED_TRACE(frameCase.logLine + " in mode " + frameCase.mode);
        ASSERT_TRUE(instance.SetParameter("Mode", frameCase.mode));
        // A null pointer in the list reaches the plug-in as a null slot, which the log shows as
        // [0]=null.
        EXPECT_EQ(instance.ProcessFrame(frameCase.inputs, output->Id()), frameCase.answer);
        EXPECT_EQ(m_library->LogLines().back(), frameCase.logLine);
    }
}

TEST_F(ProcessFrameTest, NoInputIsZeroInputs)
{
    auto output = ffglhost::Framebuffer::Create(2, 2, ffglhost::PixelFormat::RGBA8);
    ASSERT_TRUE(output) << output.Error();
    ffglhost::PluginInstance instance = MakeInstance(2, 2);
    BoundHostFramebuffer bound(*output);
    // nullopt sends zero inputs, not one null slot.
    instance.ProcessFrame(std::nullopt, output->Id());
    EXPECT_EQ(m_library->LogLines().back(), "process inputs=0" + FramebufferText(*output));
}

} // namespace
