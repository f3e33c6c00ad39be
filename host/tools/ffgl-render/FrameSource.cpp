/*
 * Chooses the source for a request. "-" means standard input, an empty path means the performer, a
 * character device means a capture stream, a folder means a picture folder, and an image extension
 * means one picture. Anything else is tried as a video. The --start check comes before the path is
 * checked for existence.
 */
#include "FrameSource.h"

#include "ffglhost/ImageFile.h"

#include <filesystem>
#include <system_error>

namespace ffglrender {

double HostFramesPerSecond(std::optional<double> asked, std::optional<double> inputOwn)
{
    // No --fps and an input rate of 25 give 25; with neither, the result is 24.
    return asked.value_or(inputOwn.value_or(kDefaultFramesPerSecond));
}

ffglhost::Expected<std::unique_ptr<FrameSource>> OpenInput(const SourceRequest& request)
{
    using Result = ffglhost::Expected<std::unique_ptr<FrameSource>>;
    namespace fs = std::filesystem;
    if (request.path == kStandardInputName)
        return OpenStream(StreamInput{}, request);
    std::error_code kindError;
    // An error from is_directory is ignored, so the path then does not count as a folder. An empty
    // path never counts as a video, so --start with the performer is refused.
    const bool video = !request.path.empty() && !fs::is_directory(request.path, kindError) &&
                       !ffglhost::HasImageExtension(request.path);
    if (request.startSeconds > 0.0 && !video)
        return Result::Failure("--start needs a video input");
    if (request.path.empty())
        return Result::Success(
            OpenPerformer(request.performerSize, HostFramesPerSecond(request.framesPerSecond, std::nullopt)));
    std::error_code error;
    // When status fails, exists is false, so a path that cannot be inspected is reported as
    // missing.
    const fs::file_status status = fs::status(request.path, error);
    if (!fs::exists(status))
        return Result::Failure("no such file or folder: " + request.path);
    if (fs::is_character_file(status))
        return OpenStream(StreamInput{request.path}, request);
    if (fs::is_directory(status))
        return OpenPictureFolder(request.path, request.loop);
    if (ffglhost::HasImageExtension(request.path))
        return OpenPicture(request.path);
    // Anything else may be a video; ffprobe says whether it is.
    return OpenVideo(request);
}

} // namespace ffglrender
