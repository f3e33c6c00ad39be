#include "ffglhost/Performer.h"

#include <algorithm>
#include <cmath>

namespace ffglhost {
namespace {

constexpr double kTau = 6.283185307179586;

// Two steps a second: one on every beat at 120 bpm.
constexpr double kStridesPerSecond = 1.0;
// The figure's height and the ground line, as fractions of the picture's height.
constexpr double kFigureHeight = 0.74;
constexpr double kGroundHeight = 0.07;
// The walk's centre swings this far either side of the picture's middle, in widths.
constexpr double kTravelReach = 0.32;

// Figure units: height 1, x to the right, y up from the soles.
constexpr double kAnkleHeight = 0.05;
constexpr double kThighLength = 0.22;
constexpr double kShinLength = 0.22;
constexpr double kFootLength = 0.07;
constexpr double kUpperArmLength = 0.17;
constexpr double kForearmLength = 0.16;
constexpr double kHipToShoulder = 0.26;
constexpr double kHipToNeck = 0.30;
constexpr double kNeckToHead = 0.10;
constexpr double kHeadRadius = 0.085;
constexpr double kTorsoRadius = 0.085;
constexpr double kThighRadius = 0.05;
constexpr double kShinRadius = 0.04;
constexpr double kFootRadius = 0.03;
constexpr double kUpperArmRadius = 0.035;
constexpr double kForearmRadius = 0.03;
// Facing the camera, limbs sit this far either side of the middle.
constexpr double kHipSpread = 0.05;
constexpr double kShoulderSpread = 0.12;

struct Point {
    double x = 0.0;
    double y = 0.0;
};

Point operator+(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}
Point operator*(double s, Point a)
{
    return {s * a.x, s * a.y};
}

// The unit vector hanging straight down, turned by angle (positive: towards +x).
Point Hanging(double angle)
{
    return {std::sin(angle), -std::cos(angle)};
}

double Mix(double a, double b, double weight)
{
    return a + (b - a) * weight;
}

// Maps figure units to picture pixels (y down) for one frame.
struct Placement {
    double centreX = 0.0;
    double scale = 0.0;
    double groundY = 0.0;

    Capsule Make(Point from, Point to, double radius) const
    {
        Capsule capsule;
        capsule.x0 = static_cast<float>(centreX + from.x * scale);
        capsule.y0 = static_cast<float>(groundY - from.y * scale);
        capsule.x1 = static_cast<float>(centreX + to.x * scale);
        capsule.y1 = static_cast<float>(groundY - to.y * scale);
        capsule.radius = static_cast<float>(radius * scale);
        return capsule;
    }
};

struct Colour {
    float red, green, blue;
};

constexpr Colour kSkin{0.93f, 0.72f, 0.58f};
constexpr Colour kShirt{0.86f, 0.24f, 0.20f};
constexpr Colour kTrousers{0.18f, 0.30f, 0.62f};
constexpr Colour kShoes{0.14f, 0.11f, 0.10f};
// The far side is in the body's shadow.
constexpr float kFarSideShade = 0.72f;

// Light from the upper left (y down), for the rounded shading.
constexpr float kLightX = -0.51f;
constexpr float kLightY = -0.86f;

uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Composites one shaded capsule over the picture ("over", premultiplied). Coverage is the
// pixel centre's distance inside the edge plus half a pixel: a one-pixel anti-aliased rim.
void DrawCapsule(const Capsule& capsule, Colour colour, float shade, RgbaImage& picture)
{
    const float reach = capsule.radius + 1.0f;
    const int left = std::max(0, static_cast<int>(std::floor(std::min(capsule.x0, capsule.x1) - reach)));
    const int right = std::min(static_cast<int>(picture.width) - 1,
                               static_cast<int>(std::ceil(std::max(capsule.x0, capsule.x1) + reach)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(capsule.y0, capsule.y1) - reach)));
    const int bottom = std::min(static_cast<int>(picture.height) - 1,
                                static_cast<int>(std::ceil(std::max(capsule.y0, capsule.y1) + reach)));
    if (capsule.radius <= 0.0f)
        return;

    const float axisX = capsule.x1 - capsule.x0;
    const float axisY = capsule.y1 - capsule.y0;
    const float axisLengthSquared = axisX * axisX + axisY * axisY;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const float px = static_cast<float>(x) + 0.5f - capsule.x0;
            const float py = static_cast<float>(y) + 0.5f - capsule.y0;
            const float along =
                axisLengthSquared > 0.0f ? std::clamp((px * axisX + py * axisY) / axisLengthSquared, 0.0f, 1.0f) : 0.0f;
            const float offsetX = px - along * axisX;
            const float offsetY = py - along * axisY;
            const float distance = std::sqrt(offsetX * offsetX + offsetY * offsetY);
            const float coverage = std::clamp(capsule.radius - distance + 0.5f, 0.0f, 1.0f);
            if (coverage <= 0.0f)
                continue;

            // A rounded tube: brightest along its axis and on the side facing the light.
            const float across = std::min(distance / capsule.radius, 1.0f);
            const float facingCamera = std::sqrt(1.0f - across * across);
            const float facingLight = (offsetX * kLightX + offsetY * kLightY) / capsule.radius;
            const float brightness = shade * std::clamp(0.5f + 0.4f * facingCamera + 0.25f * facingLight, 0.2f, 1.0f);

            uint8_t* pixel = picture.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            const float keep = 1.0f - coverage;
            const float source[4] = {std::min(colour.red * brightness, 1.0f) * coverage,
                                     std::min(colour.green * brightness, 1.0f) * coverage,
                                     std::min(colour.blue * brightness, 1.0f) * coverage, coverage};
            for (int channel = 0; channel < 4; ++channel)
                pixel[channel] = ToByte(source[channel] + keep * (static_cast<float>(pixel[channel]) / 255.0f));
        }
    }
}

} // namespace

