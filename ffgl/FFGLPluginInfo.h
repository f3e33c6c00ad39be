// The process-wide registration record: the information and extended information the
// host reads, plus the instance factory. A plug-in defines exactly one, statically.
#pragma once

#include "ffgl/FFGL.h"

#include <string>

class CFFGLPlugin;

// Allocates one instance; stores it in *instance and returns FF_SUCCESS.
typedef FFResult (*FPCreateInstanceGL)(CFFGLPlugin** instance);
typedef FFResult (*FPLibraryCallback)();

class CFFGLPluginInfo {
public:
    // Copies at most 4 characters of the identifier and 16 of the name, stopping at a NUL.
    CFFGLPluginInfo(FPCreateInstanceGL factory, const char* uniqueId, const char* name, uint32_t apiMajor,
                    uint32_t apiMinor, uint32_t pluginMajor, uint32_t pluginMinor, uint32_t pluginType,
                    const char* description, const char* about, uint32_t extendedDataSize = 0,
                    const void* extendedDataBlock = nullptr, FPLibraryCallback onInitialise = nullptr,
                    FPLibraryCallback onDeinitialise = nullptr);
    CFFGLPluginInfo(const CFFGLPluginInfo&) = delete;
    CFFGLPluginInfo& operator=(const CFFGLPluginInfo&) = delete;

    const PluginInfoStruct* GetPluginInfo() const { return &info; }
    const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extendedInfo; }
    FPCreateInstanceGL GetFactoryMethod() const { return factory; }
    FPLibraryCallback GetInitialiseCallback() const { return onInitialise; }
    FPLibraryCallback GetDeinitialiseCallback() const { return onDeinitialise; }

    // The record of this library; null until its static registration has run.
    static const CFFGLPluginInfo* Registered();

private:
    PluginInfoStruct info;
    PluginExtendedInfoStruct extendedInfo;
    std::string description;
    std::string about;
    FPCreateInstanceGL factory;
    FPLibraryCallback onInitialise;
    FPLibraryCallback onDeinitialise;
};
