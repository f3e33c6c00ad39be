/*
 * Appends the framework's shared parameter block to a plugin, after the effect's own parameters,
 * and records in the config whether the motion parameters were added. The motion group is added
 * only when no parameter named Motion_Sens exists yet, and Studio_3D only on request. The rest is
 * always added, with the Scope and Mask_Source defaults taken from the default scope. A final pass
 * over every parameter, the effect's own included, shows underscores as blanks in the display
 * names.
 */
#include "fxbase/core/FrameworkParams.h"

#include "ffgl/ffglqs/Plugin.h"
#include "fxbase/frame/BackgroundRules.h"

#include <algorithm>

namespace fx {

using ffglqs::ParamBool;
using ffglqs::ParamEvent;
using ffglqs::ParamOption;
using ffglqs::ParamRange;

void AddFrameworkParams(ffglqs::Plugin& plugin, FXConfig& config, bool studio3D, int defaultScope)
{
    // An effect with its own Motion_Sens handles motion itself.
    if (!plugin.FindParam(fxparam::kMotionSens)) {
        plugin.AddParam(ParamOption::Create(fxparam::kMotionMode, {"No Motion", "Motion"}, 0));
        plugin.AddParam(ParamRange::Create(fxparam::kMotion, 1.0f, {0.0f, 1.0f}));
        plugin.AddParam(ParamRange::Create(fxparam::kMotionSens, 0.6f, {0.0f, 1.0f}));
        plugin.AddParam(ParamRange::Create(fxparam::kMotionDecay, 0.92f, {0.0f, 0.99f}));
        // Both flags are set only here; when the effect brings its own Motion_Sens, they keep
        // whatever values config already had.
        config.motionParamsPresent = true;
        config.motionFieldEnabled = true;
    }
    if (studio3D)
        plugin.AddParam(ParamRange::Create(fxparam::kStudio3D, 0.0f, {0.0f, 1.0f}));

    // Only FullFrame selects Scope 0, and both person scopes select 1. Only PersonByLuma selects
    // Luma Key (1) as the mask source, and the others select Alpha (0). For example, defaultScope
    // 2 gives "Full Frame" and "Alpha (VorAlpha)".
    const bool fullFrame = defaultScope == int(DefaultScope::FullFrame);
    const bool lumaKeyed = defaultScope == int(DefaultScope::PersonByLuma);
    plugin.AddParam(ParamRange::Create(fxparam::kDebris, 0.35f, {0.0f, 1.0f}));
    plugin.AddParam(ParamRange::Create(fxparam::kCollide, 1.0f, {0.0f, 1.0f}));
    plugin.AddParam(ParamRange::Create(fxparam::kGround, 1.0f, {0.0f, 1.0f}));
    // From "Fragment" on, the labels are the rows of the debris material table.
    plugin.AddParam(ParamOption::Create(fxparam::kMaterial,
                                        {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous",
                                         "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"},
                                        0));
    plugin.AddParam(ParamRange::Create(fxparam::kEdgeSmooth, 0.8f, {0.0f, 1.0f}));
    plugin.AddParam(ParamRange::Create(fxparam::kInertia, 1.0f, {0.0f, 2.0f}));
    plugin.AddParam(ParamOption::Create(fxparam::kScope, {"Full Frame", "Person"}, fullFrame ? 0 : 1));
    plugin.AddParam(
        ParamOption::Create(fxparam::kMaskSource, {"Alpha (VorAlpha)", "Luma Key", "Background"}, lumaKeyed ? 1 : 0));
    plugin.AddParam(ParamRange::Create(fxparam::kLumaKey, 0.12f, {0.0f, 1.0f}));
    plugin.AddParam(ParamOption::Create(fxparam::kRenderScale, {"Auto", "Full", "75%", "50%"}, 0));
    // Appended after the older block so that every earlier index (a host's presets) stays.
    plugin.AddParam(ParamRange::Create(fxparam::kPlateMemory, kPlateMemoryDefaultSeconds,
                                       {kPlateMemoryMinSeconds, kPlateMemoryMaxSeconds}));
    plugin.AddParam(ParamEvent::Create(fxparam::kCapturePlate));
    plugin.AddParam(ParamBool::Create(fxparam::kShowMask, false));

    // Runs after every append so that all parameters are renamed; "Mask_Source" is shown as "Mask
    // Source", while the name read through fxparam keeps its underscore.
    for (unsigned i = 0; i < plugin.GetNumParams(); ++i) {
        std::string shown = plugin.GetParam(i)->GetName();
        std::replace(shown.begin(), shown.end(), '_', ' ');
        plugin.SetParamDisplayName(i, std::move(shown), false);
    }
}

} // namespace fx
