/*
 * Keeps a background plate and, for each frame, turns it into a foreground mask. Process runs the
 * steps in order. First the guard advances on last frame's mask share. ComputeGain then weights
 * luma by that same mask. Classify writes raw and ratio through ReadTexel, BoxFilter or a plain
 * copy turns raw into mask, and Learn steps the plate using mask and ratio. The mask carries over
 * between frames, so the guard and the gain must read it before it is replaced.
 */
#include "BackgroundReference.h"

#include <algorithm>
#include <cmath>

namespace bgref {
namespace {

float Dot(const Rgb& a, const Rgb& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

float Luma(const Rgb& c)
{
    return fx::kLumaRed * c[0] + fx::kLumaGreen * c[1] + fx::kLumaBlue * c[2];
}

std::vector<float> OpaqueRgba(const FieldImage& image)
{
    // Every value starts at 1, and the loop writes only the first three of each four, so alpha
    // stays 1. For example, two texels give eight floats, and indices 3 and 7 keep the 1.
    std::vector<float> rgba(image.texels.size() * 4, 1.0f);
    for (size_t i = 0; i < image.texels.size(); ++i)
        for (size_t ch = 0; ch < 3; ++ch)
            rgba[4 * i + ch] = image.texels[i][ch];
    return rgba;
}

TexelReading ReadTexel(const Rgb& colour, const Rgb& plate, float gain)
{
    const Rgb scaled = {gain * plate[0], gain * plate[1], gain * plate[2]};
    // This is the squared length of the scaled plate, g·b, which is the divisor of the ratio
    // below.
    const float plateLength2 = Dot(scaled, scaled);
    TexelReading reading;
    if (plateLength2 < fx::kDarkPlate) {
        // Nothing to compare a colour with: anything visible over black is foreground.
        reading.distortion = std::sqrt(Dot(colour, colour));
        reading.foreground = reading.distortion > fx::kDistortionThreshold;
        reading.ratio = reading.foreground ? 0.0f : 1.0f;
        return reading;
    }
    // The ratio projects the colour onto g·b, and off is what is left. For example, colour
    // (0.2,0.2,0.2) over scaled (0.4,0.4,0.4) gives 0.24/0.48 = 0.5 with zero distortion, so an
    // even shadow shows only in the ratio.
    reading.ratio = Dot(colour, scaled) / plateLength2;
    const Rgb off = {colour[0] - reading.ratio * scaled[0], colour[1] - reading.ratio * scaled[1],
                     colour[2] - reading.ratio * scaled[2]};
    reading.distortion = std::sqrt(Dot(off, off));
    reading.foreground = fx::ReadsAsForeground(reading.ratio, reading.distortion);
    return reading;
}

// ratio starts at 1 and mask at 0. Each frame passed in must hold width*height texels, since no
// index is checked.
BackgroundReference::BackgroundReference(int width_, int height_, Parts parts_)
    : width(width_), height(height_), parts(parts_), plate(size_t(width_) * height_), ratio(plate.size(), 1.0f),
      raw(plate.size(), 0), mask(plate.size(), 0)
{
}

void BackgroundReference::Reset()
{
    schedule.Reset();
    guard = {};
}

Rgb BackgroundReference::PlateAt(int x, int y) const
{
    const auto& p = plate[size_t(y) * width + x];
    return {fx::PlateChannelValue(p[0]), fx::PlateChannelValue(p[1]), fx::PlateChannelValue(p[2])};
}

float BackgroundReference::ForegroundShare() const
{
    size_t count = 0;
    for (uint8_t m : mask)
        count += m;
    return float(count) / float(mask.size());
}

const std::vector<uint8_t>& BackgroundReference::Process(const FieldImage& frame, float plateMemorySeconds, float dt,
                                                         bool capture)
{
    const fx::PlateFrame step = fx::AdvancePlate(schedule, plateMemorySeconds, dt, capture && parts.capture);
    // When the plate is made or captured, this frame becomes the plate and the per-frame state is
    // cleared. The returned mask is then all background and nothing is classified.
    if (step.make || step.capture) {
        MakePlate(frame);
        guard = {};
        gain = 1.0f;
        std::fill(mask.begin(), mask.end(), uint8_t(0));
        std::fill(ratio.begin(), ratio.end(), 1.0f);
        return mask;
    }
    // Both read last frame's mask: its background weights the gain, its share feeds the guard.
    if (parts.guard)
        guard = fx::AdvanceGuard(guard, ForegroundShare(), dt);
    // This must come before BoxFilter or the copy, which overwrite last frame's mask.
    ComputeGain(frame);
    Classify(frame);
    if (parts.boxFilter)
        BoxFilter();
    else
        mask = raw;
    // With warmUp off, the steady steps for this memory are used from the first frame instead of
    // the schedule's warm-up steps.
    const fx::PlateSteps steps = parts.warmUp ? step.steps : fx::PlateLearnSteps(plateMemorySeconds, dt, false);
    Learn(frame, fx::Relearning(guard) ? step.relearn : steps, step.dither);
    return mask;
}

void BackgroundReference::MakePlate(const FieldImage& frame)
{
    for (size_t i = 0; i < plate.size(); ++i)
        for (int ch = 0; ch < 3; ++ch)
            plate[i][ch] = fx::PlateChannelFromValue(frame.texels[i][ch]);
}

void BackgroundReference::ComputeGain(const FieldImage& frame)
{
    double frameLuma = 0.0, plateLuma = 0.0;
    for (size_t i = 0; i < plate.size(); ++i) {
        // A weight of 1 counts a background texel and 0 leaves out a foreground one. If everything
        // was foreground, both sums stay 0.
        const double weight = 1.0 - mask[i];
        const auto& p = plate[i];
        frameLuma += weight * Luma(frame.texels[i]);
        plateLuma +=
            weight * Luma({fx::PlateChannelValue(p[0]), fx::PlateChannelValue(p[1]), fx::PlateChannelValue(p[2])});
    }
    // Both sums share this divisor, so their ratio is the same as if they were divided by the
    // background count.
    const double texels = double(plate.size());
    gain = parts.gain ? fx::ExposureGain(float(frameLuma / texels), float(plateLuma / texels)) : 1.0f;
}

void BackgroundReference::Classify(const FieldImage& frame)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const TexelReading reading = ReadTexel(frame.texels[i], PlateAt(x, y), gain);
            ratio[i] = reading.ratio;
            // With shadowBand off, any ratio outside the full-rate band is forced to foreground,
            // even with low distortion.
            const bool shadowOrHighlight = !parts.shadowBand && !fx::InFullRateBand(reading.ratio);
            raw[i] = reading.foreground || shadowOrHighlight ? 1 : 0;
        }
    }
}

