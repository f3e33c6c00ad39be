// Loading a shared library and looking up its exports. One implementation file per
// platform (dlopen here; LoadLibrary on Windows).
#pragma once

#include "ffglhost/Expected.h"

#include <string>

namespace ffglhost::platform {

using LibraryHandle = void*;

// Loads the library at an existing path with all symbols resolved now and kept local, so
// two plug-ins never see each other's symbols. The error is the loader's own text.
Expected<LibraryHandle> OpenLibrary(const std::string& path);

// Null when the library does not export the name.
void* FindExport(LibraryHandle library, const char* name);

void CloseLibrary(LibraryHandle library);

} // namespace ffglhost::platform
