// Commands for the play window, one a line, from a file or standard input (--commands):
// they work the window's controls and keys by synthetic pointer and key input, the way a
// user's hand does, so that scripted and manual sessions take the same path.
//
//   slide NAME FRACTION   press the slider of NAME at FRACTION (0..1) of its width, release
//   choose NAME LABEL     open the list of NAME and click the option LABEL
//   click NAME            click the toggle or button of NAME
//   key KEY               press and release a key: s (save the frame), p (print the
//                         settings), space (pause or go on), escape (close)
//   frames N              wait until the plug-in has drawn N frames since the window opened
//   sync                  once the window shows what the commands before did, print
//                         "sync FRAMES window X Y view X Y WIDTH HEIGHT ZOOM" on stdout
//   quit                  close the window
//
// NAME and LABEL are a parameter's name or display name and an option's label; words with
// blanks go in double quotes. Lines that are blank or start with '#' are skipped.
#pragma once

#include "ffglhost/Expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglrender {

enum class CommandKind { Slide, Choose, Click, Key, Frames, Sync, Quit };

enum class CommandKey { Save, Print, Pause, Close };

struct PlayCommand {
    CommandKind kind = CommandKind::Sync;
    std::string name;      // Slide, Choose, Click: the parameter
    std::string label;     // Choose: the option
    float fraction = 0.0f; // Slide
    CommandKey key = CommandKey::Save;
    uint32_t frames = 0; // Frames
};

// The words of a line: split at blanks, "..." one word (without the quotes). Failure: an
// unclosed quote.
ffglhost::Expected<std::vector<std::string>> SplitCommandWords(const std::string& line);

// Nothing for a blank line or a comment; failure is one line saying what is wrong.
ffglhost::Expected<std::optional<PlayCommand>> ParsePlayCommand(const std::string& line);

} // namespace ffglrender
