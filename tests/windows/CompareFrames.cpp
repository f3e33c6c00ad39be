// compare-frames: compares PNG frames of the same render made by two builds (here the
// Windows build under Wine and the Linux build, both drawing through the same Mesa).
//
//   compare-frames [--max-diff N] [--max-mean F] [--min-coverage F] A.png B.png [A2.png B2.png ...]
//
// For each pair it prints the largest difference of any channel (0..255), the mean
// difference over all channels and the share of pixels the effect drew on (alpha > 0 in
// either picture), and fails when the pictures differ in size, when a difference passes
// its limit, or when the first picture is emptier than --min-coverage, so that two blank
// frames never count as agreeing. Exit status 0 when every pair is within the limits.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgba;
};

bool Read(const char* path, Image& image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) {
        std::fprintf(stderr, "compare-frames: %s: %s\n", path, png.message);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "compare-frames: %s: %s\n", path, png.message);
        png_image_free(&png);
        return false;
    }
    return true;
}

bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    double maxDiff = 0.0;
    double maxMean = 0.0;
    double minCoverage = 0.0;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        double* limit = argument == "--max-diff"       ? &maxDiff
                        : argument == "--max-mean"     ? &maxMean
                        : argument == "--min-coverage" ? &minCoverage
                                                       : nullptr;
        if (limit) {
            if (i + 1 >= argc || !ParseNumber(argv[++i], *limit)) {
                std::fprintf(stderr, "compare-frames: %s needs a number >= 0\n", argument.c_str());
                return 2;
            }
            continue;
        }
        files.push_back(argv[i]);
    }
    if (files.empty() || files.size() % 2 != 0) {
        std::fprintf(stderr,
                     "usage: compare-frames [--max-diff N] [--max-mean F] [--min-coverage F] A.png B.png ...\n");
        return 2;
    }

    bool allWithin = true;
    for (size_t pair = 0; pair < files.size(); pair += 2) {
        Image a, b;
        if (!Read(files[pair], a) || !Read(files[pair + 1], b)) {
            allWithin = false;
            continue;
        }
        if (a.width != b.width || a.height != b.height) {
            std::printf("%s: %ux%u against %ux%u  FAIL\n", files[pair], a.width, a.height, b.width, b.height);
            allWithin = false;
            continue;
        }
        int largest = 0;
        double sum = 0.0;
        size_t coveredA = 0;
        size_t covered = 0;
        const size_t pixels = size_t(a.width) * a.height;
        for (size_t p = 0; p < pixels; ++p) {
            const unsigned char* pa = &a.rgba[4 * p];
            const unsigned char* pb = &b.rgba[4 * p];
            for (int c = 0; c < 4; ++c) {
                const int difference = std::abs(int(pa[c]) - int(pb[c]));
                largest = std::max(largest, difference);
                sum += difference;
            }
            coveredA += pa[3] > 0;
            covered += pa[3] > 0 || pb[3] > 0;
        }
        const double mean = sum / double(pixels * 4);
        const double coverage = double(covered) / double(pixels);
        const bool within = largest <= maxDiff && mean <= maxMean && double(coveredA) / double(pixels) >= minCoverage;
        std::printf("%s: max diff %d, mean diff %.4f, drawn %.1f%%  %s\n", files[pair], largest, mean, 100.0 * coverage,
                    within ? "ok" : "FAIL");
        allWithin = allWithin && within;
    }
    return allWithin ? 0 : 1;
}
