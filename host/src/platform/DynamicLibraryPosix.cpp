/*
 * POSIX side of the library loader: OpenLibrary wraps dlopen, and the handle it returns is what
 * FindExport passes to dlsym and CloseLibrary passes to dlclose.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace ffglhost::platform {

Expected<LibraryHandle> OpenLibrary(const std::string& path)
{
    dlerror(); // drop any earlier error text
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The fallback text covers a loader that returns null without leaving a message for
        // dlerror.
        const char* error = dlerror();
        return Expected<LibraryHandle>::Failure(error != nullptr ? error : "dlopen failed");
    }
    return Expected<LibraryHandle>::Success(handle);
}

void* FindExport(LibraryHandle library, const char* name)
{
    return dlsym(library, name);
}

void CloseLibrary(LibraryHandle library)
{
    dlclose(library);
}

} // namespace ffglhost::platform
