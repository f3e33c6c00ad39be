/*
 * Plays a folder's image files as frames, ordered by the last number in each name.
 * OpenPictureFolder lists the regular files with an image extension, sorts them with ComesBefore
 * and reads the first to learn the frame size. PictureFolderSource then reads each later picture
 * only when its frame is asked for, checks it against that size and premultiplies its alpha. It
 * keeps a copy of the last picture, so frames past the end repeat it without another read. With
 * looping, frame numbers wrap around the file list instead.
 */
#include "FrameSource.h"

#include "ffglhost/ImageFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace ffglrender {
namespace {

namespace fs = std::filesystem;

// The last run of digits in a file name, for ordering frame_9.png before frame_10.png.
std::optional<unsigned long long> LastNumber(const std::string& name)
{
    // end is the last digit anywhere in the name, so "shot12b" yields 12 and "a1b2" yields 2.
    const size_t end = name.find_last_of("0123456789");
    if (end == std::string::npos)
        return std::nullopt;
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    // At most 18 digits are taken from the run's start, which keeps stoull within range; a longer
    // run is ordered by its first 18 digits.
    const std::string digits = name.substr(start, std::min<size_t>(end + 1 - start, 18));
    return std::stoull(digits);
}

bool ComesBefore(const fs::path& a, const fs::path& b)
{
    // Stems drop the extension, so a digit in it is never taken as the frame number.
    const std::string nameA = a.stem().string();
    const std::string nameB = b.stem().string();
    const auto numberA = LastNumber(nameA);
    const auto numberB = LastNumber(nameB);
    if (numberA && numberB && *numberA != *numberB)
        return *numberA < *numberB;
    if (numberA.has_value() != numberB.has_value())
        return numberA.has_value(); // numbered files first
    // Equal numbers, as in a_1.png and b_1.png, or no numbers on either side fall back to the
    // whole file name.
    return a.filename() < b.filename();
}

// Each frame's picture is read when its turn comes; all must have the first one's size.
class PictureFolderSource : public FrameSource {
public:
    PictureFolderSource(std::vector<fs::path> files, ffglhost::RgbaImage first, bool loop)
        : m_files(std::move(files)), m_size{first.width, first.height}, m_first(std::move(first)), m_loop(loop)
    {
    }

    FrameSize Size() const override { return m_size; }
    std::optional<uint32_t> FrameCount() const override { return static_cast<uint32_t>(m_files.size()); }

    ffglhost::Status Next(uint32_t frame, std::vector<uint8_t>& picture) override
    {
        // Looping, 5 files and frame 7 give index 2; otherwise frame 7 gives index 4, the last
        // file, as does every frame past the end.
        const size_t index = m_loop ? frame % m_files.size() : std::min<size_t>(frame, m_files.size() - 1);
        if (index == m_shown) { // past the end: the last picture again
            picture = m_last;
            return ffglhost::Status::Ok();
        }
        ffglhost::RgbaImage straight;
        // Only without looping: when looping, index 0 comes back every round, so the file is read
        // from disk each time.
        if (index == 0 && !m_first.pixels.empty() && !m_loop) {
            straight = std::move(m_first);
        } else {
            auto image = ffglhost::ReadImage(m_files[index].string());
            if (!image)
                return ffglhost::Status::Failure(image.Error());
            straight = image.Take();
        }
        // Every picture must match the first one's size; a mismatch fails the frame, naming both
        // sizes.
        if (straight.width != m_size.width || straight.height != m_size.height)
            return ffglhost::Status::Failure(m_files[index].string() + " is " +
                                             SizeText(straight.width, straight.height) +
                                             ", the folder's first picture " + SizeText(m_size.width, m_size.height));
        picture = ffglhost::PremultipliedAlpha(std::move(straight)).BottomUpRows();
        m_shown = index;
        // The last file's bytes are kept so that every later frame clamped to it is served from
        // memory.
        if (index + 1 == m_files.size())
            m_last = picture;
        return ffglhost::Status::Ok();
    }

private:
    std::vector<fs::path> m_files;
    FrameSize m_size;
    ffglhost::RgbaImage m_first; // read to learn the size; handed out as frame 0
    bool m_loop;
    // SIZE_MAX matches no index, so the first call always reads a picture.
    size_t m_shown = SIZE_MAX;
    std::vector<uint8_t> m_last;
};

} // namespace

ffglhost::Expected<std::unique_ptr<FrameSource>> OpenPictureFolder(const std::string& folder, bool loop)
{
    using Result = ffglhost::Expected<std::unique_ptr<FrameSource>>;
    std::vector<fs::path> files;
    std::error_code error;
    // Errors end the loop through the error_code rather than exceptions, and the check after the
    // loop reports them.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file(error) && ffglhost::HasImageExtension(entry->path().string()))
            files.push_back(entry->path());
    }
    if (error)
        return Result::Failure("cannot read the folder " + folder + ": " + error.message());
    if (files.empty())
        return Result::Failure("no PNG or JPEG files in the folder " + folder);
    std::sort(files.begin(), files.end(), ComesBefore);
    auto first = ffglhost::ReadImage(files.front().string());
    if (!first)
        return Result::Failure(first.Error());
    return Result::Success(std::make_unique<PictureFolderSource>(std::move(files), first.Take(), loop));
}

} // namespace ffglrender
