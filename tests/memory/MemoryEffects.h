// A small effect of the family that switches on the memory passes and makes what they wrote
// readable. `Probe` chooses what fxPre and fxState write, `Show` what the main pass shows
// (0 the echo sampler `Slot`, 1 the pre result, 2 the state), so one source serves the pass
// tests on a bare context and the test plug-ins driven through plugMain.
#pragma once

#include "fxbase/core/FXBase.h"

#include <optional>

namespace memorytest {

// Pre probe 0 and state probe 1 write values beyond the output clamp of their pass.
inline constexpr const char* kSource = R"(
vec4 fxPre( vec2 uv )
{
    if( Probe < 0.5 )   // a gradient over the target, and values past +-65000
        return vec4( uv, -70000.0 * uv.x, 70000.0 );
    if( Probe < 1.5 )
        return vec4( resolution, 1.0 / preTexel );
    if( Probe < 2.5 )
        return vec4( texture( inputTexture, uv * maxUV ).r, field( uv ).r, texture( physField, uv ).r, beatClock );
    return vec4( motionAt( uv ).r, fieldTexel * vec2( 480.0, 16.0 ), 0.0 );
}

vec4 fxState( vec2 uv )
{
    vec4 s = stateCell( uv );
    if( Probe < 0.5 )   // +0.1 per iteration, the iteration that wrote it, the step, a count
        return vec4( s.r + 0.1, float( stateIter ), stateDt, s.a + 1.0 );
    if( Probe < 1.5 )
        return vec4( -5.0, 70000.0, 0.0, 0.0 );
    if( Probe < 2.5 )
        return vec4( resolution, 1.0 / stateTexel );
    return vec4( preCell( uv ).rg, texture( inputTexture, uv * maxUV ).r, beatClock );
}

void main()
{
    vec2 uv = i_uv / maxUV;
    if( Show < 0.5 )
        fragColor = echoAt( int( Slot + 0.5 ), uv );
    else if( Show < 1.5 )
        fragColor = vec4( preAt( uv ).rg, 0.0, 1.0 );
    else
    {
        vec4 s = stateAt( uv );
        fragColor = vec4( s.r, s.g * 0.25, s.b * 15.0, 1.0 );
    }
}
)";

enum class Show { Echo = 0, Pre = 1, State = 2 };

struct Options {
    int echoCount = 0; // 0: no echo history
    float echoScale = 0.5f;
    float echoInterval = 0.1f;
    std::optional<float> delay; // registers `Delay` with this default
    bool pre = false;
    float preScale = 0.5f;
    double preBudget = 1036800.0;
    int preFixedWidth = 0, preFixedHeight = 0;
    bool state = false;
    float stateScale = 1.0f;
    int stateIterations = 1;
    Show show = Show::Echo;
    // Switches the pre and state passes on after Setup, too late for their texts: the
    // mistake an effect author can make by calling things in the wrong order.
    bool enableAfterSetup = false;
};

class MemoryEffect : public FXBase {
public:
    explicit MemoryEffect(const Options& options)
    {
        AddParam(ffglqs::ParamRange::Create("Probe", 0.0f, {0.0f, 3.0f}));
        AddParam(ffglqs::ParamRange::Create("Show", float(options.show), {0.0f, 2.0f}));
        AddParam(ffglqs::ParamRange::Create("Slot", 0.0f, {0.0f, 3.0f}));
        if (options.delay)
            AddParam(ffglqs::ParamRange::Create("Delay", *options.delay, {0.0f, 2.0f}));
        if (options.echoCount > 0)
            EnableHistory(options.echoCount, options.echoScale, options.echoInterval);
        if (!options.enableAfterSetup)
            EnableMemoryPasses(options);
        Setup(kSource, false, 0, 1);
        if (options.enableAfterSetup)
            EnableMemoryPasses(options);
    }

private:
    void EnableMemoryPasses(const Options& options)
    {
        if (options.pre)
            EnablePre(options.preScale, options.preBudget, options.preFixedWidth, options.preFixedHeight);
        if (options.state)
            EnableState(options.stateScale, options.stateIterations);
    }
};

// The test plug-ins.
inline Options EchoPluginOptions()
{
    Options options;
    options.echoCount = 3;
    options.echoScale = 1.0f;
    options.show = Show::Echo;
    return options;
}

inline Options PrePluginOptions()
{
    Options options;
    options.pre = true;
    options.show = Show::Pre;
    return options;
}

inline Options StatePluginOptions()
{
    Options options;
    options.state = true;
    options.stateIterations = 3;
    options.show = Show::State;
    return options;
}

inline Options LatePrePluginOptions()
{
    Options options = PrePluginOptions();
    options.enableAfterSetup = true;
    return options;
}

inline Options LateStatePluginOptions()
{
    Options options = StatePluginOptions();
    options.enableAfterSetup = true;
    return options;
}

} // namespace memorytest
