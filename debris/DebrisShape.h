// The shapes a debris piece is drawn as. Each material row names one; the rendering pass is
// built once per shape, and its GLSL compares with constants generated from the list below
// (kShape<name>, DebrisGlslConstants.h), never with bare numbers.
#pragma once

#include <array>
#include <cstddef>

namespace fx {

// In the order of their values, from 0:
//   Fragment    a torn, wobbly round piece of the drawing with a visible side face
//   Polygon     a polished polygon of 3 to 5 sides whose cut edge catches the light
//   Leaf        a pointed blade with a midrib, fluttering
//   Droplet     a small sphere stretched along its travel, refracting its body colour
//   Gas         a puff of three soft lobes, glowing by the row's additive share
//   Light       a twinkling point with a four-pointed star, glowing
//   Spark       a hot streak cooling from white to red, glowing
//   Grain       a small round dot
//   PixelBlock  a square snapped to the grid, flickering out; the rendering pass draws every
//               value beyond the list this way too
enum class DebrisShape { Fragment, Polygon, Leaf, Droplet, Gas, Light, Spark, Grain, PixelBlock };

inline constexpr int kDebrisShapeCount = int(DebrisShape::PixelBlock) + 1;

struct DebrisShapeName {
    DebrisShape shape;
    const char* name;  // GLSL: the constant kShape<name>
    const char* label; // in the name of its rendering program
};

inline constexpr std::array<DebrisShapeName, kDebrisShapeCount> kDebrisShapeNames = {{
    {DebrisShape::Fragment, "Fragment", "fragment"},
    {DebrisShape::Polygon, "Polygon", "polygon"},
    {DebrisShape::Leaf, "Leaf", "leaf"},
    {DebrisShape::Droplet, "Droplet", "droplet"},
    {DebrisShape::Gas, "Gas", "gas"},
    {DebrisShape::Light, "Light", "light"},
    {DebrisShape::Spark, "Spark", "spark"},
    {DebrisShape::Grain, "Grain", "grain"},
    {DebrisShape::PixelBlock, "PixelBlock", "pixel block"},
}};

constexpr bool DebrisShapeNamesInOrder()
{
    for (int k = 0; k < kDebrisShapeCount; ++k)
        if (int(kDebrisShapeNames[size_t(k)].shape) != k)
            return false;
    return true;
}
static_assert(DebrisShapeNamesInOrder(), "kDebrisShapeNames lists every shape once, in the order of their values");

} // namespace fx
