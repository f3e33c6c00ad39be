#include "ffglhost/JpegFile.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <memory>

namespace ffglhost {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back
// to ReadJpeg with the message kept.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ExitWithMessage(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

Expected<RgbaImage> ReadJpeg(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Expected<RgbaImage>::Failure("cannot read " + path + ": cannot open the file");

    // Everything touched after setjmp and read after a jump lives outside the jump's reach.
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ExitWithMessage;
    errors.base.output_message = IgnoreMessage; // warnings: the picture is still usable
    RgbaImage image;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return Expected<RgbaImage>::Failure("cannot read " + path + ": " + errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA; // libjpeg-turbo fills alpha with 255
    jpeg_start_decompress(&info);
    image = RgbaImage::Blank(info.output_width, info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.Pixel(0, info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Expected<RgbaImage>::Success(std::move(image));
}

} // namespace ffglhost
