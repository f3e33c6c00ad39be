// Turns read-back frames into output on a thread of its own while the plug-in renders the
// next ones: rows put top to bottom, alpha made straight or the picture flattened over the
// background, the contact sheet filled in, the frame handed to the sink (PNG encoding,
// ffmpeg).
#pragma once

#include "Background.h"
#include "BoundedQueue.h"
#include "ContactSheet.h"
#include "FrameSink.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ffglrender {

class FrameWriter {
public:
    // The sink and the sheet (which may be null) must outlive this. With a background every
    // frame is flattened over it, else written with straight alpha.
    FrameWriter(FrameSink& sink, uint32_t width, uint32_t height, std::optional<Background> background,
                ContactSheet* sheet);
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;
    // Without Finish: stops after the frame in hand; the sink is left unfinished.
    ~FrameWriter();

    // Queues a frame as read back: premultiplied RGBA, rows bottom to top. Waits while the
    // writer is two frames behind. False once writing has failed.
    bool Push(uint32_t frame, std::vector<uint8_t> pixels);
    // Writes what is queued, finishes the sink and returns the first failure.
    ffglhost::Status Finish();
    // Why writing failed; empty while it has not.
    std::string Error() const;

private:
    struct Item {
        uint32_t frame;
        std::vector<uint8_t> pixels;
    };
    void Run();
    ffglhost::Status WriteFrame(const Item& item);
    void Fail(const std::string& error);

    FrameSink& m_sink;
    uint32_t m_width;
    uint32_t m_height;
    std::optional<Background> m_background;
    ContactSheet* m_sheet;
    BoundedQueue<Item> m_queue;
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_errorMutex;
    std::string m_error;
    bool m_finished = false;
    std::thread m_thread; // last: starts once everything it uses is there
};

} // namespace ffglrender
