/*
 * Two frame sources that picture a performer: one poses it anew for each frame's time, and a still
 * one shows a single moment for every frame. Both classes sit in an unnamed namespace.
 * OpenPerformer and OpenStillPerformer are the only way to create them.
 */
#include "FrameSource.h"

#include "ffglhost/Performer.h"

namespace ffglrender {
namespace {

class PerformerSource : public FrameSource {
public:
    PerformerSource(FrameSize size, double framesPerSecond)
        : m_size(size), m_framesPerSecond(framesPerSecond),
          m_picture(ffglhost::RgbaImage::Blank(size.width, size.height))
    {
    }

    FrameSize Size() const override { return m_size; }

    ffglhost::Status Next(uint32_t frame, std::vector<uint8_t>& picture) override
    {
        // Frame numbers become time at the given rate: frame 90 at 30 frames per second is 3.0
        // seconds.
        const double seconds = frame / m_framesPerSecond;
        // The pose is drawn into the one image kept between calls instead of a new image per
        // frame.
        ffglhost::DrawPerformer(ffglhost::PosePerformer(seconds, m_size.width, m_size.height), m_picture);
        picture = m_picture.BottomUpRows();
        return ffglhost::Status::Ok();
    }

private:
    FrameSize m_size;
    double m_framesPerSecond;
    ffglhost::RgbaImage m_picture;
};

class StillPerformerSource : public FrameSource {
public:
    StillPerformerSource(FrameSize size, double seconds) : m_size(size), m_seconds(seconds) {}

    FrameSize Size() const override { return m_size; }
    bool IsStill() const override { return true; }

    // The frame number is ignored: every call yields the picture for the same m_seconds.
    ffglhost::Status Next(uint32_t, std::vector<uint8_t>& picture) override
    {
        picture = ffglhost::PerformerPicture(m_seconds, m_size.width, m_size.height).BottomUpRows();
        return ffglhost::Status::Ok();
    }

private:
    FrameSize m_size;
    double m_seconds;
};

} // namespace

std::unique_ptr<FrameSource> OpenPerformer(FrameSize size, double framesPerSecond)
{
    return std::make_unique<PerformerSource>(size, framesPerSecond);
}

std::unique_ptr<FrameSource> OpenStillPerformer(FrameSize size, double seconds)
{
    return std::make_unique<StillPerformerSource>(size, seconds);
}

} // namespace ffglrender
