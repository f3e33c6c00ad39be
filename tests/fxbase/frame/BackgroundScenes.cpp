#include "BackgroundScenes.h"

#include "ffglhost/Performer.h"

#include <algorithm>
#include <cmath>

namespace bgscenes {
namespace {

using bgref::FieldImage;
using bgref::Rgb;

constexpr int kDrawingScale = 2; // frames are drawn at twice the field's size
// Normal deviates drawn once and read from a different place in every frame: drawing
// them per frame would take most of a scene's time. Prime, so frames do not repeat it.
constexpr size_t kNoiseBank = 1000003;
constexpr uint32_t kNoiseSeed = 7u;
constexpr double kEmptyStageSeconds = 2.0;
constexpr double kWalkSeconds = 4.0; // one round trip of the performer
constexpr double kStandAfter = 1.0;  // seconds of walking before standing still
constexpr double kStandSeconds = 10.0;
constexpr double kPauseAfter = 1.0; // the shadow scene: seconds of walking, of standing, of walking on
constexpr double kPauseSeconds = 3.0;
constexpr double kWalkOnSeconds = 3.0;
constexpr float kExposureDrop = 0.8f;
constexpr double kExposureDropAt = 3.5;
constexpr float kDrift = 0.3f;
constexpr double kDriftSeconds = 6.0;
constexpr double kCaptureAt = 3.0;
constexpr double kWalkAfterCapture = 0.5;
constexpr double kCutAt = 3.0;
constexpr double kCutSettled = 1.0;
// The floor starts this far down the picture (rows top to bottom).
constexpr float kFloorTop = 0.72f;
// The cast shadow: how much light it takes at its centre, where it lies from the feet and
// its half sizes, in picture heights.
constexpr float kShadowDepth = 0.5f;
constexpr float kShadowOffset = 0.10f;
constexpr float kShadowHalfWidth = 0.28f;
constexpr float kShadowHalfHeight = 0.05f;

// ---- Textures -------------------------------------------------------------------------------

uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float LatticeValue(int x, int y, uint32_t seed)
{
    return float(Hash(uint32_t(x) * 0x9E3779B1U ^ Hash(uint32_t(y) + seed))) / 4294967295.0f;
}

float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// Smooth value noise, 0..1, with lattice cells `cell` pixels wide.
float ValueNoise(float x, float y, float cell, uint32_t seed)
{
    const float fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = Smooth(fx - float(ix)), ty = Smooth(fy - float(iy));
    const float top = LatticeValue(ix, iy, seed) + tx * (LatticeValue(ix + 1, iy, seed) - LatticeValue(ix, iy, seed));
    const float bottom =
        LatticeValue(ix, iy + 1, seed) + tx * (LatticeValue(ix + 1, iy + 1, seed) - LatticeValue(ix, iy + 1, seed));
    return top + ty * (bottom - top);
}

Rgb Scaled(const Rgb& c, float s)
{
    return {c[0] * s, c[1] * s, c[2] * s};
}

struct StageLook {
    Rgb wall;
    float wallPanels; // panels across the wall
    Rgb floor;
    float floorBoards; // boards from the wall to the front edge
    uint32_t seed;
};

// Stage 0: a pale blue-grey panelled wall over a wooden floor; stage 1, after a cut: a
// brick-red wall over a grey concrete floor.
const StageLook kStages[2] = {
    {{0.58f, 0.62f, 0.66f}, 6.0f, {0.52f, 0.37f, 0.25f}, 7.0f, 11u},
    {{0.55f, 0.32f, 0.26f}, 11.0f, {0.46f, 0.46f, 0.44f}, 3.0f, 29u},
};

FieldImage DrawStage(const StageLook& look, int width, int height)
{
    FieldImage stage(width, height);
    const float w = float(width), h = float(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = (float(x) + 0.5f) / w, v = (float(y) + 0.5f) / h;
            const float grain = ValueNoise(float(x), float(y), 0.02f * h, look.seed) - 0.5f;
            const float mottle = ValueNoise(float(x), float(y), 0.15f * h, look.seed + 1u) - 0.5f;
            if (v < kFloorTop) {
                const float panel = u * look.wallPanels;
                const float seam = std::fabs(panel - std::round(panel)) * w / look.wallPanels < 1.0f ? 0.82f : 1.0f;
                stage.At(x, y) = Scaled(look.wall, seam * (1.0f + 0.12f * grain + 0.16f * mottle));
            } else {
                const float depth = (v - kFloorTop) / (1.0f - kFloorTop);
                const int board = int(depth * look.floorBoards);
                const float boardShade = 0.9f + 0.2f * LatticeValue(board, 0, look.seed + 2u);
                const float lengthwise = ValueNoise(float(x), float(y) * 6.0f, 0.08f * h, look.seed + 3u) - 0.5f;
                stage.At(x, y) = Scaled(look.floor, boardShade * (1.0f + 0.2f * lengthwise + 0.1f * grain));
            }
        }
    }
    return stage;
}

// ---- Shadow ---------------------------------------------------------------------------------

// Light left on the floor at (x, y) by the performer's cast shadow: 1 - depth in its middle,
// softening to 1 at its rim. Light from the upper left throws it to the right of the feet.
float ShadowLight(const ffglhost::PerformerPose& pose, float x, float y, float height)
{
    const float feetX = 0.25f * (pose.feet[0].x0 + pose.feet[0].x1 + pose.feet[1].x0 + pose.feet[1].x1);
    const float groundY =
        std::max(std::max(pose.feet[0].y0, pose.feet[0].y1), std::max(pose.feet[1].y0, pose.feet[1].y1));
    const float dx = (x - feetX - kShadowOffset * height) / (kShadowHalfWidth * height);
    const float dy = (y - groundY) / (kShadowHalfHeight * height);
    const float r = std::sqrt(dx * dx + dy * dy);
    const float t = std::clamp((r - 0.4f) / 0.6f, 0.0f, 1.0f);
    return 1.0f - kShadowDepth * (1.0f - Smooth(t));
}

// ---- Noise ----------------------------------------------------------------------------------

// Normal deviates from a counter-based hash: the same frame always gets the same noise.
class Gaussian {
public:
    explicit Gaussian(uint32_t seed) : state(seed) {}
    float Next()
    {
        if (hasSpare) {
            hasSpare = false;
            return spare;
        }
        const float u1 = (float(Hash(++state) >> 8) + 1.0f) / 16777217.0f;
        const float u2 = float(Hash(++state) >> 8) / 16777216.0f;
        const float radius = std::sqrt(-2.0f * std::log(u1));
        spare = radius * std::sin(6.2831853f * u2);
        hasSpare = true;
        return radius * std::cos(6.2831853f * u2);
    }

private:
    uint32_t state;
    float spare = 0.0f;
    bool hasSpare = false;
};

uint32_t NameSeed(const std::string& name)
{
    uint32_t seed = 2166136261U;
    for (char c : name)
        seed = (seed ^ uint8_t(c)) * 16777619U;
    return seed;
}

// ---- Scenes ---------------------------------------------------------------------------------

std::optional<double> WalksInAfterEmptyStage(double t)
{
    return t >= kEmptyStageSeconds ? std::optional<double>(t - kEmptyStageSeconds) : std::nullopt;
}

float Unlit(double, float)
{
    return 1.0f;
}

int FirstStage(double)
{
    return 0;
}

} // namespace