PerformerPose PosePerformer(double seconds, uint32_t width, uint32_t height)
{
    const double pictureWidth = width;
    const double pictureHeight = height;

    // Travel on a cosine, so the figure slows into each turn and speeds up out of it.
    const double travel = kTau * seconds / kPerformerRoundTripSeconds;
    Placement placement;
    placement.centreX = pictureWidth * (0.5 - kTravelReach * std::cos(travel));
    placement.scale = pictureHeight * kFigureHeight;
    placement.groundY = pictureHeight * (1.0 - kGroundHeight);

    // Side-on while walking (sign: the way it walks), turning to face the camera at each
    // turn, where it also throws its arms up. Blending the two views by the speed keeps
    // every joint continuous through the turn.
    const double velocity = std::sin(travel);
    const double side = std::tanh(velocity * 2.5);
    const double sideWeight = std::abs(side);
    const double heading = side >= 0.0 ? 1.0 : -1.0;
    const double armsUp = std::pow(std::abs(std::cos(travel)), 6.0);

    const double stride = kTau * kStridesPerSecond * seconds;
    const double bob = 0.015 * std::cos(2.0 * stride);
    const Point hip{0.0, kAnkleHeight + kThighLength + kShinLength - 0.02 + bob};
    const double lean = Mix(0.04 * std::sin(stride), heading * 0.12, sideWeight);
    const Point up{std::sin(lean), std::cos(lean)};
    const Point neck = hip + kHipToNeck * up;

    PerformerPose pose;
    pose.torso = placement.Make(hip + 0.05 * up, hip + 0.27 * up, kTorsoRadius);
    const Point headCentre = neck + kNeckToHead * up;
    pose.head = placement.Make(headCentre + -0.015 * up, headCentre + 0.015 * up, kHeadRadius);

    for (int limb = 0; limb < 2; ++limb) {
        const double phase = stride + limb * kTau / 2.0;
        const double outward = limb == 0 ? 1.0 : -1.0; // which side when facing the camera
        const double spread = 1.0 - sideWeight;

        // Legs: the thigh swings, the knee bends most while the leg swings through.
        const double thighSwing = 0.42 * std::sin(phase);
        const double knee = 0.1 + 0.7 * std::pow(std::max(0.0, std::cos(phase)), 2.0);
        const double thighAngle = Mix(outward * 0.08, heading * thighSwing, sideWeight);
        const double shinAngle = Mix(outward * 0.04, heading * (thighSwing - knee), sideWeight);
        const Point hipJoint = hip + Point{outward * kHipSpread * spread, 0.0};
        const Point kneeJoint = hipJoint + kThighLength * Hanging(thighAngle);
        const Point ankle = kneeJoint + kShinLength * Hanging(shinAngle);
        const Point toe = ankle + Point{Mix(outward * 0.4, heading, sideWeight) * kFootLength, -0.01};
        pose.thighs[limb] = placement.Make(hipJoint, kneeJoint, kThighRadius);
        pose.shins[limb] = placement.Make(kneeJoint, ankle, kShinRadius);
        pose.feet[limb] = placement.Make(ankle, toe, kFootRadius);

        // Arms: against the legs while walking; out to the side, then up, when facing us.
        const double armSwing = -0.55 * std::sin(phase);
        const double elbow = 0.35 + 0.35 * std::max(0.0, -std::sin(phase));
        const double frontUpper = outward * (0.35 + 0.15 * std::sin(2.0 * stride) + 2.0 * armsUp);
        const double frontFore = frontUpper + outward * (0.25 + 0.3 * armsUp);
        const double upperAngle = Mix(frontUpper, heading * armSwing, sideWeight);
        const double foreAngle = Mix(frontFore, heading * (armSwing + elbow), sideWeight);
        const Point shoulder = hip + kHipToShoulder * up + Point{outward * kShoulderSpread * spread, 0.0};
        const Point elbowJoint = shoulder + kUpperArmLength * Hanging(upperAngle);
        const Point hand = elbowJoint + kForearmLength * Hanging(foreAngle);
        pose.upperArms[limb] = placement.Make(shoulder, elbowJoint, kUpperArmRadius);
        pose.forearms[limb] = placement.Make(elbowJoint, hand, kForearmRadius);
    }
    return pose;
}

void DrawPerformer(const PerformerPose& pose, RgbaImage& picture)
{
    picture.pixels.assign(size_t(picture.width) * picture.height * 4, 0);
    const auto drawSide = [&](int limb, float shade, bool armsOnly, bool legsOnly) {
        if (!armsOnly) {
            DrawCapsule(pose.thighs[limb], kTrousers, shade, picture);
            DrawCapsule(pose.shins[limb], kTrousers, shade, picture);
            DrawCapsule(pose.feet[limb], kShoes, shade, picture);
        }
        if (!legsOnly) {
            DrawCapsule(pose.upperArms[limb], kShirt, shade, picture);
            DrawCapsule(pose.forearms[limb], kSkin, shade, picture);
        }
    };
    drawSide(1, kFarSideShade, false, false);
    drawSide(0, 1.0f, false, true);
    DrawCapsule(pose.torso, kShirt, 1.0f, picture);
    DrawCapsule(pose.head, kSkin, 1.0f, picture);
    drawSide(0, 1.0f, true, false);
}

RgbaImage PerformerPicture(double seconds, uint32_t width, uint32_t height)
{
    RgbaImage picture = RgbaImage::Blank(width, height);
    DrawPerformer(PosePerformer(seconds, width, height), picture);
    return picture;
}

} // namespace ffglhost
