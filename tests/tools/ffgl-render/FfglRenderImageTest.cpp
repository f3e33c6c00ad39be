// The pictures ffgl-render writes: row order between GL and image files, premultiplied to
// straight alpha, and PNG files.
#include "ffglhost/PngFile.h"
#include "ffglhost/RgbaImage.h"

#include "TextAssertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

using ffglhost::RgbaImage;
using testsupport::ContainsText;

namespace {

// A 3 x 2 picture with a different value in every byte.
RgbaImage Numbered()
{
    // Fills a 3 x 2 picture, 24 bytes, with 10 * i + 1, giving 1, 11, 21 up to 231; every value
    // fits in a byte and differs from the others, so a wrong row order or byte order shows as a
    // mismatch.
    RgbaImage image = RgbaImage::Blank(3, 2);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<uint8_t>(10 * i + 1);
    return image;
}

// A row is 3 pixels of 4 bytes, 12 bytes in all, so file row 1 starts at byte 12; BottomUpRows
// must put that row first, and FromBottomUpRows must restore the file order.
TEST(RgbaImage, ReversesRowsBetweenGlAndFileOrder)
{
    const RgbaImage image = Numbered();
    const std::vector<uint8_t> glRows = image.BottomUpRows();
    // GL's first row is the picture's bottom row.
    EXPECT_EQ(std::vector<uint8_t>(glRows.begin(), glRows.begin() + 12),
              std::vector<uint8_t>(image.pixels.begin() + 12, image.pixels.end()));
    EXPECT_EQ(RgbaImage::FromBottomUpRows(3, 2, glRows).pixels, image.pixels);
}

// One RGBA pixel before and after conversion; colour bytes are the first three and alpha the
// fourth.
struct AlphaCase {
    std::vector<uint8_t> premultiplied;
    std::vector<uint8_t> straight;
};

class StraightAlpha : public ::testing::TestWithParam<AlphaCase> {};

// The first case traced: 64 * 255 / 128 = 127.5, and 128 is expected, so halves round up; green 32
// * 255 / 128 = 63.75 gives 64.
TEST_P(StraightAlpha, DividesColourByAlpha)
{
    RgbaImage image = RgbaImage::Blank(1, 1);
    image.pixels = GetParam().premultiplied;
    EXPECT_EQ(ffglhost::StraightAlpha(image).pixels, GetParam().straight);
}

// The cases cover half alpha, full alpha left unchanged, zero alpha, colour with zero alpha, and
// colour above its alpha, where 200 * 255 / 100 = 510 must clamp to 255.
INSTANTIATE_TEST_SUITE_P(Pixels, StraightAlpha,
                         ::testing::Values(AlphaCase{{64, 32, 0, 128}, {128, 64, 0, 128}},
                                           AlphaCase{{255, 128, 7, 255}, {255, 128, 7, 255}},
                                           AlphaCase{{0, 0, 0, 0}, {0, 0, 0, 0}},
                                           // Colour without coverage is dropped.
                                           AlphaCase{{90, 5, 40, 0}, {0, 0, 0, 0}},
                                           // Colour above its alpha saturates instead of wrapping.
                                           AlphaCase{{200, 100, 0, 100}, {255, 255, 0, 100}}));

// Every valid premultiplied byte survives a trip to straight alpha and back, so the PNG
// files hold exactly what the plug-in drew.
TEST(StraightAlphaEveryValue, PremultipliesBackToTheSameByte)
{
    // Only colour up to alpha is a valid premultiplied byte, and alpha 0 is skipped because every
    // colour there becomes 0 and cannot come back.
    for (int alpha = 1; alpha <= 255; ++alpha) {
        for (int colour = 0; colour <= alpha; ++colour) {
            RgbaImage image = RgbaImage::Blank(1, 1);
            image.pixels = {static_cast<uint8_t>(colour), 0, 0, static_cast<uint8_t>(alpha)};
            const int straight = ffglhost::StraightAlpha(image).pixels[0];
            // Premultiplies the straight byte again and rounds; for colour 64 at alpha 128,
            // straight 128 gives 128 * 128 / 255 = 64.25, which rounds to 64.
            ASSERT_EQ(std::lround(straight * alpha / 255.0), colour) << "colour " << colour << " alpha " << alpha;
        }
    }
}

// Each test gets the same file name in the gtest temp folder, and TearDown deletes it even when
// the test fails, so no test sees another's file.
class PngFile : public ::testing::Test {
protected:
    void TearDown() override { std::remove(m_path.c_str()); }
    const std::string m_path = ::testing::TempDir() + "ffgl_render_png_test.png";
};

// A 5 x 3 picture holds 60 bytes of (i * 37) % 256, so alpha bytes vary too; the read pixels must
// equal the written ones exactly, with no change to colour at any alpha.
TEST_F(PngFile, KeepsEveryByteOfAnRgbaPicture)
{
    RgbaImage image = RgbaImage::Blank(5, 3);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<uint8_t>((i * 37) % 256);
    ASSERT_TRUE(ffglhost::WritePng(m_path, image));
    auto read = ffglhost::ReadPng(m_path);
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read->width, 5u);
    EXPECT_EQ(read->height, 3u);
    EXPECT_EQ(read->pixels, image.pixels);
}

TEST_F(PngFile, ErrorsNameThePath)
{
    const std::string missingFolder = ::testing::TempDir() + "no_such_folder/picture.png";
    const ffglhost::Status written = ffglhost::WritePng(missingFolder, Numbered());
    EXPECT_FALSE(written);
    EXPECT_TRUE(ContainsText(written.Error(), missingFolder));

    // A default RgbaImage has no pixels, and writing it must fail; only the failure is checked
    // here, not its text.
    EXPECT_FALSE(ffglhost::WritePng(m_path, RgbaImage{}));

    const auto missing = ffglhost::ReadPng(missingFolder);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(ContainsText(missing.Error(), missingFolder));

    // Puts text where a PNG is expected, so ReadPng opens the file and must reject its contents.
    std::ofstream(m_path) << "not a picture\n";
    const auto text = ffglhost::ReadPng(m_path);
    EXPECT_FALSE(text);
    EXPECT_TRUE(ContainsText(text.Error(), m_path));
}

} // namespace