std::vector<Scene> AllScenes(float plateMemorySeconds)
{
    std::vector<Scene> scenes;
    auto add = [&](std::string name, double seconds, double scoreFrom, Score score, float target) -> Scene& {
        Scene scene;
        scene.name = std::move(name);
        scene.seconds = seconds;
        scene.scoreFrom = scoreFrom;
        scene.score = score;
        scene.target = target;
        scene.performer = WalksInAfterEmptyStage;
        scene.light = Unlit;
        scene.stage = FirstStage;
        scenes.push_back(std::move(scene));
        return scenes.back();
    };

    add("walks in after 2 s of empty stage", kEmptyStageSeconds + kWalkSeconds, kEmptyStageSeconds, Score::IoU, 0.90f);

    Scene& still = add("then stands still 10 s", kEmptyStageSeconds + kStandAfter + kStandSeconds,
                       kEmptyStageSeconds + kStandAfter, Score::IoU, 0.85f);
    still.performer = [](double t) -> std::optional<double> {
        if (t < kEmptyStageSeconds)
            return std::nullopt;
        return std::min(t - kEmptyStageSeconds, kStandAfter);
    };

    // On a lit floor: the drop takes the performer's shadow below kShadowRatio unless the
    // gain knows of it.
    Scene& exposure = add("exposure drops 20 % in one frame", kEmptyStageSeconds + kWalkSeconds, kEmptyStageSeconds,
                          Score::IoU, 0.90f);
    exposure.light = [](double t, float) { return t >= kExposureDropAt ? kExposureDrop : 1.0f; };
    exposure.castShadow = true;

    Scene& drift =
        add("light drifts -30 % over 6 s", kEmptyStageSeconds + kDriftSeconds, kEmptyStageSeconds, Score::IoU, 0.90f);
    // Stronger on the right than on the left, -30 % on average.
    drift.light = [](double t, float u) {
        const float progress = float(std::clamp((t - kEmptyStageSeconds) / kDriftSeconds, 0.0, 1.0));
        return 1.0f - kDrift * progress * (0.7f + 0.6f * u);
    };
    drift.castShadow = true;

    // The performer pauses on the way, long enough for a plate that learned shadows at the
    // full rate to take theirs in, and to show it as a bright ghost once they walk on.
    Scene& shadow =
        add("a soft cast shadow on the floor", kEmptyStageSeconds + kPauseAfter + kPauseSeconds + kWalkOnSeconds,
            kEmptyStageSeconds, Score::IoU, 0.90f);
    shadow.castShadow = true;
    shadow.performer = [](double t) -> std::optional<double> {
        if (t < kEmptyStageSeconds)
            return std::nullopt;
        const double walked = t - kEmptyStageSeconds;
        return walked < kPauseAfter ? walked : std::max(kPauseAfter, walked - kPauseSeconds);
    };

    Scene& already = add("performer already there when learning starts", double(plateMemorySeconds) + kWalkSeconds,
                         double(plateMemorySeconds), Score::IoU, 0.80f);
    already.performer = [](double t) -> std::optional<double> { return t; };

    // Learning starts with someone standing in the picture, who is gone when the plate is
    // captured; the walk starts half a second later.
    Scene& capture = add("Capture_Plate on an empty stage, then the walk",
                         kCaptureAt + kWalkAfterCapture + kWalkSeconds, kCaptureAt + 1e-6, Score::IoU, 0.90f);
    capture.performer = [](double t) -> std::optional<double> {
        if (t < kCaptureAt)
            return kStandAfter;
        if (t < kCaptureAt + kWalkAfterCapture)
            return std::nullopt;
        return t - kCaptureAt - kWalkAfterCapture;
    };
    capture.captureAt = kCaptureAt;

    Scene& empty = add("empty stage, 10 s", 10.0, 0.0, Score::Flagged, 0.01f);
    empty.performer = [](double) -> std::optional<double> { return std::nullopt; };

    Scene& cut =
        add("a cut to another background", kCutAt + kCutSettled + 2.0, kCutAt + kCutSettled, Score::Flagged, 0.01f);
    cut.performer = [](double) -> std::optional<double> { return std::nullopt; };
    cut.stage = [](double t) { return t >= kCutAt ? 1 : 0; };

    return scenes;
}

