// A CPU reference of the "Background" mask source's passes at field resolution, written
// straight from their description on small float images, for the passes' output to be
// compared with and for the scenes that measure the design:
//   1. gain      this frame's luma and the plate's, weighted by last frame's background
//                (1 - mask), averaged over the field: one global gain g;
//   2. classify  against g b: brightness ratio a and colour distortion, foreground beyond
//                the band or the threshold (fx::ReadsAsForeground), then a box filter and
//                a threshold against camera noise;
//   3. learn     the 16-bit plate stepped towards c (fx::StepPlate), at
//                the full rate only where the texel is background and a is in the full-rate
//                band, at the slow rate elsewhere;
//   4. guard     the plate relearns fast after most of the field read as foreground for a
//                while (fx::AdvanceGuard).
// The per-frame rules (rates, warm-up, capture, lock, guard) come from BackgroundRules.
#pragma once

#include "fxbase/frame/BackgroundRules.h"

#include <array>
#include <cstdint>
#include <vector>

namespace bgref {

using Rgb = std::array<float, 3>;

// Straight RGB, 0..1, rows in any order (the passes never look at orientation).
struct FieldImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> texels;

    FieldImage() = default;
    FieldImage(int w, int h, Rgb fill = {0.0f, 0.0f, 0.0f}) : width(w), height(h), texels(size_t(w) * h, fill) {}
    Rgb& At(int x, int y) { return texels[size_t(y) * width + x]; }
    const Rgb& At(int x, int y) const { return texels[size_t(y) * width + x]; }
};

float Luma(const Rgb& c);
// The image as an opaque picture for a float texture upload: r, g, b, 1 per texel.
std::vector<float> OpaqueRgba(const FieldImage& image);

// One texel read against the plate scaled by the gain.
struct TexelReading {
    float ratio = 1.0f; // a = <c, gb> / |gb|^2
    float distortion = 0.0f;
    bool foreground = false; // before the box filter
};
TexelReading ReadTexel(const Rgb& colour, const Rgb& plate, float gain);

// The parts of the design, each of which a scene needs: a test takes one out to show that
// scene fail without it. All on is the passes.
struct Parts {
    bool gain = true;         // off: g = 1
    bool shadowBand = true;   // off: background only inside the full-rate band, so a shadow is foreground
    bool boxFilter = true;    // off: the raw reading is the mask
    bool slowLearning = true; // off: the full step everywhere
    bool guard = true;        // off: the guard never relearns
    bool warmUp = true;       // off: the memory's own steps from the first frame
    bool capture = true;      // off: Capture_Plate is ignored
};

class BackgroundReference {
public:
    BackgroundReference(int width, int height, Parts parts = {});

    // One frame: makes the plate on the first frame (and after Reset), captures it when
    // `capture`, else reads and learns. Returns the mask, 1 foreground, 0 background.
    const std::vector<uint8_t>& Process(const FieldImage& frame, float plateMemorySeconds, float dt, bool capture);
    void Reset();

    const std::vector<uint8_t>& Mask() const { return mask; }
    float Gain() const { return gain; }
    const fx::GuardState& Guard() const { return guard; }
    Rgb PlateAt(int x, int y) const;
    // Share of the field read as foreground in the last frame.
    float ForegroundShare() const;

private:
    void MakePlate(const FieldImage& frame);
    void ComputeGain(const FieldImage& frame);
    void Classify(const FieldImage& frame);
    void BoxFilter();
    void Learn(const FieldImage& frame, const fx::PlateSteps& steps, float dither);

    int width;
    int height;
    Parts parts;
    fx::PlateSchedule schedule;
    fx::GuardState guard;
    float gain = 1.0f;
    std::vector<fx::PlateColour> plate;
    std::vector<float> ratio;  // a per texel, this frame
    std::vector<uint8_t> raw;  // before the box filter
    std::vector<uint8_t> mask; // this frame's, and last frame's until the next one is read
};

} // namespace bgref
