// One of the three memory test plug-ins, chosen at build time: echo history, pre pass or
// state pass switched on, and the main pass showing what that pass left.
#include "FFGLPluginInfo.h"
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
#else
#error "define MEMORY_PLUGIN_ECHO, MEMORY_PLUGIN_PRE or MEMORY_PLUGIN_STATE"
#endif

FFResult Create(CFFGLPlugin** instance)
{
    *instance = new memorytest::MemoryEffect(PluginOptions());
    return FF_SUCCESS;
}

const CFFGLPluginInfo kRegistration(Create, kCode, kName, 2, 1, 1, 0, FF_EFFECT, "", "");

} // namespace
