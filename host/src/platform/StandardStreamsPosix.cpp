#include "platform/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ffglhost::platform {

Expected<PipeEnds> MakePipe()
{
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return Expected<PipeEnds>::Failure(std::strerror(errno));
    return Expected<PipeEnds>::Success(PipeEnds{ends[0], ends[1]});
}

int DuplicateDescriptor(int descriptor)
{
    return fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

bool ReplaceDescriptor(int source, int target)
{
    for (;;) {
        if (dup2(source, target) >= 0)
            return true;
        if (errno != EINTR && errno != EBUSY)
            return false;
    }
}

long ReadDescriptor(int descriptor, void* buffer, size_t size)
{
    for (;;) {
        const ssize_t count = read(descriptor, buffer, size);
        if (count >= 0 || errno != EINTR)
            return static_cast<long>(count);
    }
}

bool WriteDescriptor(int descriptor, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t count = write(descriptor, bytes, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes += count;
        size -= size_t(count);
    }
    return true;
}

void CloseDescriptor(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

bool IsTerminal(int descriptor)
{
    return isatty(descriptor) == 1;
}

std::FILE* OpenWriteStream(int descriptor)
{
    return fdopen(descriptor, "w");
}

} // namespace ffglhost::platform