SceneRenderer::SceneRenderer(int fieldWidth_, int fieldHeight_)
    : fieldWidth(fieldWidth_), fieldHeight(fieldHeight_), width(fieldWidth_ * kDrawingScale),
      height(fieldHeight_ * kDrawingScale)
{
    constexpr float kShare = 1.0f / float(kDrawingScale * kDrawingScale);
    for (const StageLook& look : kStages) {
        stages.push_back(DrawStage(look, width, height));
        FieldImage atField(fieldWidth, fieldHeight);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    atField.At(x / kDrawingScale, y / kDrawingScale)[ch] += kShare * stages.back().At(x, y)[ch];
        stagesAtField.push_back(std::move(atField));
    }
    Gaussian normal(kNoiseSeed);
    noise.resize(kNoiseBank);
    for (float& value : noise)
        value = normal.Next();
}

SceneFrame SceneRenderer::Frame(const Scene& scene, int index, double fps)
{
    const double t = double(index) / fps;
    const size_t stageIndex = size_t(std::clamp(scene.stage(t), 0, int(stages.size()) - 1));
    const FieldImage& stage = stages[stageIndex];
    const std::optional<double> walk = scene.performer(t);
    std::optional<ffglhost::PerformerPose> pose;
    if (walk) {
        pose = ffglhost::PosePerformer(*walk, uint32_t(width), uint32_t(height));
        // A performer who stands still is drawn once.
        if (walk != drawnWalk) {
            performer = ffglhost::RgbaImage::Blank(uint32_t(width), uint32_t(height));
            ffglhost::DrawPerformer(*pose, performer);
            drawnWalk = walk;
        }
    }
    const float floorTop = kFloorTop * float(height);
    std::vector<float> light(static_cast<size_t>(fieldWidth));
    for (int x = 0; x < fieldWidth; ++x)
        light[size_t(x)] = scene.light(t, (float(x) + 0.5f) / float(fieldWidth));

    SceneFrame frame;
    frame.image = FieldImage(fieldWidth, fieldHeight);
    frame.truth.assign(size_t(fieldWidth) * fieldHeight, 0);
    // A different stretch of the noise bank for every frame of every scene.
    size_t noiseAt = (size_t(NameSeed(scene.name)) + size_t(Hash(uint32_t(index)))) % noise.size();
    constexpr float kShare = 1.0f / float(kDrawingScale * kDrawingScale);
    for (int y = 0; y < fieldHeight; ++y) {
        const bool shadowed = pose && scene.castShadow && float((y + 1) * kDrawingScale) > floorTop;
        for (int x = 0; x < fieldWidth; ++x) {
            Rgb colour = stagesAtField[stageIndex].At(x, y);
            float coverage = 0.0f;
            if (pose) {
                // Anything in front of the stage: the texel is drawn from its pixels.
                bool touched = shadowed;
                for (int sy = 0; sy < kDrawingScale && !touched; ++sy)
                    for (int sx = 0; sx < kDrawingScale && !touched; ++sx)
                        touched =
                            performer.Pixel(uint32_t(x * kDrawingScale + sx), uint32_t(y * kDrawingScale + sy))[3] != 0;
                if (touched) {
                    colour = {0.0f, 0.0f, 0.0f};
                    for (int sy = 0; sy < kDrawingScale; ++sy) {
                        for (int sx = 0; sx < kDrawingScale; ++sx) {
                            const int dx = x * kDrawingScale + sx, dy = y * kDrawingScale + sy;
                            const Rgb& behind = stage.At(dx, dy);
                            const uint8_t* p = performer.Pixel(uint32_t(dx), uint32_t(dy));
                            const float a = float(p[3]) / 255.0f;
                            const float lightLeft =
                                shadowed && float(dy) >= floorTop
                                    ? ShadowLight(*pose, float(dx) + 0.5f, float(dy) + 0.5f, float(height))
                                    : 1.0f;
                            for (int ch = 0; ch < 3; ++ch)
                                colour[ch] += kShare * (float(p[ch]) / 255.0f + (1.0f - a) * behind[ch] * lightLeft);
                            coverage += kShare * a;
                        }
                    }
                }
            }
            Rgb& out = frame.image.At(x, y);
            for (int ch = 0; ch < 3; ++ch) {
                const float value = colour[ch] * light[size_t(x)] + kCameraNoise * noise[noiseAt];
                noiseAt = noiseAt + 1 == noise.size() ? 0 : noiseAt + 1;
                out[ch] = std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f) / 255.0f;
            }
            frame.truth[size_t(y) * fieldWidth + x] = coverage > 0.5f ? 1 : 0;
        }
    }
    if (scene.captureAt) {
        const double previous = double(index - 1) / fps;
        frame.capture = t >= *scene.captureAt && (index == 0 || previous < *scene.captureAt);
    }
    return frame;
}

} // namespace bgscenes
