// The host's GL helpers: textures hold pictures in their lower-left corner, read-back
// returns exactly what was drawn, and none of them disturbs the bindings it found.
#include "ContractCheck.h"
#include "GlTest.h"

#include "ffglhost/ContractState.h"
#include "ffglhost/Framebuffer.h"
#include "ffglhost/PixelReadBack.h"
#include "ffglhost/Texture2D.h"

#include <vector>

using ffglhost::Framebuffer;
using ffglhost::PixelFormat;
using ffglhost::Texture2D;
using testsupport::ContractKept;

namespace {

// Adds nothing to testsupport::GlTest; every TEST_F below runs with the GL setup that base class
// provides.
class GlResourcesTest : public testsupport::GlTest {};

// One RGBA8 texel as a four-byte vector, so it compares directly with a four-byte slice taken out
// of a read-back.
std::vector<uint8_t> Pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return {r, g, b, a};
}

TEST_F(GlResourcesTest, PictureGoesToTheLowerLeftAndTheRestStaysClear)
{
    // The target is 4x3 and the picture only 2x2, so the test can check that the area outside the
    // picture is left untouched.
    auto target = Framebuffer::Create(4, 3, PixelFormat::RGBA8);
    ASSERT_TRUE(target) << target.Error();
    // Rows bottom to top: (0,0) red, (1,0) green, (0,1) blue, (1,1) white.
    const std::vector<uint8_t> picture = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    target->Colour().UploadPicture(2, 2, picture.data());

    const std::vector<uint8_t> all = ffglhost::ReadPixelsRGBA8(target->Id(), {0, 0, 4, 3});
    // Read-back rows run bottom to top with 4 pixels of 4 bytes each, so the offset is (y * 4 + x)
    // * 4; for example, (1,1) gives (4 + 1) * 4 = 20, which is bytes 20 to 23.
    auto at = [&](uint32_t x, uint32_t y) {
        const size_t offset = (size_t(y) * 4 + x) * 4;
        return std::vector<uint8_t>(all.begin() + offset, all.begin() + offset + 4);
    };
    EXPECT_EQ(at(0, 0), Pixel(255, 0, 0, 255));
    EXPECT_EQ(at(1, 0), Pixel(0, 255, 0, 255));
    EXPECT_EQ(at(0, 1), Pixel(0, 0, 255, 255));
    EXPECT_EQ(at(1, 1), Pixel(255, 255, 255, 255));
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // Any pixel with x of 2 or more, or y of 2 or more, lies outside the 2x2 picture and
            // must read as transparent black.
            if (x >= 2 || y >= 2) {
                EXPECT_EQ(at(x, y), Pixel(0, 0, 0, 0)) << "outside the picture at " << x << "," << y;
            }
        }
    }
    // A 1x1 region at (1,1) must give exactly the white texel, not the red one at (0,0), so the
    // region's x and y are really applied.
    EXPECT_EQ(ffglhost::ReadPixelsRGBA8(target->Id(), {1, 1, 1, 1}), Pixel(255, 255, 255, 255))
        << "a region is read from its own corner";
}

