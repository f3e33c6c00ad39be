#include "ffglhost/PluginLibrary.h"

#include "PluginLog.h"
#include "PluginQueries.h"
#include "platform/DynamicLibrary.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace ffglhost {
namespace {

using LoadResult = Expected<std::unique_ptr<PluginLibrary>>;

std::string HexCode(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The loader hands out one copy of a library however often it is opened, so a second
// PluginLibrary on the same file would share the plug-in's globals and DEINITIALISE it
// under the first. Libraries in use are tracked here to refuse that.
class LoadedHandles {
public:
    static bool Claim(platform::LibraryHandle handle)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Handles().insert(handle).second;
    }
    static void Release(platform::LibraryHandle handle)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Handles().erase(handle);
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex s_mutex;
        return s_mutex;
    }
    static std::set<platform::LibraryHandle>& Handles()
    {
        static std::set<platform::LibraryHandle> s_handles;
        return s_handles;
    }
};

// A library opened (and claimed) during Load; unclaimed and closed again on the way out
// unless handed over to a PluginLibrary.
struct OpenedLibrary {
    platform::LibraryHandle handle = nullptr;
    bool claimed = false;

    ~OpenedLibrary()
    {
        if (claimed)
            LoadedHandles::Release(handle);
        if (handle != nullptr)
            platform::CloseLibrary(handle);
    }
    platform::LibraryHandle HandOver()
    {
        claimed = false;
        return std::exchange(handle, nullptr);
    }
};

} // namespace

LoadResult PluginLibrary::Load(const std::string& path, LoadOptions options)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        return LoadResult::Failure(path + " is a folder, not a plug-in file");
    if (!std::filesystem::exists(status))
        return LoadResult::Failure("no such file: " + path);
    if (!std::filesystem::is_regular_file(status))
        return LoadResult::Failure(path + " is not a plug-in file");
    // dlopen searches the library path for a bare file name; load exactly this file.
    const std::string absolutePath = std::filesystem::absolute(path, error).string();

    // The log slot is declared before the library so that it outlives it on every path:
    // a plug-in may log while it is unloaded.
    auto log = std::make_shared<PluginLog>(options.forwardLogToStderr);
    auto logSlot = std::make_unique<LogCallbackSlot>(LogCallbackSlot::Acquire(log));
    OpenedLibrary library;

    Expected<platform::LibraryHandle> handle = platform::OpenLibrary(absolutePath);
    if (!handle) {
        // The system names the file again at the start of its reason; once is enough.
        std::string reason = handle.Error();
        if (reason.rfind(absolutePath + ": ", 0) == 0)
            reason.erase(0, absolutePath.size() + 2);
        return LoadResult::Failure("not a loadable library: " + path + ": " + reason);
    }
    library.handle = *handle;
    library.claimed = LoadedHandles::Claim(library.handle);
    if (!library.claimed)
        return LoadResult::Failure("already loaded: " + path + " (a plug-in file can be loaded once at a time)");

    auto plugMain = reinterpret_cast<FF_Main_FuncPtr>(platform::FindExport(library.handle, "plugMain"));
    if (plugMain == nullptr)
        return LoadResult::Failure("not an FFGL plug-in (no plugMain): " + path);

    auto setLogCallback =
        reinterpret_cast<FF_SetLogCallback_FuncPtr>(platform::FindExport(library.handle, "SetLogCallback"));
    if (setLogCallback != nullptr && logSlot->Function() != nullptr)
        setLogCallback(logSlot->Function());

    const uint32_t initialised = plugMain(FF_INITIALISE_V2, FFMixedFromUInt(0), nullptr).UIntValue;
    if (initialised != FF_SUCCESS) {
        std::string message =
            "plug-in initialisation failed: " + path + " (INITIALISE_V2 answered " + HexCode(initialised) + ")";
        const std::vector<std::string> lines = log->Lines();
        if (!lines.empty())
            message += "; the plug-in logged: " + lines.back();
        return LoadResult::Failure(message);
    }

    std::unique_ptr<PluginLibrary> loaded(
        new PluginLibrary(path, library.HandOver(), plugMain, std::move(log), std::move(logSlot)));
    Expected<PluginIdentity> identity = ReadIdentity(plugMain);
    if (!identity)
        return LoadResult::Failure(identity.Error() + ": " + path);
    loaded->m_identity = identity.Take();
    loaded->m_capabilities = ReadCapabilities(plugMain);
    loaded->m_parameters = ReadParameterTable(plugMain);
    return LoadResult::Success(std::move(loaded));
}

PluginLibrary::PluginLibrary(std::string path, void* handle, FF_Main_FuncPtr plugMain, std::shared_ptr<PluginLog> log,
                             std::unique_ptr<LogCallbackSlot> logSlot)
    : m_path(std::move(path)), m_handle(handle), m_plugMain(plugMain), m_log(std::move(log)),
      m_logSlot(std::move(logSlot))
{
}

PluginLibrary::~PluginLibrary()
{
    if (m_liveInstances != 0)
        std::fprintf(stderr, "ffglhost: %s unloaded with %d live instance(s)\n", m_path.c_str(), m_liveInstances);
    m_plugMain(FF_DEINITIALISE, FFMixedFromUInt(0), nullptr);
    LoadedHandles::Release(m_handle);
    platform::CloseLibrary(m_handle);
    m_logSlot.reset(); // only now: the plug-in may have logged while unloading
}

const ParameterInfo* PluginLibrary::FindParameter(const std::string& nameOrDisplayName) const
{
    for (const ParameterInfo& parameter : m_parameters) {
        if (parameter.name == nameOrDisplayName)
            return &parameter;
    }
    for (const ParameterInfo& parameter : m_parameters) {
        if (!parameter.displayName.empty() && parameter.displayName == nameOrDisplayName)
            return &parameter;
    }
    return nullptr;
}

std::vector<std::string> PluginLibrary::LogLines() const
{
    return m_log->Lines();
}

FFMixed PluginLibrary::Call(uint32_t code, FFMixed input, void* instance) const
{
    return m_plugMain(code, input, instance);
}

void PluginLibrary::CompleteDisplayNames(void* instance)
{
    for (ParameterInfo& parameter : m_parameters) {
        if (parameter.displayName.empty())
            parameter.displayName = ReadDisplayName(m_plugMain, parameter.index, instance);
    }
}

} // namespace ffglhost
