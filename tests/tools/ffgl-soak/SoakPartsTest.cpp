// The soak's checks on their own: what counts as a broken frame and a broken parameter
// call.
#include "CallPromises.h"
#include "OutputCheck.h"

#include "ffgl/FFGL.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr uint32_t kWidth = 6;
constexpr uint32_t kHeight = 5;
const ffglhost::Viewport kViewport{1, 2, 3, 2}; // x 1..3, y 2..3

// A framebuffer as a good effect leaves it: the host's fill outside, premultiplied inside.
std::vector<float> GoodFloats()
{
    // Pixels are in row-major order with four floats each, and y is the outer loop.
    std::vector<float> pixels;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
            // Each colour channel is at most the alpha of 0.5, so this pixel is premultiplied.
            const float good[4] = {0.5f, 0.0f, 0.25f, 0.5f};
            for (int c = 0; c < 4; ++c)
                pixels.push_back(inside ? good[c] : ffglsoak::kHostFill[c]);
        }
    return pixels;
}

float& At(std::vector<float>& pixels, uint32_t x, uint32_t y, int channel)
{
    // For example, x 2, y 3 and channel 1 give (3 * 6 + 2) * 4 + 1 = 81.
    return pixels[(size_t(y) * kWidth + x) * 4 + channel];
}

TEST(SoakOutputCheck, PassesFinitePremultipliedInsideAndTheFillOutside)
{
    // CheckOutput returns nothing when it finds no fault, and otherwise returns the fault's text.
    EXPECT_FALSE(ffglsoak::CheckOutput(GoodFloats(), kWidth, kHeight, kViewport));
}

TEST(SoakOutputCheck, NamesEachBrokenPixel)
{
    struct Case {
        uint32_t x, y;
        int channel;
        float value;
        const char* expected;
    };
    // Each case changes one value in a fresh copy of the good framebuffer. At (2, 2), red 0.6
    // exceeds alpha 0.5. The last two cases show that any change to the fill outside the viewport
    // is caught.
    const Case cases[] = {
        {3, 3, 1, std::numeric_limits<float>::quiet_NaN(), "output not finite at pixel (3, 3)"},
        {1, 2, 3, std::numeric_limits<float>::infinity(), "output not finite at pixel (1, 2)"},
        {2, 2, 0, 0.6f, "output not premultiplied (rgb > a) at pixel (2, 2)"},
        {2, 3, 2, -0.1f, "output colour negative"},
        {2, 3, 3, 1.5f, "output alpha outside [0, 1]"},
        {0, 0, 0, 0.0f, "drew outside its viewport at pixel (0, 0)"},
        {4, 3, 3, 0.8001f, "drew outside its viewport at pixel (4, 3)"},
    };
    for (const Case& c : cases) {
        std::vector<float> pixels = GoodFloats();
        At(pixels, c.x, c.y, c.channel) = c.value;
        const auto fault = ffglsoak::CheckOutput(pixels, kWidth, kHeight, kViewport);
        ASSERT_TRUE(fault) << c.expected;
        EXPECT_NE(fault->find(c.expected), std::string::npos) << *fault;
    }
}

TEST(SoakOutputCheck, BytesAllowOneStepOfRoundingAndNoMore)
{
    std::vector<uint8_t> pixels;
    // This is a byte framebuffer filled throughout with the host's fill bytes, checked against a
    // viewport covering the whole frame.
    for (uint32_t i = 0; i < kWidth * kHeight; ++i)
        pixels.insert(pixels.end(), ffglsoak::kHostFillBytes, ffglsoak::kHostFillBytes + 4);
    const ffglhost::Viewport whole{0, 0, kWidth, kHeight};
    // A red of 101 over an alpha of 100 is one step of rounding and passes. A red of 102 is two
    // steps over and is reported.
    const uint8_t roundedUp[4] = {101, 0, 0, 100};
    std::copy(roundedUp, roundedUp + 4, pixels.begin());
    EXPECT_FALSE(ffglsoak::CheckOutput(pixels, kWidth, kHeight, whole));
    pixels[0] = 102;
    EXPECT_TRUE(ffglsoak::CheckOutput(pixels, kWidth, kHeight, whole));
}

TEST(SoakCallPromises, NonFiniteValuesMustBeRefusedAndLeaveTheOldValue)
{
    using ffglsoak::Situation;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // True means a fault. Accepting a non-finite value is a fault, and refusing it is fine.
    EXPECT_TRUE(ffglsoak::CheckAnswer(Situation::ParameterNotFinite, FF_SUCCESS));
    EXPECT_FALSE(ffglsoak::CheckAnswer(Situation::ParameterNotFinite, FF_FAIL));
    // The arguments after the situation are the value before the call, the answer and the value
    // read back. Only an unchanged 0.25 passes.
    EXPECT_FALSE(ffglsoak::CheckParameterReadBack(Situation::ParameterNotFinite, 0.25f, FF_FAIL, 0.25f));
    EXPECT_TRUE(ffglsoak::CheckParameterReadBack(Situation::ParameterNotFinite, 0.25f, FF_FAIL, 0.0f));
    EXPECT_TRUE(ffglsoak::CheckParameterReadBack(Situation::ParameterNotFinite, 0.25f, FF_FAIL, nan));
    // Out of range: clamped, wrapped or refused are all fine, non-finite never.
    EXPECT_FALSE(ffglsoak::CheckAnswer(Situation::ParameterOutOfRange, FF_FAIL));
    EXPECT_FALSE(ffglsoak::CheckAnswer(Situation::ParameterOutOfRange, FF_SUCCESS));
    // Out of range, both FF_SUCCESS and FF_FAIL pass; an answer that is neither, such as 7, is a
    // fault.
    EXPECT_TRUE(ffglsoak::CheckAnswer(Situation::ParameterOutOfRange, 7));
    EXPECT_FALSE(ffglsoak::CheckParameterReadBack(Situation::ParameterOutOfRange, 0.25f, FF_SUCCESS, 1.0f));
    EXPECT_TRUE(ffglsoak::CheckParameterReadBack(Situation::ParameterOutOfRange, 0.25f, FF_SUCCESS, nan));
    // A refused value must leave the parameter as it was, so a change to 1.0 after FF_FAIL is a
    // fault.
    EXPECT_TRUE(ffglsoak::CheckParameterReadBack(Situation::ParameterOutOfRange, 0.25f, FF_FAIL, 1.0f));
    // An in-range value and a frame must never be refused.
    EXPECT_TRUE(ffglsoak::CheckAnswer(Situation::ParameterInRange, FF_FAIL));
    EXPECT_TRUE(ffglsoak::CheckAnswer(Situation::ProcessFrame, FF_FAIL));
}

} // namespace
