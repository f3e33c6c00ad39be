// POSIX: a child process started by posix_spawn, its pipes as descriptors and its standard
// error in an unnamed temporary file.
#pragma once

#include <sys/types.h>

#include <cstdio>

namespace ffglhost::platform {

struct ChildHandles {
    pid_t pid = -1;
    int input = -1;  // our end of the child's standard input
    int output = -1; // our end of the child's standard output
    std::FILE* errors = nullptr;

    ChildHandles() = default;
    ChildHandles(const ChildHandles&) = delete;
    ChildHandles& operator=(const ChildHandles&) = delete;
    // Closes what is still open.
    ~ChildHandles();
};

} // namespace ffglhost::platform
