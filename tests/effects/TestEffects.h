// Small effects of the family used where the real effect would hide what a test looks at.
#pragma once

#include "fxbase/core/FXBase.h"

#include <string>

// Shows its input unchanged: the reference for frame-level tests and benchmarks.
class PassThroughEffect : public FXBase {
public:
    PassThroughEffect()
    {
        AddParam(ffglqs::ParamRange::Create("Gain", 1.0f, {0.0f, 2.0f}));
        Setup("void main()\n{\n    fragColor = texture(inputTexture, i_uv) * min(Gain, 1.0);\n}\n",
              false, 0, 0);
    }
};

// Its main pass does not compile: instantiation must fail and say why.
class BrokenSourceEffect : public FXBase {
public:
    BrokenSourceEffect()
    {
        Setup("void main()\n{\n    fragColor = undefinedThing;\n}\n", false, 0, 0);
    }
};

// Lets a test choose every argument of Setup and the optional passes.
class ConfigurableEffect : public FXBase {
public:
    struct Options {
        bool ownMotionSens = false;
        bool studio3D = true;
        int autoMaterialRow = 2;
        int defaultScope = 0;
        int echoCount = 0; // 0: history not enabled
        bool pre = false;
        int preFixedWidth = 0, preFixedHeight = 0;
        bool state = false;
    };

    // `extraSource` goes before the entry point: the fxPre / fxState of the optional passes.
    explicit ConfigurableEffect(const Options& options, const std::string& extraSource = "")
    {
        AddParam(ffglqs::ParamRange::Create("Amount", 0.5f, {0.0f, 1.0f}));
        if (options.ownMotionSens)
            AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.3f, {0.0f, 1.0f}));
        if (options.echoCount != 0)
            EnableHistory(options.echoCount);
        if (options.pre)
            EnablePre(0.5f, 1036800.0, options.preFixedWidth, options.preFixedHeight);
        if (options.state)
            EnableState();
        Setup(extraSource + "void main()\n{\n    fragColor = texture(inputTexture, i_uv);\n}\n", options.studio3D,
              options.autoMaterialRow, options.defaultScope);
    }
};
