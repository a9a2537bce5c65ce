#pragma once
// The one seam through which the program starts board tools, shell commands and scripts.
//
// The real launcher runs them (popen, system, fork/exec). Unit tests install a fake that answers
// by the exact command text. Callers ask MayChangeBoard() for commands that change the board.
// On a simulated board the real launcher also keeps the host safe: every shell line or script
// goes to the simulated board's shell (IBoardShell), which turns it into a line that acts on, and
// reads, the board's own tree. One it does not know runs as it stands only when it is a line of
// read-only tools; anything else is refused with a clear error and never reaches the host's
// shell. Argument vectors run as given: the simulated board puts its stand-in tools first on PATH.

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

// How a simulated board answers the shell lines and scripts that may change it.
class IBoardShell
{
public:
    virtual ~IBoardShell() = default;
    // text is a shell line, or the whole text of a script when script is true. Sets hostLine to a
    // shell line that does the same against the simulated board's own tree and returns true, or
    // returns false with why when the board does not know how. Called on any thread.
    virtual bool Translate(const std::string& text, bool script, std::string& hostLine, std::string& why) = 0;
};

// Installs the simulated board's shell (not owned), or none with nullptr.
void SetBoardShell(IBoardShell* shell);

// The line that runs a script file: "sh -v <file>" (the shell echoes each line as it runs it).
std::string ScriptRunLine(const std::string& file);
// True when commandLine is a ScriptRunLine; file is then the script's path.
bool IsScriptRunLine(const std::string& commandLine, std::string& file);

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
