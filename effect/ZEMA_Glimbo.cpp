#include "effect/ZEMA_Glimbo.h"

#include "effect/GlimboShaders.h"

namespace {
constexpr bool kStudio3D = true;
constexpr int kAutoMaterialRow = 2; // Leaf Paper
constexpr int kDefaultScope = 0;    // a person keyed by the input's alpha
} // namespace

ZEMA_Glimbo::ZEMA_Glimbo()
{
    using ffglqs::ParamRange;
    AddParam(ParamRange::Create("Outline", 0.6f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Stars", 0.5f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Lines", 0.5f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Scribble", 0.4f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Boil", 8.0f, {0.0f, 24.0f}));
    AddParam(ParamRange::Create("Hue", 0.66f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Volume_3D", 0.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Mix", 1.0f, {0.0f, 1.0f}));
    // finish() relights through vol3D, which does nothing at Volume_3D 0.
    AddLookSwitch("Volume_3D");
    Setup(effect_glsl::glimbo, kStudio3D, kAutoMaterialRow, kDefaultScope);
}
