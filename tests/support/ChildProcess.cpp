/*
 * Runs a program with posix_spawn, with stdin read from /dev/null and stdout and stderr sent to
 * two temporary files, waits for it to end, then reads both files into a ProcessResult.
 * TemporaryFile makes a unique file with mkstemp and removes it in its destructor, so both files
 * are gone when RunProcess returns. SplitLines breaks captured text into lines.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace hosttest {
namespace {

// A temporary file that is removed when this goes out of scope.
class TemporaryFile {
public:
    TemporaryFile()
    {
        // mkstemp rewrites the XXXXXX in place, so the pattern must be a writable array; the
        // descriptor is closed because the child reopens the file by path. On failure the path
        // stays empty.
        char pattern[] = "/tmp/host_test_output_XXXXXX";
        const int descriptor = mkstemp(pattern);
        if (descriptor >= 0) {
            close(descriptor);
            m_path = pattern;
        }
    }
    ~TemporaryFile()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Read() const
    {
        std::ifstream stream(m_path, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }

private:
    std::string m_path;
};

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    TemporaryFile output;
    TemporaryFile error;
    ProcessResult result;
    // If either file could not be made, the result keeps exitCode -1 and empty output.
    if (output.Path().empty() || error.Path().empty())
        return result;

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which stay alive and unchanged until the spawn has
    // returned.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.Path().c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error.Path().c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;

    int status = 0;
    // Only a normal exit sets the code; a child ended by a signal leaves -1.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.standardOutput = output.Read();
    result.standardError = error.Read();
    return result;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops each '\n': "a\n\nb\n" gives "a", "", "b", with no empty line after the final
    // break.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace hosttest
