/*
 * Holds the ten material rows and the rules that turn the Material and Debris option values into
 * an on/off decision and a row. DebrisWanted decides whether debris runs at all; DebrisMaterialRow
 * then picks a row and DebrisMaterialAt reads it. Both clamp, so any int gives a valid row. The
 * table's columns follow DebrisMaterial's field order, so a new field needs its column in the same
 * place in every row.
 */
#include "debris/DebrisMaterial.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {

using Shape = DebrisShape;

// clang-format off
constexpr std::array<DebrisMaterial, kDebrisMaterialCount> kMaterials = {{
    //  name          g     tau   inh  pop   spin flutA flutW str  exp  twk  add  life sMin   sMax   spawn drip quant turb shape               sizeBy rest  fric  coll
    {"Fragment",   0.03f, 0.3f,  2.0f, 0.13f, 3.5f, 0.0f,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.8f, 0.012f, 0.034f, 1.0f, 0.0f, 0.0f, 0.0f,  Shape::Fragment,    0.3f,  0.25f, 0.4f,  1.0f},
    {"Solid",      4.9f,  2.5f,  1.2f, 0.35f, 6.0f, 0.0f,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.2f, 0.012f, 0.03f,  1.0f, 0.0f, 0.0f, 0.0f,  Shape::Polygon,     1.0f,  0.45f, 0.3f,  1.0f},
    {"Leaf Paper", 4.9f,  0.09f, 1.4f, 0.2f,  1.5f, 0.28f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.0f, 0.016f, 0.032f, 1.0f, 0.0f, 0.0f, 0.0f,  Shape::Leaf,        0.5f,  0.1f,  0.6f,  1.0f},
    {"Water",      4.9f,  1.5f,  1.3f, 0.45f, 0.0f, 0.0f,  0.0f, 0.12f,0.0f, 0.0f, 0.0f, 1.4f, 0.004f, 0.012f, 2.2f, 1.0f, 0.0f, 0.0f,  Shape::Droplet,    -1.0f,  0.05f, 0.25f, 1.0f},
    {"Viscous",    4.9f,  0.9f,  0.9f, 0.15f, 0.0f, 0.0f,  0.0f, 0.25f,0.0f, 0.0f, 0.0f, 1.6f, 0.008f, 0.022f, 1.0f, 1.0f, 0.0f, 0.0f,  Shape::Droplet,    -0.5f,  0.0f,  0.9f,  1.0f},
    {"Gas Fire",  -0.9f,  0.45f, 0.8f, 0.1f,  0.8f, 0.0f,  0.0f, 0.0f, 2.2f, 0.0f, 0.5f, 2.0f, 0.02f,  0.045f, 1.2f, 0.0f, 0.0f, 0.25f, Shape::Gas,         1.0f,  0.0f,  0.05f, 1.0f},
    {"Light",      0.0f,  0.35f, 0.7f, 0.08f, 0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.006f, 0.016f, 1.6f, 0.0f, 0.0f, 0.05f, Shape::Light,       0.0f,  0.0f,  0.0f,  0.0f},
    {"Sparks",     2.2f,  0.7f,  1.6f, 0.3f,  0.0f, 0.0f,  0.0f, 0.35f,0.0f, 0.3f, 1.0f, 0.9f, 0.004f, 0.01f,  2.0f, 0.0f, 0.0f, 0.0f,  Shape::Spark,      -0.3f,  0.5f,  0.2f,  1.0f},
    {"Sand Dust",  4.9f,  0.22f, 1.1f, 0.15f, 0.0f, 0.0f,  0.0f, 0.05f,0.0f, 0.0f, 0.0f, 1.6f, 0.003f, 0.007f, 3.0f, 0.0f, 0.0f, 0.02f, Shape::Grain,       0.0f,  0.2f,  0.5f,  1.0f},
    {"Digital",    3.0f,  0.6f,  1.0f, 0.12f, 0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.2f, 0.008f, 0.02f,  1.2f, 0.0f, 1.0f, 0.0f,  Shape::PixelBlock,  0.5f,  0.3f,  0.3f,  1.0f},
}};
// clang-format on

} // namespace

const std::array<DebrisMaterial, kDebrisMaterialCount>& DebrisMaterials()
{
    return kMaterials;
}

int ClampMaterialRow(int row)
{
    return std::clamp(row, 0, kDebrisMaterialCount - 1);
}

int DebrisMaterialRow(std::optional<float> materialOption, int autoRow)
{
    // A missing, NaN or infinite option reads as row 0.
    if (!materialOption || !std::isfinite(*materialOption))
        return 0;
    // Far outside the option range: clamp before rounding so the conversion stays defined.
    const long option = std::lround(std::clamp(*materialOption, -1000.0f, 1000.0f));
    // Option 0 ("None") gives -2 and anything lower gives less; the clamp below turns all of these
    // into row 0. An out-of-range autoRow is clamped the same way.
    const long row = option == kMaterialOptionAuto ? autoRow : option - kMaterialOptionFirstRow;
    return ClampMaterialRow(int(row));
}

bool DebrisWanted(std::optional<float> material, std::optional<float> debris)
{
    // std::round rounds halves away from zero, so 0.4 reads as "None" and 0.5 as "Auto", the same
    // way DebrisMaterialRow's lround reads them.
    const bool materialChosen =
        material && std::isfinite(*material) && std::round(*material) != float(kMaterialOptionNone);
    // A missing Debris counts as 0, so it stays off; exactly 0.001 is still off.
    return materialChosen && debris.value_or(0.0f) > kDebrisOnAbove;
}

const DebrisMaterial& DebrisMaterialAt(int row)
{
    // An out-of-range row reads the nearest end of the table instead of indexing past it.
    return kMaterials[size_t(ClampMaterialRow(row))];
}

} // namespace fx
