// A synthetic performer for effects that key a person by the input's alpha: a figure of
// rounded capsules (head, torso, two arms and two legs, each limb in two pieces) in
// shaded clothing colours that walks across the picture and back, swinging its limbs, on a
// transparent background. Its edges are anti-aliased and its colour premultiplied, as a
// keyed video frame would be. Everything follows from the time alone, so any frame can be
// drawn on its own and drawing it twice gives the same bytes.
#pragma once

#include "ffglhost/RgbaImage.h"

#include <array>
#include <cstdint>

namespace ffglhost {

// The segment from (x0, y0) to (x1, y1) swept by a disc of the radius; picture pixels,
// x to the right, y down (top-down rows, as RgbaImage).
struct Capsule {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float radius = 0.0f;
};

struct PerformerPose {
    // Limbs come in pairs: [0] the near side, drawn over the body, [1] the far side, under it.
    Capsule head;
    Capsule torso;
    std::array<Capsule, 2> upperArms;
    std::array<Capsule, 2> forearms;
    std::array<Capsule, 2> thighs;
    std::array<Capsule, 2> shins;
    std::array<Capsule, 2> feet;
};

// Seconds of one walk from the left side to the right and back.
constexpr double kPerformerRoundTripSeconds = 4.0;

// Where the figure's parts are at this time in a picture of this size. The figure stands
// about three quarters of the picture's height tall, starts at the left at time 0 and is at
// the right after half a round trip.
PerformerPose PosePerformer(double seconds, uint32_t width, uint32_t height);

// Draws the pose over transparent black: premultiplied RGBA, coverage in alpha.
void DrawPerformer(const PerformerPose& pose, RgbaImage& picture);

// The picture of the performer at this time (PosePerformer, then DrawPerformer).
RgbaImage PerformerPicture(double seconds, uint32_t width, uint32_t height);

} // namespace ffglhost
