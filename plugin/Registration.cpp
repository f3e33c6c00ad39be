// The library's identity towards the host and the factory that makes its instances.
#include "ffgl/FFGLPluginInfo.h"
#include "effect/ZEMA_Glimbo.h"

#include <string>

namespace {

// What the registration record is filled from.
struct PluginDescription {
    std::string identifier;
    std::string name;
    std::string description;
    std::string about;
    uint32_t majorVersion;
    uint32_t minorVersion;
};

FFResult CreateGlimbo(CFFGLPlugin** instance)
{
    *instance = new ZEMA_Glimbo();
    return FF_SUCCESS;
}

const PluginDescription kDescription = {"QX5K", "Vor Glimbo", "", "", 1, 0};

const CFFGLPluginInfo kRegistration(CreateGlimbo, kDescription.identifier.c_str(), kDescription.name.c_str(), 2, 1,
                                    kDescription.majorVersion, kDescription.minorVersion, FF_EFFECT,
                                    kDescription.description.c_str(), kDescription.about.c_str(), 0, nullptr);

} // namespace
