// What ChildProcess keeps: its platform's handles (ChildHandlesPosix.h, ChildHandlesWindows.h)
// and what every platform keeps the same way. The calls below are what each platform's
// implementation file provides to the shared part in ChildProcess.cpp.
#pragma once

#include "ffglhost/ChildProcess.h"

#ifdef _WIN32
#include "platform/ChildHandlesWindows.h"
#else
#include "platform/ChildHandlesPosix.h"
#endif

#include <cstddef>
#include <optional>
#include <string>

namespace ffglhost {

struct ChildProcess::State {
    platform::ChildHandles handles;
    bool stopped = false;        // Stop ended the child: no normal exit, whatever it returned
    std::optional<int> exitCode; // from the first Wait
};

namespace platform {

// Enough of a failing program's last words for an error message.
constexpr size_t kErrorTextLimit = 4000;

// Asks the child to end now; true when it was asked.
bool StopChild(ChildHandles& handles);
// Closes our ends of the pipes and waits for the child; its exit code when it exited
// normally.
std::optional<int> WaitForChild(ChildHandles& handles);
// The last `limit` bytes the child wrote on standard error so far.
std::string ErrorTail(const ChildHandles& handles, size_t limit);

} // namespace platform
} // namespace ffglhost
