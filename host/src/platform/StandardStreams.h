// The C runtime's file descriptors, for leading a standard stream through a pipe: the few
// calls that differ between POSIX and Windows. One implementation file per platform.
#pragma once

#include "ffglhost/Expected.h"

#include <cstddef>
#include <cstdio>

namespace ffglhost::platform {

constexpr int kStandardErrorDescriptor = 2;

struct PipeEnds {
    int readEnd = -1;
    int writeEnd = -1;
};

// A pipe whose ends child processes do not inherit. The error is the system's own text.
Expected<PipeEnds> MakePipe();

// A new descriptor for the same file; -1 when the system refused.
int DuplicateDescriptor(int descriptor);

// Makes `target` refer to the file of `source` (closing what `target` referred to).
bool ReplaceDescriptor(int source, int target);

// Up to `size` bytes, waiting for the first; 0 at the end (every write end closed), -1 on
// an error. Interrupted waits are resumed.
long ReadDescriptor(int descriptor, void* buffer, size_t size);

// All bytes or false.
bool WriteDescriptor(int descriptor, const void* data, size_t size);

void CloseDescriptor(int descriptor);

bool IsTerminal(int descriptor);

// A stream that writes to the descriptor and owns it (fclose closes both); null on failure.
std::FILE* OpenWriteStream(int descriptor);

// Waits a few milliseconds; safe in a signal handler.
void PauseBriefly();

// Has `flush` run when the process is about to die without unwinding: on a crash signal
// (before whoever handled it before, such as a sanitizer, gets it), when a sanitizer ends
// the process after its report, and at exit(). `flush` must do only what is safe in a
// signal handler. Null removes it; the hooks stay installed and do nothing.
void RunBeforeDying(void (*flush)());

} // namespace ffglhost::platform
