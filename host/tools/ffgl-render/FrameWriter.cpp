/*
 * The render thread pushes read-back frames into a queue two items deep. The writer thread pops
 * them, converts them and hands them to the sink. The first error is kept under m_errorMutex,
 * while the atomic m_failed lets Push and Run check cheaply. Finish closes the queue, joins, and
 * finishes the sink only if nothing failed. The destructor, when Finish was not called, marks a
 * failure and joins without finishing the sink.
 */
#include "FrameWriter.h"

#include <exception>
#include <string>

namespace ffglrender {
namespace {

// Two frames in the queue let read-back and writing take turns without waiting.
constexpr size_t kFramesQueued = 2;

} // namespace

FrameWriter::FrameWriter(FrameSink& sink, uint32_t width, uint32_t height, std::optional<Background> background,
                         ContactSheet* sheet)
    : m_sink(sink), m_width(width), m_height(height), m_background(background), m_sheet(sheet), m_queue(kFramesQueued),
      m_thread([this] { Run(); })
{
}

FrameWriter::~FrameWriter()
{
    if (!m_finished) {
        // Failing first makes Run skip the frames still queued instead of writing them.
        Fail("stopped");
        m_queue.Close();
        m_thread.join();
    }
}

bool FrameWriter::Push(uint32_t frame, std::vector<uint8_t> pixels)
{
    // Checking m_failed first refuses new frames as soon as writing has failed.
    return !m_failed && m_queue.Push({frame, std::move(pixels)});
}

ffglhost::Status FrameWriter::Finish()
{
    // Closing lets Run drain what is queued and return. Joining before the sink's Finish keeps
    // that call from overlapping a Write.
    m_queue.Close();
    m_thread.join();
    // This keeps the destructor from closing and joining a second time.
    m_finished = true;
    if (!m_failed) {
        const ffglhost::Status finished = m_sink.Finish();
        if (!finished)
            Fail(finished.Error());
    }
    const std::string error = Error();
    return error.empty() ? ffglhost::Status::Ok() : ffglhost::Status::Failure(error);
}

std::string FrameWriter::Error() const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_error;
}

void FrameWriter::Fail(const std::string& error)
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    // Only the first error is kept; later ones are dropped, though each still sets m_failed.
    if (m_error.empty())
        m_error = error;
    m_failed = true;
}

void FrameWriter::Run()
{
    while (std::optional<Item> item = m_queue.Pop()) {
        if (m_failed)
            continue; // drain, so that a waiting Push returns
        ffglhost::Status written = ffglhost::Status::Ok();
        // What escapes here would end the process without a word: it fails the run instead.
        try {
            written = WriteFrame(*item);
        } catch (const std::exception& error) {
            written = ffglhost::Status::Failure(std::string("cannot write frame ") + std::to_string(item->frame) +
                                                ": " + error.what());
        }
        if (!written) {
            Fail(written.Error());
            // The queue is closed after the first failure so no more frames are taken in, while
            // the loop keeps popping what is already queued.
            m_queue.Close();
        }
    }
}

ffglhost::Status FrameWriter::WriteFrame(const Item& item)
{
    // Read-back rows run bottom to top; the image holds them top to bottom.
    ffglhost::RgbaImage picture = ffglhost::RgbaImage::FromBottomUpRows(m_width, m_height, item.pixels);
    // The sheet receives the picture while it is still premultiplied, before flattening or
    // straightening changes it.
    if (m_sheet != nullptr)
        m_sheet->Add(picture);
    if (m_background) {
        // Flattening works in place over the background and leaves the picture opaque, so no
        // straight-alpha step follows.
        Flatten(picture, *m_background);
        return m_sink.Write(item.frame, picture);
    }
    return m_sink.Write(item.frame, ffglhost::StraightAlpha(picture));
}

} // namespace ffglrender
