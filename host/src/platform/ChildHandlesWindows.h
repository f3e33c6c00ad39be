// Windows: a child process made by CreateProcess, its pipes as anonymous pipe handles and
// its standard error in a temporary file that deletes itself.
#pragma once

#include <windows.h>

namespace ffglhost::platform {

struct ChildHandles {
    HANDLE process = nullptr;
    HANDLE input = nullptr;  // our end of the child's standard input
    HANDLE output = nullptr; // our end of the child's standard output
    HANDLE errors = nullptr; // the temporary file with the child's standard error

    ChildHandles() = default;
    ChildHandles(const ChildHandles&) = delete;
    ChildHandles& operator=(const ChildHandles&) = delete;
    // Closes what is still open.
    ~ChildHandles();
};

} // namespace ffglhost::platform
