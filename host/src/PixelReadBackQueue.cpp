/*
 * Reads a framebuffer back asynchronously through a ring of pixel pack buffers. Start queues a
 * glReadPixels into the slot at m_next, fences it and advances m_next. Finish takes the oldest
 * index from m_pending, waits on its fence, then maps that buffer and copies the bytes out, so
 * results return in the order they were started. Start asserts the queue is not full, so callers
 * must call Finish before starting more reads than the depth allows.
 */
#include "ffglhost/PixelReadBackQueue.h"

#include "ScopedGlBindings.h"

#include <cassert>
#include <cstring>

namespace ffglhost {
namespace {

// Waits in slices so that a driver that never signals cannot hang without a trace in a
// debugger; a real wait ends on the first or second slice.
constexpr GLuint64 kWaitSliceNanoseconds = 100'000'000;

} // namespace

PixelReadBackQueue::PixelReadBackQueue(uint32_t width, uint32_t height, size_t depth)
    : m_region{0, 0, width, height}, m_bytes(size_t(width) * height * 4), m_buffers(depth)
{
    // A depth of zero would leave the ring empty and make the modulo in Start divide by zero.
    assert(depth > 0);
    // Restores the previous pack-buffer binding on scope exit, so the glBindBuffer calls in the
    // loop do not leak out of the constructor.
    ScopedBufferBinding packBuffer(GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, 0);
    for (Slot& slot : m_buffers) {
        glGenBuffers(1, &slot.buffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
        // Storage for one full RGBA8 frame of width*height*4 bytes, allocated with no initial
        // data.
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(m_bytes), nullptr, GL_STREAM_READ);
    }
}

PixelReadBackQueue::~PixelReadBackQueue()
{
    for (Slot& slot : m_buffers) {
        if (slot.fence != nullptr)
            glDeleteSync(slot.fence);
        glDeleteBuffers(1, &slot.buffer);
    }
}

void PixelReadBackQueue::Start(GLuint framebuffer)
{
    assert(!Full());
    Slot& slot = m_buffers[m_next];
    {
        ScopedFramebufferBinding binding(GL_READ_FRAMEBUFFER, framebuffer);
        ScopedBufferBinding packBuffer(GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, slot.buffer);
        ScopedPixelStore alignment(GL_PACK_ALIGNMENT, 1);
        ScopedPixelStore rowLength(GL_PACK_ROW_LENGTH, 0);
        // With slot.buffer bound, the null pointer is offset 0 into that buffer, so the copy lands
        // in GPU memory without stalling the CPU.
        glReadPixels(0, 0, static_cast<GLsizei>(m_region.width), static_cast<GLsizei>(m_region.height), GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    // The fence signals once every command issued so far, including the read above, has completed.
    slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Hands the work to the GPU now, so it runs while the caller goes on.
    glFlush();
    m_pending.push_back(m_next);
    m_next = (m_next + 1) % m_buffers.size();
}

bool PixelReadBackQueue::Finish(std::vector<uint8_t>& pixels)
{
    assert(!m_pending.empty());
    Slot& slot = m_buffers[m_pending.front()];
    m_pending.pop_front();
    GLenum waited = GL_TIMEOUT_EXPIRED;
    // Only a timeout retries; a signalled fence or a wait failure ends the loop.
    while (waited == GL_TIMEOUT_EXPIRED)
        waited = glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitSliceNanoseconds);
    glDeleteSync(slot.fence);
    slot.fence = nullptr;

    // The vector is resized before mapping, so after a failed map the caller gets a vector of the
    // right size that does not hold this frame; the slot is already off m_pending either way.
    pixels.resize(m_bytes);
    ScopedBufferBinding packBuffer(GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, slot.buffer);
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(m_bytes), GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return false;
    std::memcpy(pixels.data(), mapped, m_bytes);
    // A GL_FALSE from glUnmapBuffer means the buffer's contents were lost while mapped, so the
    // copy is reported as failed.
    return glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
}

} // namespace ffglhost
