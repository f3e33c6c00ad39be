/*
 * Chooses a decoder by the file's first bytes, not its name: the PNG signature goes to ReadPng,
 * the JPEG start bytes go to ReadJpeg, and anything else fails. HasImageExtension is a separate,
 * case-insensitive check on the name.
 */
#include "ffglhost/ImageFile.h"

#include "ffglhost/JpegFile.h"
#include "ffglhost/PngFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace ffglhost {

Expected<RgbaImage> ReadImage(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Expected<RgbaImage>::Failure("cannot read " + path + ": cannot open the file");
    std::array<unsigned char, 8> head{};
    file.read(reinterpret_cast<char*>(head.data()), head.size());
    const std::array<unsigned char, 8> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A file shorter than 8 bytes cannot match the PNG signature.
    if (file.gcount() == 8 && head == pngSignature)
        return ReadPng(path);
    // Only three bytes are checked here, so a 3-byte file already reaches ReadJpeg.
    if (file.gcount() >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff)
        return ReadJpeg(path);
    return Expected<RgbaImage>::Failure("cannot read " + path + ": neither a PNG nor a JPEG file");
}

bool HasImageExtension(const std::string& path)
{
    // Only the last extension counts, with its dot: "a.tar.PNG" gives ".png".
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

} // namespace ffglhost
