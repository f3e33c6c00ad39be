// The built-in performer that ffgl-render feeds to effects: a keyed figure with a clean
// matte (solid body, empty background, soft edges, premultiplied colour) that moves.
#include "ffglhost/Performer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ffglhost::Capsule;
using ffglhost::PerformerPicture;
using ffglhost::PosePerformer;
using ffglhost::RgbaImage;

struct Size {
    uint32_t width;
    uint32_t height;
};

uint8_t AlphaAt(const RgbaImage& picture, float x, float y)
{
    return picture.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y))[3];
}

float MiddleX(const Capsule& capsule)
{
    return 0.5f * (capsule.x0 + capsule.x1);
}

float MiddleY(const Capsule& capsule)
{
    return 0.5f * (capsule.y0 + capsule.y1);
}

class PerformerMatte : public ::testing::TestWithParam<Size> {};

// Sampled through a whole round trip: both turns (0 s, 2 s) and walking either way.
TEST_P(PerformerMatte, IsSolidInsideEmptyOutsideAndPremultiplied)
{
    const Size size = GetParam();
    for (double seconds : {0.0, 0.45, 1.0, 1.6, 2.0, 2.7, 3.3}) {
        SCOPED_TRACE("at " + std::to_string(seconds) + " s");
        const ffglhost::PerformerPose pose = PosePerformer(seconds, size.width, size.height);
        const RgbaImage picture = PerformerPicture(seconds, size.width, size.height);
        ASSERT_EQ(picture.width, size.width);
        ASSERT_EQ(picture.height, size.height);

        EXPECT_EQ(AlphaAt(picture, MiddleX(pose.torso), MiddleY(pose.torso)), 255);
        EXPECT_EQ(AlphaAt(picture, MiddleX(pose.head), MiddleY(pose.head)), 255);

        // The whole figure stays inside the picture: its border is empty.
        for (uint32_t x = 0; x < size.width; ++x) {
            ASSERT_EQ(picture.Pixel(x, 0)[3], 0) << "top, x " << x;
            ASSERT_EQ(picture.Pixel(x, size.height - 1)[3], 0) << "bottom, x " << x;
        }
        for (uint32_t y = 0; y < size.height; ++y) {
            ASSERT_EQ(picture.Pixel(0, y)[3], 0) << "left, y " << y;
            ASSERT_EQ(picture.Pixel(size.width - 1, y)[3], 0) << "right, y " << y;
        }

        int softEdge = 0;
        for (size_t i = 0; i < picture.pixels.size(); i += 4) {
            const uint8_t* pixel = &picture.pixels[i];
            ASSERT_LE(pixel[0], pixel[3]) << "pixel " << i / 4;
            ASSERT_LE(pixel[1], pixel[3]) << "pixel " << i / 4;
            ASSERT_LE(pixel[2], pixel[3]) << "pixel " << i / 4;
            softEdge += pixel[3] > 0 && pixel[3] < 255;
        }
        EXPECT_GT(softEdge, 0) << "anti-aliased edges";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PerformerMatte,
                         ::testing::Values(Size{64, 36}, Size{640, 360}, Size{1920, 1080}, Size{480, 360}),
                         [](const ::testing::TestParamInfo<Size>& paramInfo) {
                             return std::to_string(paramInfo.param.width) + "x" +
                                    std::to_string(paramInfo.param.height);
                         });

TEST(Performer, WalksToTheRightAndBack)
{
    constexpr uint32_t kWidth = 640;
    constexpr uint32_t kHeight = 360;
    const double roundTrip = ffglhost::kPerformerRoundTripSeconds;
    const auto torsoX = [&](double seconds) { return MiddleX(PosePerformer(seconds, kWidth, kHeight).torso); };

    EXPECT_LT(torsoX(0.0), kWidth * 0.3f);
    EXPECT_GT(torsoX(roundTrip / 2), kWidth * 0.7f);
    EXPECT_LT(torsoX(0.0), torsoX(roundTrip / 8));
    EXPECT_LT(torsoX(roundTrip / 8), torsoX(roundTrip / 4));
    EXPECT_GT(torsoX(roundTrip * 5 / 8), torsoX(roundTrip * 3 / 4));
    EXPECT_NEAR(torsoX(roundTrip), torsoX(0.0), 0.01f);

    // Between two frames 1/24 s apart the picture changes, and the same time gives the same bytes.
    EXPECT_NE(PerformerPicture(1.0, kWidth, kHeight).pixels, PerformerPicture(1.0 + 1.0 / 24, kWidth, kHeight).pixels);
    EXPECT_EQ(PerformerPicture(1.0, kWidth, kHeight).pixels, PerformerPicture(1.0, kWidth, kHeight).pixels);
}

TEST(Performer, SwingsItsLimbsWhileWalking)
{
    constexpr uint32_t kWidth = 640;
    constexpr uint32_t kHeight = 360;
    // Half a stride apart, mid-walk, at the ends of the swing: each hand and foot has moved
    // against the body.
    const ffglhost::PerformerPose a = PosePerformer(0.75, kWidth, kHeight);
    const ffglhost::PerformerPose b = PosePerformer(1.25, kWidth, kHeight);
    const auto relative = [](const Capsule& limb, const ffglhost::PerformerPose& pose) {
        return limb.x1 - MiddleX(pose.torso);
    };
    for (int side = 0; side < 2; ++side) {
        EXPECT_GT(std::abs(relative(a.forearms[side], a) - relative(b.forearms[side], b)), 10.0f) << "hand " << side;
        EXPECT_GT(std::abs(relative(a.shins[side], a) - relative(b.shins[side], b)), 10.0f) << "foot " << side;
    }
}

} // namespace
