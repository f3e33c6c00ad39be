// ffglhost's ChildProcess on Windows, run under Wine. The program is its own child: with
// a --child-... first argument it plays the part a test needs (echo its arguments or its
// input, fail with a message, wait, crash). Prints one line per failed expectation and
// "N passed, M failed" at the end; the exit status is the number of failures (capped).
#include "ffglhost/ChildProcess.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// These counts are shared by all the checks and reported at the end.
int g_passed = 0;
int g_failed = 0;

// Passes are only counted; only failures are printed.
void Expect(bool condition, const std::string& what)
{
    if (condition) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

std::string Utf8(const wchar_t* wide)
{
    // With length -1, the first call returns the size including the terminating null, so L"ab"
    // gives 3 and a 2-character string. The second call writes that null into the string's own
    // terminator. A failed conversion gives 0 and an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

std::string ThisProgram()
{
    wchar_t path[MAX_PATH] = {};
    // A null module handle gives this executable's own path; longer paths are cut at MAX_PATH.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return Utf8(path);
}

std::string ReadAll(ffglhost::ChildProcess& child)
{
    std::string output;
    char buffer[4096];
    // A Read result of 0 is taken as the end of the output.
    for (size_t got = child.Read(buffer, sizeof buffer); got > 0; got = child.Read(buffer, sizeof buffer))
        output.append(buffer, got);
    return output;
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// --- The child's parts -------------------------------------------------------------------

// The arguments after the first as the C runtime split them (wmain) and as the shell's
// splitter does (what programs that read GetCommandLineW use), one a line, both lists.
int EchoArguments(int argc, wchar_t** argv)
{
    std::string text;
    // Starts at 2 to skip the program path and the --child-args selector.
    for (int i = 2; i < argc; ++i)
        text += Utf8(argv[i]) + "\n";
    int count = 0;
    // CommandLineToArgvW splits the raw command line again; its array is released with LocalFree.
    wchar_t** shellWords = CommandLineToArgvW(GetCommandLineW(), &count);
    // "--" separates the runtime's list from the shell splitter's list, and PassesArguments
    // expects both to be equal.
    text += "--\n";
    for (int i = 2; i < count; ++i)
        text += Utf8(shellWords[i]) + "\n";
    LocalFree(shellWords);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int EchoInput()
{
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        std::fwrite(buffer, 1, got, stdout);
    return 0;
}

int RunChild(int argc, wchar_t** argv)
{
    // Binary mode on both streams passes every byte through. Text mode would turn \n into \r\n and
    // treat Ctrl-Z as the end of input.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    const std::wstring part = argv[1];
    if (part == L"--child-args")
        return EchoArguments(argc, argv);
    if (part == L"--child-echo")
        return EchoInput();
    // Arguments are --child-fail, the code and the message. The message goes to stderr unchanged,
    // and _wtoi turns a non-number into 0.
    if (part == L"--child-fail" && argc == 4) {
        std::fputs(Utf8(argv[3]).c_str(), stderr);
        return _wtoi(argv[2]);
    }
    if (part == L"--child-flood") { // more than any pipe holds
        // 64 writes of 64 KiB make 4 MiB.
        const std::string block(65536, 'x');
        for (int i = 0; i < 64; ++i)
            std::fwrite(block.data(), 1, block.size(), stdout);
        return 0;
    }
    if (part == L"--child-wait") {
        // Sixty seconds, far beyond the 10 seconds StopsAndSurvivesAGoneReader allows for Stop.
        Sleep(60000);
        return 0;
    }
    if (part == L"--child-crash") {
        // volatile keeps the null read in place, so it raises an access violation and the child
        // ends abnormally.
        volatile int* nowhere = nullptr;
        return *nowhere;
    }
    // 99 marks an unknown part.
    return 99;
}

// --- The tests -----------------------------------------------------------------------------

void FindsPrograms(const std::string& self)
{
    const auto cmd = ffglhost::FindProgram("cmd");
    // The test lowercases the path because its case can vary, then checks that it ends in the 8
    // characters "\cmd.exe".
    Expect(cmd && Lowered(*cmd).size() > 8 && Lowered(*cmd).substr(Lowered(*cmd).size() - 8) == "\\cmd.exe",
           "FindProgram finds cmd on the PATH with .exe added, got " + cmd.value_or("nothing"));
    Expect(ffglhost::FindProgram("cmd.exe") == cmd, "FindProgram takes the name with its extension too");
    Expect(ffglhost::FindProgram(self) == self, "FindProgram takes an existing full path as it is");
    // This drops the final 4 characters, taken to be ".exe".
    const std::string withoutExe = self.substr(0, self.size() - 4);
    Expect(ffglhost::FindProgram(withoutExe) == self, "FindProgram adds .exe to a full path without extension");
    Expect(!ffglhost::FindProgram("no-such-program-here"), "FindProgram finds no missing program");
    Expect(!ffglhost::FindProgram("C:\\windows"), "FindProgram takes no folder for a program");
}

// Words the child must get back unchanged, whatever they hold.
void PassesArguments(const std::string& self)
{
    // The words cover Windows quoting rules: empty words, tabs, embedded quotes, backslash runs
    // before a quote or at the end, and non-ASCII UTF-8.
    const std::vector<std::string> words = {
        "plain",
        "with space",
        "",
        "tab\there",
        "quote\"inside",
        "trailing\\",
        "back\\\\",
        "\\\\server\\share\\",
        "a\\\\\"b",
        "\"quoted\"",
        "Zo\xC3\xAB \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC",
        "--set=Boil=0..24",
        "file:C:\\out dir\\x.mp4",
    };
    std::vector<std::string> arguments = {self, "--child-args"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    // In these calls, the first flag is true where the test writes to the child and the second
    // where it reads from it.
    auto child = ffglhost::ChildProcess::Start(arguments, {false, true});
    Expect(bool(child), "Start runs the program (" + (child ? std::string() : child.Error()) + ")");
    if (!child)
        return;
    std::string expected;
    for (const std::string& word : words)
        expected += word + "\n";
    const std::string output = ReadAll(*child);
    // The words are expected twice, once for each way of splitting the command line.
    Expect(output == expected + "--\n" + expected, "arguments arrive unchanged, got:\n" + output);
    Expect(child->Wait() == 0, "a child that returns 0 gives 0");
}

void PipesBothWays(const std::string& self)
{
    auto child = ffglhost::ChildProcess::Start({self, "--child-echo"}, {true, true});
    if (!child) {
        Expect(false, "Start with both pipes: " + child.Error());
        return;
    }
    // Far more than a pipe holds, so writing and reading must overlap.
    std::string input(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = char((i * 131) ^ (i >> 9));
    bool written = false;
    // Writing happens on its own thread. A single thread writing everything first would block on a
    // full input pipe while the child blocks on a full output pipe. CloseInput gives the echo
    // child its end of input.
    std::thread writer([&] {
        written = child->Write(input.data(), input.size());
        child->CloseInput();
    });
    const std::string output = ReadAll(*child);
    writer.join();
    Expect(written, "Write hands over all bytes");
    Expect(output == input, "the output is the input, byte for byte (" + std::to_string(output.size()) + " of " +
                                std::to_string(input.size()) + " bytes)");
    Expect(child->Wait() == 0, "the echo child ends with 0 after CloseInput");
}

void ReportsFailures(const std::string& self)
{
    // The trailing "\n\r\n \n" must be trimmed off by ErrorText.
    auto failing = ffglhost::ChildProcess::Start({self, "--child-fail", "3", "Unknown encoder 'x'\n\r\n \n"}, {});
    if (failing) {
        Expect(failing->Wait() == 3, "the exit code comes back");
        Expect(failing->Wait() == 3, "Wait again gives the same code");
        Expect(failing->ErrorText() == "Unknown encoder 'x'",
               "ErrorText is standard error without trailing blank lines, got \"" + failing->ErrorText() + "\"");
    } else {
        Expect(false, "Start a failing child: " + failing.Error());
    }

    auto missing = ffglhost::ChildProcess::Start({"C:\\no\\such\\program.exe"}, {false, true});
    Expect(!missing && missing.Error().find("program.exe") != std::string::npos,
           "starting a missing program fails with its name in the error");

    auto crashing = ffglhost::ChildProcess::Start({self, "--child-crash"}, {});
    // A crash counts as an abnormal end, so Wait must give -1.
    Expect(crashing && crashing->Wait() == -1, "a child that crashes did not exit normally: -1");
}

void StopsAndSurvivesAGoneReader(const std::string& self)
{
    auto waiting = ffglhost::ChildProcess::Start({self, "--child-wait"}, {true, true});
    if (waiting) {
        // GetTickCount counts milliseconds. The unsigned difference stays right even if the
        // counter wraps.
        const DWORD before = GetTickCount();
        waiting->Stop();
        Expect(waiting->Wait() == -1, "a stopped child did not exit normally: -1");
        Expect(GetTickCount() - before < 10000, "Stop ends the child at once");
    } else {
        Expect(false, "Start a waiting child: " + waiting.Error());
    }

    // The child ends without reading: writing must fail, not hang or end this process.
    auto gone = ffglhost::ChildProcess::Start({self, "--child-fail", "0", ""}, {true, false});
    if (gone) {
        // The wait gives the child time to exit, so that its end of the input pipe is closed.
        Sleep(500);
        const std::string block(1 << 20, 'y');
        bool refused = false;
        // A pipe can buffer some data, so the first writes may succeed. Up to 8 MiB is tried,
        // stopping at the first refusal.
        for (int i = 0; i < 8 && !refused; ++i)
            refused = !gone->Write(block.data(), block.size());
        Expect(refused, "Write to a child that has ended fails");
        Expect(gone->Wait() == 0, "that child still ended with 0");
    } else {
        Expect(false, "Start a child for the write test: " + gone.Error());
    }

    // Output nobody reads goes to the null device instead of filling a pipe.
    auto flooding = ffglhost::ChildProcess::Start({self, "--child-flood"}, {});
    // Wait gives 0 only if the child's 4 MiB of unread output did not block it.
    Expect(flooding && flooding->Wait() == 0, "a child's unpiped output is discarded");
}

// A second child must not hold the first one's pipes open: the first one's reader would
// then never see the end of its output.
void KeepsChildrenApart(const std::string& self)
{
    // The second child starts while the first one's pipes exist. If it held the first one's output
    // pipe open, ReadAll on the first would never end.
    auto first = ffglhost::ChildProcess::Start({self, "--child-echo"}, {true, true});
    auto second = ffglhost::ChildProcess::Start({self, "--child-wait"}, {true, true});
    if (!first || !second) {
        Expect(false, "Start two children");
        return;
    }
    first->Write("ab", 2);
    first->CloseInput();
    Expect(ReadAll(*first) == "ab", "the first child's output ends while the second one runs");
    Expect(first->Wait() == 0, "the first child ends while the second one runs");
    second->Stop();
    // The second child is stopped and reaped so that it does not outlive the run.
    second->Wait();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Only the 8-character "--child-" prefix selects child mode; anything else runs the tests.
    if (argc >= 2 && std::wcsncmp(argv[1], L"--child-", 8) == 0)
        return RunChild(argc, argv);
    // stdout is unbuffered, so each FAILED line appears at once even if a later check hangs or
    // crashes.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string self = ThisProgram();
    FindsPrograms(self);
    PassesArguments(self);
    PipesBothWays(self);
    ReportsFailures(self);
    StopsAndSurvivesAGoneReader(self);
    KeepsChildrenApart(self);
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    // The failure count is capped so that the exit status stays within a byte.
    return g_failed > 100 ? 100 : g_failed;
}
