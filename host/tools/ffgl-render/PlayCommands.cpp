/*
 * Turns command lines into PlayCommand values. SplitCommandWords breaks a line at blanks, tabs and
 * carriage returns, keeping double-quoted text as one word. ParsePlayCommand then matches the
 * first word against the known verbs, checks the word count and each argument, and fails with one
 * line naming the problem. Blank lines and lines whose first word starts with '#' parse to
 * nothing.
 */
#include "PlayCommands.h"

#include "CommandLine.h"

#include <cmath>
#include <cstdlib>

namespace ffglrender {
namespace {

using ffglhost::Expected;
using Parsed = Expected<std::optional<PlayCommand>>;

// More than anyone waits for in one command.
constexpr uint32_t kMaximumFrames = 1000000;

struct KeyName {
    const char* word;
    CommandKey key;
};
// Maps the key command's words to keys; matching is exact and case-sensitive.
constexpr KeyName kKeyNames[] = {
    {"s", CommandKey::Save},
    {"p", CommandKey::Print},
    {"space", CommandKey::Pause},
    {"escape", CommandKey::Close},
};

std::optional<float> ParseFraction(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtod must consume the whole text, so "0.5x" fails. "nan" and "inf" parse but fail
    // isfinite. Both ends count, so "0" and "1" are accepted.
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0.0 || value > 1.0)
        return std::nullopt;
    return static_cast<float>(value);
}

} // namespace

Expected<std::vector<std::string>> SplitCommandWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        // '\r' counts as a blank, so lines from files with CRLF endings split the same way.
        if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r') {
            ++at;
            continue;
        }
        if (line[at] == '"') {
            // Quotes have no escapes: a quoted word runs to the next quote, and "" gives an empty
            // word.
            const size_t close = line.find('"', at + 1);
            if (close == std::string::npos)
                return Expected<std::vector<std::string>>::Failure("a quote is not closed: " + line);
            words.push_back(line.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        // A bare word ends only at a blank, so a quote inside it, as in ab"c, stays part of the
        // word.
        const size_t end = line.find_first_of(" \t\r", at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? line.size() : end;
    }
    return Expected<std::vector<std::string>>::Success(std::move(words));
}

Parsed ParsePlayCommand(const std::string& line)
{
    auto split = SplitCommandWords(line);
    if (!split)
        return Parsed::Failure(split.Error());
    const std::vector<std::string>& words = *split;
    // A '#' at the start of the first word marks a comment even with no blank after it, as in
    // #note.
    if (words.empty() || words.front().front() == '#')
        return Parsed::Success(std::nullopt);

    const std::string& verb = words.front();
    // Empty when the verb has exactly count arguments, else the usage line: both "click" and
    // "click a b" fail.
    const auto needs = [&](size_t count, const char* usage) -> std::string {
        return words.size() == count + 1 ? std::string() : std::string("usage: ") + usage;
    };
    PlayCommand command;
    std::string error;
    if (verb == "slide") {
        error = needs(2, "slide NAME FRACTION");
        if (error.empty()) {
            const auto fraction = ParseFraction(words[2]);
            if (!fraction)
                return Parsed::Failure("slide needs a fraction 0..1 of the slider, not \"" + words[2] + "\"");
            command.kind = CommandKind::Slide;
            command.name = words[1];
            command.fraction = *fraction;
        }
    } else if (verb == "choose") {
        // choose and click fill their fields before the count is checked; a wrong count returns
        // the error below before they are used.
        error = needs(2, "choose NAME LABEL");
        command.kind = CommandKind::Choose;
        command.name = words.size() > 1 ? words[1] : "";
        command.label = words.size() > 2 ? words[2] : "";
    } else if (verb == "click") {
        error = needs(1, "click NAME");
        command.kind = CommandKind::Click;
        command.name = words.size() > 1 ? words[1] : "";
    } else if (verb == "key") {
        error = needs(1, "key s|p|space|escape");
        if (error.empty()) {
            command.kind = CommandKind::Key;
            bool known = false;
            // The loop does not stop at a match; the table's words are distinct, so at most one
            // matches.
            for (const KeyName& name : kKeyNames) {
                if (words[1] == name.word) {
                    command.key = name.key;
                    known = true;
                }
            }
            if (!known)
                return Parsed::Failure("no key \"" + words[1] + "\"; keys: s, p, space, escape");
        }
    } else if (verb == "frames") {
        error = needs(1, "frames N");
        if (error.empty()) {
            // kMaximumFrames caps a single wait.
            const auto count = ParseCount(words[1], kMaximumFrames);
            if (!count)
                return Parsed::Failure("frames needs a whole number 1.." + std::to_string(kMaximumFrames) + ", not \"" +
                                       words[1] + "\"");
            command.kind = CommandKind::Frames;
            command.frames = *count;
        }
    } else if (verb == "sync") {
        error = needs(0, "sync");
        command.kind = CommandKind::Sync;
    } else if (verb == "quit") {
        error = needs(0, "quit");
        command.kind = CommandKind::Quit;
    } else {
        return Parsed::Failure("no command \"" + verb + "\"; commands: slide, choose, click, key, frames, sync, quit");
    }
    // Count errors from needs surface here, after the verb's branch has run.
    if (!error.empty())
        return Parsed::Failure(error);
    return Parsed::Success(command);
}

} // namespace ffglrender
