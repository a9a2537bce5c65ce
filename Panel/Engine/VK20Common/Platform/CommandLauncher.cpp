#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/ShellText.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kScriptRunPrefix = "sh -v ";

// Held atomically so SetBoardShell and the lookups made on other threads see a whole pointer;
// nullptr means no board shell, so every line falls back to the read-only test.
std::atomic<IBoardShell*>& InstalledBoardShell()
{
    static std::atomic<IBoardShell*> shell{nullptr};
    return shell;
}

// The first line of a text that says something (for a refusal's trace).
std::string FirstCommandLine(const std::string& text)
{
    // Skips blank lines and shell comments: for "# setup\n  mount -o ro x y" the trace shows
    // "mount -o ro x y", and a text of only comments is shown whole.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line[start] != '#')
            return line.substr(start);
    }
    return text;
}

// What the host's shell may run for commandLine. Off a simulated board, the line itself. On one,
// the simulated board's translation, so that what the text reads (a kernel file, a device-tree
// entry) is the board's and not the host's; a text the board cannot confine runs as it stands
// when it only reads, and is otherwise refused (traced), so that it never reaches the host's
// shell.
bool HostLineFor(const std::string& commandLine, std::string& hostLine)
{
    // Set first so the off-board return hands back the line unchanged.
    hostLine = commandLine;
    if (!IsSimulatedBoard())
        return true;
    std::string text = commandLine;
    std::string file;
    const bool script = IsScriptRunLine(commandLine, file);
    std::string why = "the simulated board does not answer it";
    if (script) {
        // A script is judged by its whole text, not by the "sh -v" line that starts it.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        text = content.str();
        // A missing file reads as empty text; the reason is set here so that a refusal names it.
        if (!in.is_open())
            why = "the script cannot be read";
    }
    IBoardShell* shell = InstalledBoardShell().load();
    if (shell != nullptr && shell->Translate(text, script, hostLine, why))
        return true;
    // Translate may have written part of hostLine before it failed, so the original line is
    // restored.
    hostLine = commandLine;
    // An empty script text (an unreadable or empty file) is refused even where it would pass as
    // read-only.
    if ((!script || !text.empty()) && IsReadOnlyShellText(text))
        return true;
    gDebugTracer.TraceLine(1, "Refused on the simulated board: %s%s (%s)", script ? "script " : "",
        FirstCommandLine(text).c_str(), why.c_str());
    return false;
}

// One fgets on a non-blocking stdio stream: a piece, no data yet, the end, or an error.
ICommandStream::ReadStatus ReadPieceFrom(FILE* stream, std::string& piece, size_t maxBytes, int& error)
{
    // One extra byte holds fgets' terminator: with maxBytes 4 and output "abcdef\n", the piece is
    // "abcd" and the rest comes in later calls.
    std::vector<char> buffer(maxBytes + 1);
    errno = 0;
    if (std::fgets(buffer.data(), static_cast<int>(buffer.size()), stream) != nullptr) {
        piece.assign(buffer.data());
        return ICommandStream::ReadStatus::Piece;
    }
    if (std::feof(stream))
        return ICommandStream::ReadStatus::End;
    // On the non-blocking descriptor, "no data yet" shows as EAGAIN; clearerr drops the stream's
    // sticky error flag so the next fgets tries again.
    error = errno;
    std::clearerr(stream);
    return error == EAGAIN ? ICommandStream::ReadStatus::WouldBlock : ICommandStream::ReadStatus::Error;
}

// Output of popen.
class PipeStream : public ICommandStream
{
public:
    explicit PipeStream(FILE* stream) : mStream(stream) {}
    ~PipeStream() override
    {
        if (mStream != nullptr)
            pclose(mStream);
    }

    ReadStatus ReadPiece(std::string& piece, size_t maxBytes, int& error) override
    {
        return ReadPieceFrom(mStream, piece, maxBytes, error);
    }

    int Close() override
    {
        // The stream is nulled so the destructor does not pclose it a second time.
        int status = pclose(mStream);
        mStream = nullptr;
        return status;
    }

private:
    FILE* mStream;
};

// Output of a spawned program: the read end of its pipe as a stdio stream, read like popen's.
class SpawnStream : public ICommandStream
{
public:
    SpawnStream(pid_t pid, FILE* stream) : mPid(pid), mStream(stream) {}
    ~SpawnStream() override
    {
        if (mStream != nullptr)
            Close();
    }

    ReadStatus ReadPiece(std::string& piece, size_t maxBytes, int& error) override
    {
        return ReadPieceFrom(mStream, piece, maxBytes, error);
    }

