/*
 * Compares a GPU read-back with a reference image channel by channel and fails the current test
 * when any value is off by more than the tolerance. Channel maps an index to r, g, b or a so one
 * loop covers all four channels. ExpectNear walks every texel, keeps the single worst error with
 * its label, and collects text for at most six failing values.
 */
#include "ImageComparison.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cpuimage {
namespace {

// Index 0, 1 and 2 give r, g and b; any other index gives alpha.
double Channel(const Rgba& t, int c)
{
    return c == 0 ? t.r : c == 1 ? t.g : c == 2 ? t.b : t.a;
}

} // namespace

void ExpectNear(const Image& gpu, const Image& reference, double tolerance, const std::string& what)
{
    // ASSERT_EQ returns from the function on a mismatch, so the loops below never index past the
    // smaller image.
    ASSERT_EQ(gpu.width, reference.width) << what;
    ASSERT_EQ(gpu.height, reference.height) << what;
    double worst = 0;
    std::string worstAt, samples;
    int failures = 0;
    for (int y = 0; y < gpu.height; ++y) {
        for (int x = 0; x < gpu.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const double g = Channel(gpu.at(x, y), c), r = Channel(reference.at(x, y), c);
                // A NaN or infinite GPU value counts as infinitely wrong: NaN minus anything is
                // NaN, and NaN > tolerance is false, so without this it would pass.
                const double error = std::isfinite(g) ? std::abs(g - r) : INFINITY;
                const std::string at = "(" + std::to_string(x) + ", " + std::to_string(y) + ")." + "rgba"[c] + " gpu " +
                                       std::to_string(g) + " reference " + std::to_string(r);
                if (error > worst) {
                    worst = error;
                    worstAt = at;
                }
                // Every failure is counted, but only the first six get a line in the report.
                if (error > tolerance && ++failures <= 6)
                    samples += "\n  " + at;
            }
        }
    }
    EXPECT_EQ(failures, 0) << what << ": " << failures << " values off by more than " << tolerance << ", worst "
                           << worst << " at " << worstAt << samples;
}

} // namespace cpuimage
