/*
 * A producer thread calls the source's Next for frames in order and pushes each result into a
 * queue two items deep. Take pops them on the caller's thread. Each item carries either a frame
 * with its warning or an error. The thread stops after an error, after an early end, or when a
 * push fails.
 */
#include "FramePrefetch.h"

#include <exception>
#include <string>

namespace ffglrender {
namespace {

// One frame ready while the plug-in renders another: more only holds memory.
constexpr size_t kFramesAhead = 2;

} // namespace

// m_queue is constructed before m_thread starts, so Run never sees an unbuilt queue.
FramePrefetch::FramePrefetch(FrameSource& source, uint32_t frames)
    : m_queue(kFramesAhead), m_thread([this, &source, frames] { Run(source, frames); })
{
}

FramePrefetch::~FramePrefetch()
{
    // The queue is closed before joining so that Run, which returns once Push fails, can end.
    m_queue.Close();
    m_thread.join();
}

void FramePrefetch::Run(FrameSource& source, uint32_t frames)
{
    for (uint32_t frame = 0; frame < frames; ++frame) {
        Item item;
        ffglhost::Status read = ffglhost::Status::Ok();
        // What escapes here would end the process without a word: it fails the run instead.
        try {
            read = source.Next(frame, item.frame.picture);
        } catch (const std::exception& error) {
            read = ffglhost::Status::Failure(std::string("cannot read input frame ") + std::to_string(frame) + ": " +
                                             error.what());
        }
        if (!read)
            item.error = read.Error();
        item.frame.warning = source.TakeWarning();
        // An early end is asked about only after a successful read.
        const std::optional<std::string> ended = read ? source.EndedEarly() : std::nullopt;
        if (ended) {
            // The picture from an early end is not a new frame, so it is dropped. Its warning
            // follows any earlier one on a new line.
            item.frame.picture.clear();
            item.frame.ended = true;
            if (!ended->empty())
                item.frame.warning += (item.frame.warning.empty() ? "" : "\n") + *ended;
        }
        // Errors and early ends are still pushed, so Take reports them, and then reading stops.
        if (!m_queue.Push(std::move(item)) || !read || ended)
            return;
    }
}

ffglhost::Expected<FramePrefetch::Frame> FramePrefetch::Take()
{
    using Result = ffglhost::Expected<Frame>;
    std::optional<Item> item = m_queue.Pop();
    // Pop gives nothing once the producer has stopped and the queue is empty, for example when
    // Take is called more times than frames were read.
    if (!item)
        return Result::Failure("the input has no more frames");
    if (!item->error.empty())
        return Result::Failure(item->error);
    return Result::Success(std::move(item->frame));
}

} // namespace ffglrender
