// The block of parameters every effect of the family shows after its own, and the names
// by which the pipeline reads them.
#pragma once

#include "fxbase/frame/FXConfig.h"

namespace ffglqs {
class Plugin;
}

namespace fx {

namespace fxparam {
constexpr const char* kMotionMode = "Motion_Mode";
constexpr const char* kMotion = "Motion";
constexpr const char* kMotionSens = "Motion_Sens";
constexpr const char* kMotionDecay = "Motion_Decay";
constexpr const char* kStudio3D = "Studio_3D";
constexpr const char* kDebris = "Debris";
constexpr const char* kCollide = "Collide";
constexpr const char* kGround = "Ground";
constexpr const char* kMaterial = "Material";
constexpr const char* kEdgeSmooth = "Edge_Smooth";
constexpr const char* kInertia = "Inertia";
constexpr const char* kScope = "Scope";
constexpr const char* kMaskSource = "Mask_Source";
constexpr const char* kLumaKey = "Luma_Key";
constexpr const char* kRenderScale = "Render_Scale";
constexpr const char* kPlateMemory = "Plate_Memory";
constexpr const char* kCapturePlate = "Capture_Plate";
constexpr const char* kShowMask = "Show_Mask";
constexpr const char* kDelay = "Delay"; // read when an effect registers it; never registered here
} // namespace fxparam

// The labels of Mask_Source, by value.
enum class MaskSource : int {
    Alpha = 0,
    Luma = 1,
    Background = 2,
};

// Which performer the mask follows by default.
enum class DefaultScope : int {
    PersonByAlpha = 0,
    PersonByLuma = 1,
    FullFrame = 2,
};

// Appends the framework parameters after the effect's own and gives every parameter its
// display name (underscores shown as blanks). Sets the motion switches in `config`.
void AddFrameworkParams(ffglqs::Plugin& plugin, FXConfig& config, bool studio3D, int defaultScope);

} // namespace fx