void BackgroundReference::BoxFilter()
{
    // Reads past the field's edge take the nearest edge texel, as a clamped texture read does.
    constexpr int side = 2 * fx::kBoxRadius + 1;
    // The filter runs in two passes: a row pass, then a column pass over the row sums. Each mask
    // texel still sums a side×side square of raw, but each pass reads only side values per texel.
    std::vector<int> rows(raw.size()); // each texel's sum along its row
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int dx = -fx::kBoxRadius; dx <= fx::kBoxRadius; ++dx)
                sum += raw[size_t(y) * width + std::clamp(x + dx, 0, width - 1)];
            rows[size_t(y) * width + x] = sum;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int foreground = 0;
            for (int dy = -fx::kBoxRadius; dy <= fx::kBoxRadius; ++dy)
                foreground += rows[size_t(std::clamp(y + dy, 0, height - 1)) * width + x];
            // The test is strict, so a window whose count is exactly kBoxShare of side² reads as
            // background.
            mask[size_t(y) * width + x] = float(foreground) > fx::kBoxShare * float(side * side) ? 1 : 0;
        }
    }
}

void BackgroundReference::Learn(const FieldImage& frame, const fx::PlateSteps& steps, float dither)
{
    for (size_t i = 0; i < plate.size(); ++i) {
        // With slowLearning on, foreground texels and texels outside the band learn at the slow
        // rate.
        const bool full = !parts.slowLearning || (mask[i] == 0 && fx::InFullRateBand(ratio[i]));
        const float stepSize = full ? steps.full : steps.slow;
        plate[i] = fx::StepPlate(plate[i], frame.texels[i], stepSize, dither);
    }
}

} // namespace bgref
