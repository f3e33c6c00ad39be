/*
 * Builds the library's registration record: the constructor fills the fixed-width info and the
 * extended info, then publishes itself through a file-local pointer that Registered returns. The
 * extended info points into the record's own description and about strings, so the record must
 * stay alive while the host reads them.
 */
#include "ffgl/FFGLPluginInfo.h"

#include <cstring>

namespace {
const CFFGLPluginInfo* g_registered = nullptr;

// Zero-fills the field, then copies up to width characters without adding a terminator, so a text
// of exactly width characters leaves no NUL; a null text leaves the field all zeros.
void CopyFixed(char* field, size_t width, const char* text)
{
    std::memset(field, 0, width);
    for (size_t i = 0; text && i < width && text[i] != '\0'; ++i)
        field[i] = text[i];
}
} // namespace

CFFGLPluginInfo::CFFGLPluginInfo(FPCreateInstanceGL factory_, const char* uniqueId, const char* name, uint32_t apiMajor,
                                 uint32_t apiMinor, uint32_t pluginMajor, uint32_t pluginMinor, uint32_t pluginType,
                                 const char* description_, const char* about_, uint32_t extendedDataSize,
                                 const void* extendedDataBlock, FPLibraryCallback onInitialise_,
                                 FPLibraryCallback onDeinitialise_)
    : description(description_ ? description_ : ""), about(about_ ? about_ : ""), factory(factory_),
      onInitialise(onInitialise_), onDeinitialise(onDeinitialise_)
{
    info.APIMajorVersion = apiMajor;
    info.APIMinorVersion = apiMinor;
    CopyFixed(info.PluginUniqueID, sizeof info.PluginUniqueID, uniqueId);
    CopyFixed(info.PluginName, sizeof info.PluginName, name);
    info.PluginType = pluginType;

    extendedInfo.PluginMajorVersion = pluginMajor;
    extendedInfo.PluginMinorVersion = pluginMinor;
    extendedInfo.Description = description.c_str();
    extendedInfo.About = about.c_str();
    extendedInfo.ExtendedDataSize = extendedDataSize;
    extendedInfo.ExtendedDataBlock = const_cast<void*>(extendedDataBlock);
    // A record constructed later replaces an earlier one.
    g_registered = this;
}

const CFFGLPluginInfo* CFFGLPluginInfo::Registered()
{
    return g_registered;
}
