// The ffmpeg and ffprobe programs of the ffmpeg package, which read and write video for
// ffgl-render. Always started with an argument vector, never through a shell.
#pragma once

#include "ffglhost/Expected.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ffglrender {

// The program's path, or a message saying that `purpose` ("reading video") needs it and
// which Debian package to install.
ffglhost::Expected<std::string> FindFfmpegProgram(const std::string& program, const std::string& purpose);

// A path as ffmpeg takes it, whatever characters it holds: "file:" and the absolute path,
// so that neither a leading '-' nor a ':' in the name is read as something else.
std::string FfmpegPath(const std::filesystem::path& path);

// A frame rate as a number ffmpeg reads back exactly enough: "24", "29.97".
std::string RateText(double framesPerSecond);

// The line of ffmpeg's error text that says what went wrong: the last one, short of the
// closing "Conversion failed!", without the "[codec @ 0x...]" prefix. When there is none,
// a line saying that the program gave no reason.
std::string ErrorReason(const std::string& errorText, const std::string& program);

// ffmpeg's reason as the user reads it: the name ffmpeg was given for a file (FfmpegPath
// of it, or of its temporary name) replaced by the user's own name, and not repeated at the
// start, where the message around it names the file already.
std::string ReasonAbout(std::string reason, const std::string& ffmpegName, const std::string& userName);

// The first line of ffmpeg's error text, without the "[codec @ 0x...]" prefix: what went
// wrong first, which later lines are often only a consequence of. Empty when there is none.
std::string FirstErrorLine(const std::string& errorText);

// Runs the program to its end and returns what it printed on standard output. Failure is
// one line with its error text.
ffglhost::Expected<std::string> RunForOutput(const std::vector<std::string>& arguments);

} // namespace ffglrender
