/*
 * Helpers for running ffmpeg and ffprobe. They find a program, turn paths and rates into
 * arguments, cut error text down to one readable line, and run a program to collect its standard
 * output. The line cleaners share RemoveTrailingBlanks and WithoutComponentPrefix, and
 * RunForOutput falls back on ErrorReason when the child exits with a nonzero status.
 */
#include "Ffmpeg.h"

#include "ffglhost/ChildProcess.h"

#include <cstdio>
#include <sstream>
#include <system_error>

namespace ffglrender {

using ffglhost::Expected;

Expected<std::string> FindFfmpegProgram(const std::string& program, const std::string& purpose)
{
    if (std::optional<std::string> path = ffglhost::FindProgram(program))
        return Expected<std::string>::Success(*path);
    return Expected<std::string>::Failure(purpose + " needs " + program +
                                          ", which is not installed: install the Debian package ffmpeg "
                                          "(apt-get install ffmpeg)");
}

std::string FfmpegPath(const std::filesystem::path& path)
{
    std::error_code error;
    // If the path cannot be made absolute, the path as given is used, still behind "file:".
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return "file:" + (error ? path : absolute).string();
}

std::string RateText(double framesPerSecond)
{
    char text[32];
    // Six significant digits with trailing zeros dropped: 29.97002997 gives "29.97" and 24.0 gives
    // "24".
    std::snprintf(text, sizeof text, "%.6g", framesPerSecond);
    return text;
}

namespace {

void RemoveTrailingBlanks(std::string& line)
{
    // Drops the carriage return that CRLF text leaves and any trailing spaces, so a line of only
    // blanks becomes empty.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
}

// "[mjpeg @ 0x5587065030c0] overread 8" without the part in brackets.
std::string WithoutComponentPrefix(std::string line)
{
    if (!line.empty() && line.front() == '[') {
        const size_t close = line.find("] ");
        // The text is cut only when " @ " comes before the first "] ", so a line that merely
        // starts with '[' is kept whole.
        if (close != std::string::npos && line.find(" @ ") < close)
            line.erase(0, close + 2);
    }
    return line;
}

} // namespace

std::string ReasonAbout(std::string reason, const std::string& ffmpegName, const std::string& userName)
{
    // Searching resumes after the inserted user name, so a user name that contains ffmpegName is
    // not replaced again. The empty check prevents an endless loop. "file:/tmp/.a.partial: Invalid
    // data" with user name "out.mp4" becomes "out.mp4: Invalid data".
    for (size_t at = reason.find(ffmpegName); !ffmpegName.empty() && at != std::string::npos;
         at = reason.find(ffmpegName, at + userName.size()))
        reason.replace(at, ffmpegName.size(), userName);
    // rfind from position 0 tests only for a prefix. The example above ends as "Invalid data".
    if (reason.rfind(userName + ": ", 0) == 0)
        reason.erase(0, userName.size() + 2);
    return reason;
}

std::string FirstErrorLine(const std::string& errorText)
{
    std::istringstream lines(errorText);
    for (std::string line; std::getline(lines, line);) {
        RemoveTrailingBlanks(line);
        if (!line.empty())
            return WithoutComponentPrefix(line);
    }
    return {};
}

std::string ErrorReason(const std::string& errorText, const std::string& program)
{
    std::string reason;
    std::istringstream lines(errorText);
    for (std::string line; std::getline(lines, line);) {
        RemoveTrailingBlanks(line);
        // Each qualifying line overwrites the last one, so the loop keeps the final non-blank line
        // other than ffmpeg's closing "Conversion failed!".
        if (!line.empty() && line != "Conversion failed!")
            reason = line;
    }
    if (reason.empty())
        return program + " gave no reason";
    return WithoutComponentPrefix(reason);
}

Expected<std::string> RunForOutput(const std::vector<std::string>& arguments)
{
    auto child = ffglhost::ChildProcess::Start(arguments, {false, true});
    if (!child)
        return Expected<std::string>::Failure(child.Error());
    std::string output;
    char buffer[4096];
    // All output is read until Read gives zero before the child is waited for, so a child with
    // more output than a pipe holds can run to its end.
    for (size_t got = child->Read(buffer, sizeof buffer); got > 0; got = child->Read(buffer, sizeof buffer))
        output.append(buffer, got);
    // A nonzero exit status turns the collected error text into a single reason named after the
    // program, arguments.front().
    if (child->Wait() != 0)
        return Expected<std::string>::Failure(ErrorReason(child->ErrorText(), arguments.front()));
    return Expected<std::string>::Success(std::move(output));
}

} // namespace ffglrender
