// Pictures coming in: files told apart by their content, JPEG decoding, straight alpha
// premultiplied, and a folder's pictures in the order of their numbers.
#include "FrameSource.h"
#include "ToolTestSupport.h"

#include "ffglhost/ImageFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace tooltest {
namespace {

TEST(ReadImage, TellsPngFromJpegByContentNotByName)
{
    const ScratchFolder scratch("read_image");
    // Each file's extension names the other format, so a reader that went by the name would pick
    // the wrong decoder; ReadImage has to tell them apart from the bytes inside.
    SavePng(scratch / "really_a_png.jpg", Filled(3, 2, {10, 20, 30, 40}));
    SaveJpeg(scratch / "really_a_jpeg.png", Filled(16, 8, {200, 100, 50, 255}));

    auto png = ffglhost::ReadImage((scratch / "really_a_png.jpg").string());
    ASSERT_TRUE(png) << png.Error();
    // PNG keeps every byte, so the 3x2 pixels must match exactly, alpha 40 included.
    EXPECT_EQ(png->pixels, Filled(3, 2, {10, 20, 30, 40}).pixels);

    auto jpeg = ffglhost::ReadImage((scratch / "really_a_jpeg.png").string());
    ASSERT_TRUE(jpeg) << jpeg.Error();
    EXPECT_EQ(jpeg->width, 16u);
    EXPECT_EQ(jpeg->height, 8u);
    // JPEG is lossy, so each byte may differ from the filled colour by up to 3; the colour has
    // alpha 255 because JPEG stores no alpha channel.
    EXPECT_LE(LargestDifference(*jpeg, Filled(16, 8, {200, 100, 50, 255})), 3);
}

TEST(ReadImage, ErrorsNameThePath)
{
    const ScratchFolder scratch("read_image_errors");
    const fs::path text = scratch / "notes.png";
    // Plain text saved under a picture's extension.
    std::ofstream(text) << "hello\n";
    const fs::path cut = scratch / "cut.jpg";
    // Only four bytes are written, in binary mode; the loop expects ReadImage to fail on this file
    // just as on the text file and the missing path.
    std::ofstream(cut, std::ios::binary) << "\xff\xd8\xff\xe0";
    for (const fs::path& path : {text, cut, scratch / "missing.png"}) {
        auto image = ffglhost::ReadImage(path.string());
        ASSERT_FALSE(image) << path;
        // rfind at position 0 only matches a prefix, so the message must begin with "cannot read
        // ", the exact path and ": ", while the reason after the colon is left free.
        EXPECT_EQ(image.Error().rfind("cannot read " + path.string() + ": ", 0), 0u) << image.Error();
    }
}

TEST(HasImageExtension, KnowsPngAndJpegInAnyCase)
{
    // Case is ignored and only the last path part counts, so "dir.x/e.jpeg" passes despite the dot
    // in its directory.
    for (const char* name : {"a.png", "b.PNG", "c.jpg", "d.JPEG", "dir.x/e.jpeg"})
        EXPECT_TRUE(ffglhost::HasImageExtension(name)) << name;
    // "dir.png/clip" shows that a directory's extension does not count, "a.png.txt" that only the
    // final extension does, and a bare "png" has no dot at all.
    for (const char* name : {"a.mp4", "png", "dir.png/clip", "a.png.txt"})
        EXPECT_FALSE(ffglhost::HasImageExtension(name)) << name;
}

// Every straight value premultiplies to colour * alpha rounded, and StraightAlpha undoes
// it to a value that premultiplies back to the same byte.
TEST(PremultipliedAlpha, RoundsColourTimesAlphaAndSurvivesTheWayBack)
{
    // Steps of 5 and 3 both reach 0 and 255, so the edge values of alpha and colour are covered.
    for (int alpha = 0; alpha <= 255; alpha += 5) {
        for (int colour = 0; colour <= 255; colour += 3) {
            ffglhost::RgbaImage straight = ffglhost::RgbaImage::Blank(1, 1);
            straight.pixels = {uint8_t(colour), 0, 255, uint8_t(alpha)};
            const ffglhost::RgbaImage premultiplied = ffglhost::PremultipliedAlpha(straight);
            // For example, colour 99 with alpha 130 gives 99 * 130 / 255 = 50.47, which rounds to
            // 50.
            ASSERT_EQ(premultiplied.pixels[0], std::lround(colour * alpha / 255.0)) << colour << " " << alpha;
            // Blue 255 times alpha comes out as alpha itself, and alpha is kept as given.
            ASSERT_EQ(premultiplied.pixels[2], alpha);
            ASSERT_EQ(premultiplied.pixels[3], alpha);
            // At alpha 0 every colour premultiplies to 0, so the original straight colour cannot
            // always come back; the round trip only has to reach the same premultiplied bytes.
            ASSERT_EQ(ffglhost::PremultipliedAlpha(ffglhost::StraightAlpha(premultiplied)).pixels,
                      premultiplied.pixels);
        }
    }
}

// The red byte of each picture says which file it came from.
TEST(PictureFolder, OrdersByTheLastNumberInTheNameWithUnnumberedFilesLast)
{
    const ScratchFolder scratch("picture_folder");
    // The red byte is each file's expected position: shot1, shot9, shot10 and shot100 sort by
    // number, where plain text order would put shot10 before shot9, and cover.png, which has no
    // number, comes last.
    const std::vector<std::pair<std::string, uint8_t>> files = {{"take2_shot10.png", 3},
                                                                {"cover.png", 5},
                                                                {"take2_shot9.jpg", 2},
                                                                {"take2_shot100.PNG", 4},
                                                                {"take2_shot1.png", 1}};
    for (const auto& [name, red] : files) {
        // Only the name containing ".jpg" is saved as JPEG; "take2_shot100.PNG" is a PNG with an
        // upper-case extension.
        if (name.find(".jpg") != std::string::npos)
            SaveJpeg(scratch / name, Filled(8, 8, {red, 0, 0, 255}));
        else
            SavePng(scratch / name, Filled(8, 8, {red, 0, 0, 255}));
    }
    // The .txt file must not be counted, although its number 0 would otherwise sort it first.
    std::ofstream(scratch / "take2_shot0.txt") << "not a picture\n";

    auto source = ffglrender::OpenPictureFolder(scratch.Path().string(), false);
    ASSERT_TRUE(source) << source.Error();
    ASSERT_EQ((*source)->FrameCount(), 5u);
    std::vector<int> order;
    // Six frames are asked from a source of five, so frame 5 lies past the end.
    for (uint32_t frame = 0; frame < 6; ++frame) {
        std::vector<uint8_t> picture;
        ASSERT_TRUE((*source)->Next(frame, picture));
        ASSERT_EQ(picture.size(), 8u * 8u * 4u);
        order.push_back(picture[0]);
    }
    // JPEG's red may be off a little.
    EXPECT_NEAR(order[1], 2, 2);
    // After the tolerance check, the JPEG entry is set to its exact value so the whole order can
    // be compared with EXPECT_EQ.
    order[1] = 2;
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 5})) << "past the end the last picture repeats";
}

} // namespace
} // namespace tooltest
