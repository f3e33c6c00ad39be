// Procedural scenes with exact ground truth for the "Background" mask source: the host's
// built-in performer composited over an empty stage of our own (a textured wall and a
// wooden floor), lit, with camera noise, as opaque frames at field resolution. The truth
// is the performer's own coverage at the same resolution.
#pragma once

#include "BackgroundReference.h"

#include "ffglhost/RgbaImage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bgscenes {

// How a scene is judged over its scored frames.
enum class Score {
    IoU,     // intersection over union of mask and truth, averaged; at least the target
    Flagged, // share of the field flagged, averaged; at most the target
};

struct SceneFrame {
    bgref::FieldImage image;
    std::vector<uint8_t> truth; // 1 where the performer covers more than half a texel
    bool capture = false;       // `Capture_Plate` pressed for this frame
};

struct Scene {
    std::string name;
    double seconds = 0.0;
    double scoreFrom = 0.0; // scored frames: time in [scoreFrom, seconds)
    Score score = Score::IoU;
    float target = 0.0f;

    // Seconds into the performer's walk at scene time t; none while the stage is empty.
    std::function<std::optional<double>(double t)> performer;
    // Multiplies the whole picture (exposure, light) at time t and horizontal position u (0..1).
    std::function<float(double t, float u)> light;
    bool castShadow = false;
    // The stage shown at time t: 0 or 1 (a cut switches between them).
    std::function<int(double t)> stage;
    // Capture_Plate is pressed on the first frame at or after this time.
    std::optional<double> captureAt;
};

// Every scene, for a plate memory of `plateMemorySeconds` (the scene of a performer who is
// there when learning starts is scored once that much time has passed).
std::vector<Scene> AllScenes(float plateMemorySeconds);

// Draws the frames of scenes at one field size and frame rate. Frames are drawn at twice
// the field's size and averaged down, as the field is made from a larger input; the noise
// is the camera's, added at field resolution, then quantised to 8 bits.
class SceneRenderer {
public:
    SceneRenderer(int fieldWidth, int fieldHeight);

    SceneFrame Frame(const Scene& scene, int index, double fps);

private:
    int fieldWidth;
    int fieldHeight;
    int width; // drawing size
    int height;
    std::vector<bgref::FieldImage> stages;        // at drawing size
    std::vector<bgref::FieldImage> stagesAtField; // the same, averaged down
    std::vector<float> noise;                     // standard normal deviates
    // The performer as last drawn, at this time into the walk.
    ffglhost::RgbaImage performer;
    std::optional<double> drawnWalk;
};

// Camera noise, standard deviation per channel.
inline constexpr float kCameraNoise = 3.0f / 255.0f;

} // namespace bgscenes
