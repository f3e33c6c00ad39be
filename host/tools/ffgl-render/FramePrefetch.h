// Reads the input's next frames on a thread of its own (decoding, premultiplying, drawing
// the performer) while the plug-in renders the current one.
#pragma once

#include "BoundedQueue.h"
#include "FrameSource.h"

#include <cstdint>
#include <thread>
#include <vector>

namespace ffglrender {

class FramePrefetch {
public:
    // Reads frames 0 .. frames - 1 of the source, which must outlive this.
    FramePrefetch(FrameSource& source, uint32_t frames);
    FramePrefetch(const FramePrefetch&) = delete;
    FramePrefetch& operator=(const FramePrefetch&) = delete;
    ~FramePrefetch();

    struct Frame {
        std::vector<uint8_t> picture; // see FrameSource::Next
        bool ended = false;           // no picture: the input has no more frames
        std::string warning;          // for the user, before this frame
    };
    // The next frame, or why there is none.
    ffglhost::Expected<Frame> Take();

private:
    struct Item {
        Frame frame;
        std::string error;
    };
    void Run(FrameSource& source, uint32_t frames);

    BoundedQueue<Item> m_queue;
    std::thread m_thread;
};

} // namespace ffglrender
