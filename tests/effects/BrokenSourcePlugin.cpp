/*
 * Exports one effect plug-in whose factory hands the host a new BrokenSourceEffect on each
 * instantiation.
 */
#include "ffgl/FFGLPluginInfo.h"
#include "TestEffects.h"

namespace {
FFResult Create(CFFGLPlugin** instance)
{
    *instance = new BrokenSourceEffect();
    return FF_SUCCESS;
}
const CFFGLPluginInfo kRegistration(Create, "TBRK", "Test Broken", 2, 1, 1, 0, FF_EFFECT, "", "");
} // namespace
