// Reading frames back without stalling on each one: Start queues a copy of a framebuffer's
// first colour attachment into a pixel buffer object and returns at once; Finish hands out
// the oldest queued frame, waiting only if the GPU has not finished it yet. With a depth
// of two, one frame is copied back while the next one is drawn.
#pragma once

#include "ffglhost/Viewport.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace ffglhost {

class PixelReadBackQueue {
public:
    // Frames of width x height from the lower-left corner, RGBA8. Needs a current context,
    // which must still be current when the queue is destroyed.
    PixelReadBackQueue(uint32_t width, uint32_t height, size_t depth = 2);
    PixelReadBackQueue(const PixelReadBackQueue&) = delete;
    PixelReadBackQueue& operator=(const PixelReadBackQueue&) = delete;
    ~PixelReadBackQueue();

    size_t Pending() const { return m_pending.size(); }
    bool Full() const { return m_pending.size() == m_buffers.size(); }

    // Queues the read; the queue must not be Full. Restores the read framebuffer, the pack
    // buffer and the pack alignment.
    void Start(GLuint framebuffer);
    // The oldest queued frame: RGBA, rows bottom to top, tightly packed, into `pixels`
    // (resized). There must be one pending. False when GL would not map the buffer.
    bool Finish(std::vector<uint8_t>& pixels);

private:
    struct Slot {
        GLuint buffer = 0;
        GLsync fence = nullptr;
    };
    Viewport m_region;
    size_t m_bytes;
    std::vector<Slot> m_buffers;
    std::deque<size_t> m_pending; // slots in the order they were started
    size_t m_next = 0;
};

} // namespace ffglhost