TEST_F(GlResourcesTest, FloatTargetsKeepValuesOutsideZeroToOne)
{
    // Half floats hold these exactly too (1e6 is beyond them, 6e4 is not).
    const struct {
        PixelFormat format;
        std::vector<float> picture;
    } cases[] = {
        {PixelFormat::RGBA32F, {-1.5f, 0.125f, 1e6f, 3.0f, 0.1f, -0.0f, 2.0f, 1.0f}},
        {PixelFormat::RGBA16F, {-1.5f, 0.125f, 6e4f, 3.0f, 0.5f, -0.0f, 2.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        auto target = Framebuffer::Create(2, 1, c.format);
        ASSERT_TRUE(target) << target.Error();
        // Two pixels of four components make eight floats, which exactly fill the 2x1 target.
        target->Colour().UploadPicture(2, 1, c.picture.data());
        // This is an exact comparison, so any clamping to 0..1 or any loss of precision in the
        // target format fails it.
        EXPECT_EQ(ffglhost::ReadPixelsRGBAFloat(target->Id(), {0, 0, 2, 1}), c.picture);
    }
}

TEST_F(GlResourcesTest, ClearFillsEverythingAndRestoresClearColourAndScissor)
{
    auto target = Framebuffer::Create(4, 4, PixelFormat::RGBA32F);
    ASSERT_TRUE(target) << target.Error();
    // A 1x1 scissor box and a non-default clear colour are set before the snapshot, so Clear has
    // to work despite them and leave both as they were.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    const ffglhost::ContractState before = ffglhost::ContractState::Capture();

    target->Clear(0.5f, 0.25f, 1.0f, 0.75f);

    EXPECT_TRUE(ContractKept(before, "Framebuffer::Clear"));
    // Pixel (3,3) lies outside the 1x1 box at the origin, so it only gets the clear colour if
    // Clear was not limited by the scissor.
    EXPECT_EQ(ffglhost::ReadPixelsRGBAFloat(target->Id(), {3, 3, 1, 1}), (std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f}))
        << "the scissor box must not limit the clear";
    // Returns the scissor test and clear colour to GL's initial values.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// Creating, uploading and reading while another texture, a pixel buffer and another
// read framebuffer are bound: the helpers must work regardless and put everything back.
TEST_F(GlResourcesTest, HelpersWorkWithForeignBindingsAndRestoreThem)
{
    GLuint foreignTexture = 0;
    glGenTextures(1, &foreignTexture);
    GLuint unpackBuffer = 0;
    glGenBuffers(1, &unpackBuffer);
    // While a buffer is bound to GL_PIXEL_UNPACK_BUFFER, GL treats the data pointer of a texture
    // upload as an offset into that 64-byte buffer, so the helpers are tested with that binding
    // present.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STREAM_DRAW);
    // A foreign texture sits on unit 2, so a helper that binds its own texture must not leave it
    // there or switch units.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, foreignTexture);
    // Alignments of 8 instead of the default 4 are checked separately below; they must survive the
    // helpers.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    auto foreignTarget = Framebuffer::Create(1, 1, PixelFormat::RGBA8);
    ASSERT_TRUE(foreignTarget) << foreignTarget.Error();
    // A different read framebuffer is bound, so the read-back must pick its own target rather than
    // read whatever is bound.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, foreignTarget->Id());
    const ffglhost::ContractState before = ffglhost::ContractState::Capture();

    std::vector<uint8_t> readBack;
    {
        // The inner scope destroys the target before the state check, so its deletion is also
        // covered by the check.
        auto target = Framebuffer::Create(3, 1, PixelFormat::RGBA8);
        ASSERT_TRUE(target) << target.Error();
        const std::vector<uint8_t> picture = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        target->Colour().UploadPicture(3, 1, picture.data());
        readBack = ffglhost::ReadPixelsRGBA8(target->Id(), {0, 0, 3, 1});
        EXPECT_EQ(readBack, picture);
    }
    EXPECT_TRUE(ContractKept(before, "the texture and framebuffer helpers"));
    // The two pixel-store alignments are read back on their own and must still be 8.
    GLint unpackAlignment = 0;
    GLint packAlignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    EXPECT_EQ(unpackAlignment, 8);
    EXPECT_EQ(packAlignment, 8);

    // Undoes the foreign setup and deletes its objects; foreignTarget is freed when the test ends.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &unpackBuffer);
    glDeleteTextures(1, &foreignTexture);
}

TEST_F(GlResourcesTest, MovedObjectsAreOwnedOnceAndFreedOnce)
{
    // The GL names are saved so they can still be queried after their owners are gone.
    GLuint textureName = 0;
    GLuint framebufferName = 0;
    {
        Texture2D texture = Texture2D::Create(2, 2, PixelFormat::RGBA8);
        textureName = texture.Id();
        // After a move construction, the moved-from texture holds 0 and the new one holds the
        // original name.
        Texture2D moved(std::move(texture));
        EXPECT_EQ(texture.Id(), 0u);
        EXPECT_EQ(moved.Id(), textureName);

        auto created = Framebuffer::Create(2, 2, PixelFormat::RGBA8);
        ASSERT_TRUE(created) << created.Error();
        Framebuffer framebuffer = created.Take();
        framebufferName = framebuffer.Id();
        // Default construction followed by move assignment covers assignment as well as
        // construction.
        Framebuffer other;
        other = std::move(framebuffer);
        EXPECT_EQ(framebuffer.Id(), 0u);
        EXPECT_EQ(other.Id(), framebufferName);
        EXPECT_EQ(glIsTexture(textureName), GL_TRUE);
        EXPECT_EQ(glIsFramebuffer(framebufferName), GL_TRUE);
    }
    // Once the scope ends, neither name refers to a live object, so the objects that owned them
    // deleted them.
    EXPECT_EQ(glIsTexture(textureName), GL_FALSE);
    EXPECT_EQ(glIsFramebuffer(framebufferName), GL_FALSE);
}

} // namespace
