// What a render checks about its outputs before its first frame, so that an hour of
// rendering does not end in "cannot write": every path can be written, and the frames fit
// the OpenGL context and the machine's memory.
#pragma once

#include "CommandLine.h"

#include "ffglhost/Expected.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ffglrender {

enum class PathKind {
    Folder,         // made with its parents when missing
    FileInNewPlace, // a file whose folder is made with its parents when missing
    File,           // a file whose folder must exist
};

// The path is not of the other kind, and a file can be made where it goes: in its folder,
// or in the nearest existing one of the folders to be made. Tried with the temporary name a
// PendingFile would use, removed again.
ffglhost::Status CheckWritable(const std::filesystem::path& path, PathKind kind);

// Copies of an output frame a render holds at once: the framebuffer, two pixel buffers,
// the read-back picture, the writer's queue and its flattened copy, the encoder's pipe.
constexpr uint64_t kFrameCopiesInFlight = 8;

// Why frames of this size cannot be rendered here, or nothing when they can: larger than
// the context's largest texture, or their copies in flight more than half the machine's
// memory (when it is known). A pure rule, for tests without GL.
std::optional<std::string> FrameSizeProblem(FrameSize size, uint32_t largestTexture,
                                            std::optional<uint64_t> memoryBytes);

} // namespace ffglrender
