/*
 * Shows one image file as every frame. OpenPicture reads the file, and PictureSource premultiplies
 * its alpha and orders its rows once in the constructor, so each Next only copies the stored
 * bytes. A read failure comes back from OpenPicture with the reader's message.
 */
#include "FrameSource.h"

#include "ffglhost/ImageFile.h"

namespace ffglrender {
namespace {

// One picture for every frame.
class PictureSource : public FrameSource {
public:
    explicit PictureSource(const ffglhost::RgbaImage& straight)
        : m_size{straight.width, straight.height}, m_picture(ffglhost::PremultipliedAlpha(straight).BottomUpRows())
    {
    }

    FrameSize Size() const override { return m_size; }
    bool IsStill() const override { return true; }

    ffglhost::Status Next(uint32_t, std::vector<uint8_t>& picture) override
    {
        picture = m_picture;
        return ffglhost::Status::Ok();
    }

private:
    FrameSize m_size;
    std::vector<uint8_t> m_picture;
};

} // namespace

ffglhost::Expected<std::unique_ptr<FrameSource>> OpenPicture(const std::string& path)
{
    using Result = ffglhost::Expected<std::unique_ptr<FrameSource>>;
    auto image = ffglhost::ReadImage(path);
    if (!image)
        return Result::Failure(image.Error());
    return Result::Success(std::make_unique<PictureSource>(*image));
}

} // namespace ffglrender
