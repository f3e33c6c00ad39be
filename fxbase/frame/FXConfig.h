// What a derived effect and the setup step choose before the first Init. Init, Render and
// the shader assembly only read it.
#pragma once

#include <string>
#include <vector>

namespace fx {

struct FXConfig {
    static constexpr int kMaxEchoCount = 4; // the echo ring has four slots

    int autoMaterialRow = 0;          // debris material used when Material is "Auto"
    bool brandingEnabled = false;     // nothing in this plug-in turns it on
    bool motionFieldEnabled = false;  // set by Setup when it adds the motion parameters
    bool motionParamsPresent = false; // the framework's own Motion_Mode, Motion, ...
    bool studio3D = false;            // Setup's studio 3D flag
    // Parameters whose value 0 leaves a look of the main pass off entirely: registered
    // ones only, the framework's own added by Setup.
    std::vector<std::string> lookSwitches;

    bool preEnabled = false;
    float preScale = 0.5f;
    double prePixelBudget = 1036800.0;
    int preFixedWidth = 0; // 0 x 0: no fixed size
    int preFixedHeight = 0;

    bool stateEnabled = false;
    float stateScale = 1.0f;
    int stateIterations = 1;

    int echoCount = 0; // 0: no echo history
    float echoScale = 0.5f;
    float echoInterval = 0.1f; // seconds
};

} // namespace fx
