#include "FramePrefetch.h"

namespace ffglrender {
namespace {

// One frame ready while the plug-in renders another: more only holds memory.
constexpr size_t kFramesAhead = 2;

} // namespace

FramePrefetch::FramePrefetch(FrameSource& source, uint32_t frames)
    : m_queue(kFramesAhead), m_thread([this, &source, frames] { Run(source, frames); })
{
}

FramePrefetch::~FramePrefetch()
{
    m_queue.Close();
    m_thread.join();
}

void FramePrefetch::Run(FrameSource& source, uint32_t frames)
{
    for (uint32_t frame = 0; frame < frames; ++frame) {
        Item item;
        const ffglhost::Status read = source.Next(frame, item.picture);
        if (!read)
            item.error = read.Error();
        if (!m_queue.Push(std::move(item)) || !read)
            return;
    }
}

ffglhost::Expected<std::vector<uint8_t>> FramePrefetch::Take()
{
    std::optional<Item> item = m_queue.Pop();
    if (!item)
        return ffglhost::Expected<std::vector<uint8_t>>::Failure("the input has no more frames");
    if (!item->error.empty())
        return ffglhost::Expected<std::vector<uint8_t>>::Failure(item->error);
    return ffglhost::Expected<std::vector<uint8_t>>::Success(std::move(item->picture));
}

} // namespace ffglrender
