// The debris materials: ten rows of fixed values that make pieces behave like fragments,
// leaves, water, fire, sparks and so on. The simulation and rendering passes receive a
// row's values as uniforms named m<Value> (mG, mTau, ...).
#pragma once

#include "debris/DebrisShape.h"

#include <array>
#include <optional>

namespace fx {

struct DebrisMaterial {
    const char* name; // the `Material` option label that selects the row
    float g;          // gravity (uv/s^2, positive pulls down; 0..0.5 means a small random pull)
    float tau;        // drag time constant, seconds
    float inherit;    // share of the body's velocity a piece takes at birth
    float pop;        // outward kick at birth
    float spin;
    float flutA;   // flutter amplitude
    float flutW;   // flutter rate
    float stretch; // stretch with speed
    float expand;  // growth over life
    float twinkle;
    float additive; // share of the colour that glows
    float life;     // life time, seconds
    float sizeMin;  // size range, half-extent in frame heights
    float sizeMax;
    float spawn;       // spawn-rate factor
    float drip;        // > 0: falls from undersides of a still body
    float quant;       // > 0.5: pixel snapping
    float turb;        // turbulence
    DebrisShape shape; // look
    float sizeBy;      // size against violence: > 0 violent throws are bigger
    float rest;        // restitution
    float fric;        // friction
    float collide;     // 0: never collides
};

inline constexpr int kDebrisMaterialCount = 10;

// `Material` option values: 0 no debris, 1 the effect's automatic row, 2.. the rows.
inline constexpr int kMaterialOptionNone = 0;
inline constexpr int kMaterialOptionAuto = 1;
inline constexpr int kMaterialOptionFirstRow = 2;

// `Debris` at or below this throws nothing.
inline constexpr float kDebrisOnAbove = 0.001f;

// Debris is wanted when `Material` (rounded to the nearest option; missing or not a number
// reads as "None") is not "None" and `Debris` is above its floor; the debris targets must
// still be created before it is active.
bool DebrisWanted(std::optional<float> material, std::optional<float> debris);

const std::array<DebrisMaterial, kDebrisMaterialCount>& DebrisMaterials();

// A row index clamped to 0..9.
int ClampMaterialRow(int row);

// The row selected by the `Material` option value (rounded to the nearest integer):
// M >= 2 selects row M - 2, "Auto" (1) selects `autoRow`; the result is clamped to 0..9.
// "None" and values below it also come out as row 0: whether debris runs at all is
// decided before a row is needed. A missing or non-finite value reads as "None".
int DebrisMaterialRow(std::optional<float> materialOption, int autoRow);

const DebrisMaterial& DebrisMaterialAt(int row); // row clamped to 0..9

} // namespace fx
