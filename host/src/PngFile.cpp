/*
 * Writes and reads 8-bit RGBA pictures as PNG files through libpng's simplified png_image API.
 * Each libpng failure becomes a Status or Expected failure that names the path and carries
 * libpng's message. Reading converts any PNG layout to RGBA.
 */
#include "ffglhost/PngFile.h"

#include <png.h>

#include <cstring>

namespace ffglhost {
namespace {

// libpng's simplified API: it handles the error jumps itself and reports in message.
png_image NewPngImage()
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    return image;
}

std::string Describe(const std::string& path, const png_image& image)
{
    return path + ": " + (image.message[0] != '\0' ? image.message : "libpng failed");
}

} // namespace

Status WritePng(const std::string& path, const RgbaImage& image, PngCompression compression)
{
    // A picture must hold exactly width × height × 4 bytes; a 3×2 picture needs 24.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t(image.width) * image.height * 4)
        return Status::Failure(path + ": no picture to write");
    png_image png = NewPngImage();
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    if (compression == PngCompression::Fast)
        png.flags |= PNG_IMAGE_FLAG_FAST;
    // A stride of width × 4 bytes, positive so that the first row in memory is the top row of the
    // file.
    const png_int_32 rowStride = static_cast<png_int_32>(image.width * 4);
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), rowStride, nullptr))
        return Status::Failure("cannot write " + Describe(path, png));
    return Status::Ok();
}

Expected<RgbaImage> ReadPng(const std::string& path)
{
    png_image png = NewPngImage();
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return Expected<RgbaImage>::Failure("cannot read " + Describe(path, png));
    // This is set after the header is read, so libpng converts whatever the file holds to 8-bit
    // RGBA as it finishes.
    png.format = PNG_FORMAT_RGBA;
    RgbaImage image = RgbaImage::Blank(png.width, png.height);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), static_cast<png_int_32>(png.width * 4), nullptr)) {
        png_image_free(&png);
        return Expected<RgbaImage>::Failure("cannot read " + Describe(path, png));
    }
    return Expected<RgbaImage>::Success(std::move(image));
}

} // namespace ffglhost