    int Close() override
    {
        // Closing the read end first means a child still writing gets a broken pipe instead of
        // blocking, so the wait below can end.
        std::fclose(mStream);
        mStream = nullptr;
        int status = 0;
        // The wait is retried when a signal interrupts it; any other failure gives -1.
        while (waitpid(mPid, &status, 0) < 0) {
            if (errno != EINTR)
                return -1;
        }
        return status;
    }

private:
    pid_t mPid;
    FILE* mStream;
};

bool MakeNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1;
}

class RealLauncher : public ICommandLauncher
{
public:
    std::unique_ptr<ICommandStream> OpenShell(const std::string& commandLine, OpenStatus& status, int& error) override
    {
        std::string hostLine;
        if (!HostLineFor(commandLine, hostLine)) {
            error = EPERM;
            status = OpenStatus::StartFailed;
            return nullptr;
        }
        // "e": the read end is close-on-exec, so commands started at the same time on other
        // threads do not inherit it (and keep this command's output open past its end).
        FILE* stream = popen(hostLine.c_str(), "re");
        if (stream == nullptr) {
            error = errno;
            status = OpenStatus::StartFailed;
            return nullptr;
        }
        if (!MakeNonBlocking(fileno(stream))) {
            error = errno;
            pclose(stream);
            status = OpenStatus::NonBlockingFailed;
            return nullptr;
        }
        status = OpenStatus::Ok;
        return std::make_unique<PipeStream>(stream);
    }

    std::unique_ptr<ICommandStream> OpenArgv(const std::vector<std::string>& argv, OpenStatus& status, int& error) override
    {
        status = OpenStatus::StartFailed;
        if (argv.empty()) {
            error = EINVAL;
            return nullptr;
        }
        int fds[2];
        // Both ends are close-on-exec; the dup2 below gives the child a stdout copy without that
        // flag, so only that copy survives its exec.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error = errno;
            return nullptr;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end so that the read end reports End once the child exits.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            error = rc;
            return nullptr;
        }
        FILE* stream = fdopen(fds[0], "r");
        if (stream == nullptr || !MakeNonBlocking(fds[0])) {
            error = errno;
            if (stream != nullptr)
                std::fclose(stream);
            else
                close(fds[0]);
            int ignored = 0;
            // The child is already running, so it is waited for here and reaped before the failure
            // is returned.
            waitpid(pid, &ignored, 0);
            status = stream == nullptr ? OpenStatus::StartFailed : OpenStatus::NonBlockingFailed;
            return nullptr;
        }
        status = OpenStatus::Ok;
        return std::make_unique<SpawnStream>(pid, stream);
    }

    int System(const std::string& commandLine) override
    {
        std::string hostLine;
        if (!HostLineFor(commandLine, hostLine))
            return -1;
        return std::system(hostLine.c_str());
    }
};

RealLauncher& GetRealLauncher()
{
    // Made once and never destroyed, so it stays usable by code that runs while statics are torn
    // down.
    static RealLauncher* launcher = new RealLauncher();
    return *launcher;
}

std::atomic<ICommandLauncher*>& InstalledLauncher()
{
    static std::atomic<ICommandLauncher*> launcher{nullptr};
    return launcher;
}

} // namespace

ICommandLauncher& GetCommandLauncher()
{
    ICommandLauncher* launcher = InstalledLauncher().load();
    // Each call reads the installed pointer anew, so a reference kept from an earlier call still
    // names the launcher that was in use then.
    return launcher != nullptr ? *launcher : GetRealLauncher();
}

void SetCommandLauncher(ICommandLauncher* launcher) { InstalledLauncher().store(launcher); }

bool IsCommandLauncherStandIn() { return InstalledLauncher().load() != nullptr; }

void SetBoardShell(IBoardShell* shell) { InstalledBoardShell().store(shell); }

std::string ScriptRunLine(const std::string& file) { return kScriptRunPrefix + file; }

bool IsScriptRunLine(const std::string& commandLine, std::string& file)
{
    const size_t prefix = std::char_traits<char>::length(kScriptRunPrefix);
    // "sh -v /tmp/a.sh" gives file "/tmp/a.sh"; "sh -v " alone is not a script run.
    if (commandLine.compare(0, prefix, kScriptRunPrefix) != 0 || commandLine.size() == prefix)
        return false;
    file = commandLine.substr(prefix);
    return true;
}

bool MayRunBoardCommand(const char* what) { return IsCommandLauncherStandIn() || MayChangeBoard(what); }

std::string JoinArgv(const std::vector<std::string>& argv)
{
    std::string text;
    for (const auto& a : argv) {
        // {"hwclock","-w"} becomes "hwclock -w", and an empty vector gives "".
        if (!text.empty())
            text += ' ';
        text += a;
    }
    return text;
}

} // namespace VK20
} // namespace QZ
