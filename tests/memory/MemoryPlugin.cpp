// One of the memory test plug-ins, chosen at build time: echo history, pre pass or state
// pass switched on, and the main pass showing what that pass left; or the pre or state pass
// switched on too late, after Setup.
#include "ffgl/FFGLPluginInfo.h"
#include "MemoryEffects.h"

namespace {

#if defined(MEMORY_PLUGIN_ECHO)
memorytest::Options PluginOptions() { return memorytest::EchoPluginOptions(); }
constexpr const char* kCode = "TMEC";
constexpr const char* kName = "Test Echo";
#elif defined(MEMORY_PLUGIN_PRE)
memorytest::Options PluginOptions() { return memorytest::PrePluginOptions(); }
constexpr const char* kCode = "TMPR";
constexpr const char* kName = "Test Pre";
#elif defined(MEMORY_PLUGIN_STATE)
memorytest::Options PluginOptions() { return memorytest::StatePluginOptions(); }
constexpr const char* kCode = "TMST";
constexpr const char* kName = "Test State";
#elif defined(MEMORY_PLUGIN_LATE_PRE)
memorytest::Options PluginOptions() { return memorytest::LatePrePluginOptions(); }
constexpr const char* kCode = "TMLP";
constexpr const char* kName = "Test Late Pre";
#elif defined(MEMORY_PLUGIN_LATE_STATE)
memorytest::Options PluginOptions() { return memorytest::LateStatePluginOptions(); }
constexpr const char* kCode = "TMLS";
constexpr const char* kName = "Test Late State";
#else
#error "define MEMORY_PLUGIN_ECHO, _PRE, _STATE, _LATE_PRE or _LATE_STATE"
#endif

FFResult Create(CFFGLPlugin** instance)
{
    *instance = new memorytest::MemoryEffect(PluginOptions());
    return FF_SUCCESS;
}

const CFFGLPluginInfo kRegistration(Create, kCode, kName, 2, 1, 1, 0, FF_EFFECT, "", "");

} // namespace
