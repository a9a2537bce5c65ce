#pragma once
// The one seam through which the program starts board tools, shell commands and scripts.
//
// The real launcher runs them (popen, system, fork/exec). Unit tests install a fake that answers
// by the exact command text; the simulated board installs one that runs stand-in tools. A
// launcher never decides what is safe to run: callers ask MayChangeBoard() for commands that
// change the board.

#include <memory>
#include <string>
#include <vector>

namespace QZ {
namespace VK20 {

// The output of a started command, read in pieces without blocking.
class ICommandStream
{
public:
    enum class ReadStatus
    {
        Piece,      // piece holds up to maxBytes bytes of output
        WouldBlock, // no output yet: wait and read again
        End,        // the command closed its output
        Error       // reading failed; error holds errno
    };

    virtual ~ICommandStream() = default;
    // Reads the next piece: at most maxBytes bytes, ending after the first newline (fgets rules).
    virtual ReadStatus ReadPiece(std::string& piece, size_t maxBytes, int& error) = 0;
    // Waits for the command and returns its raw wait status (exit code in bits 8 to 15), or a
    // negative value when that fails. Called once.
    virtual int Close() = 0;
};

class ICommandLauncher
{
public:
    enum class OpenStatus
    {
        Ok,
        StartFailed,      // popen (or fork/pipe) failed; error holds errno
        NonBlockingFailed // the output could not be made non-blocking; the command was closed
    };

    virtual ~ICommandLauncher() = default;

    // Starts a shell command line with its standard output readable (popen "r").
    virtual std::unique_ptr<ICommandStream> OpenShell(const std::string& commandLine, OpenStatus& status, int& error) = 0;
    // Starts a program with an argument vector, no shell; argv[0] is looked up on PATH.
    virtual std::unique_ptr<ICommandStream> OpenArgv(const std::vector<std::string>& argv, OpenStatus& status, int& error) = 0;
    // Runs a shell command line to its end (the C library's system): the raw wait status, -1
    // when it could not be run.
    virtual int System(const std::string& commandLine) = 0;
};

// The launcher in use: the real one unless another was installed.
ICommandLauncher& GetCommandLauncher();
// True while a stand-in launcher is installed (nothing reaches the machine's own tools).
bool IsCommandLauncherStandIn();
// Whether a command that changes the board may run: with a stand-in launcher always, with the
// real one as MayChangeBoard() says (real or simulated board). Traces a refusal.
bool MayRunBoardCommand(const char* what);
// Installs a launcher (not owned; it must outlive its use), or the real one again with nullptr.
void SetCommandLauncher(ICommandLauncher* launcher);

// The text an argument vector is known by in traces and in the fake: the arguments joined by
// single spaces.
std::string JoinArgv(const std::vector<std::string>& argv);

} // namespace VK20
} // namespace QZ
