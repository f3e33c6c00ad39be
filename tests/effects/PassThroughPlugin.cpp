/*
 * Exports one effect plug-in whose factory hands the host a new PassThroughEffect on each
 * instantiation.
 */
#include "ffgl/FFGLPluginInfo.h"
#include "TestEffects.h"

namespace {
FFResult Create(CFFGLPlugin** instance)
{
    *instance = new PassThroughEffect();
    return FF_SUCCESS;
}
const CFFGLPluginInfo kRegistration(Create, "TPAS", "Test Pass", 2, 1, 1, 0, FF_EFFECT, "", "");
} // namespace
