#pragma once
// Child processes for the tests and benchmarks that start programs: a process started from an
// argument vector (never through a shell) with its standard output readable, tools run to their
// end, and a private virtual display (Xvfb) for programs with windows.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace QZTest {

using Clock = std::chrono::steady_clock;

// A child process started from an argument vector (never through a shell), its standard output
// readable through a pipe, its standard error written to a file when one is named.
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
            bool captureOutput, const std::string& errorFile = std::string())
    {
        int pipeFds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
            mOutput = pipeFds[0];
        }
        std::vector<std::string> environment(extraEnvironment);
        for (char** e = environ; *e != nullptr; ++e)
            environment.emplace_back(*e);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (const auto& e : environment)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        if (posix_spawnp(&mPid, args[0], &actions, nullptr, args.data(), env.data()) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pipeFds[1] >= 0)
            ::close(pipeFds[1]);
    }
    ~ChildProcess()
    {
        if (mPid > 0 && !mExited) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mOutput >= 0)
            ::close(mOutput);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return mPid > 0; }
    pid_t Pid() const { return mPid; }

    // Reads output until a line containing text arrives or the time runs out.
    bool WaitForLine(const std::string& text, std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (true) {
            if (mText.find(text) != std::string::npos)
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || mOutput < 0)
                return false;
            pollfd fd{mOutput, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
                return false;
            char buffer[512];
            const ssize_t n = ::read(mOutput, buffer, sizeof(buffer));
            if (n <= 0)
                return mText.find(text) != std::string::npos;
            mText.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // The exit status, or -1 when the process did not end in time.
    int WaitForExit(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            int status = 0;
            if (::waitpid(mPid, &status, WNOHANG) == mPid) {
                mExited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    const std::string& Output() const { return mText; }

private:
    pid_t mPid = -1;
    int mOutput = -1;
    bool mExited = false;
    std::string mText;
};

// Runs a tool to its end; its exit status (-1 when it could not start or hung) and its output.
inline int RunTool(const std::vector<std::string>& argv, const std::string& display, std::string* output = nullptr)
{
    ChildProcess tool(argv, {"DISPLAY=" + display}, output != nullptr);
    if (!tool.Started())
        return -1;
    if (output != nullptr) {
        tool.WaitForLine("\x01", std::chrono::seconds(20)); // reads until the tool closes its output
        *output = tool.Output();
    }
    return tool.WaitForExit(std::chrono::seconds(20));
}

// The value of NAME=value in xdotool's --shell output, -1 when missing.
inline int ShellValue(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find(name + "=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 1);
}

// Starts Xvfb on a free display number with one screen of that size; the display's name (":N")
// in display. Null when Xvfb could not be started. The display goes with the returned process.
inline std::unique_ptr<ChildProcess> StartVirtualDisplay(int width, int height, std::string& display)
{
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0)
        return nullptr;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    auto xvfb = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                 "tcp"},
        std::vector<std::string>{}, false);
    ::close(fds[1]);
    char number[32] = {};
    pollfd fd{fds[0], POLLIN, 0};
    if (xvfb->Started() && ::poll(&fd, 1, 10000) > 0)
        ::read(fds[0], number, sizeof(number) - 1);
    ::close(fds[0]);
    if (number[0] == '\0')
        return nullptr;
    display = ":" + std::string(number, std::strcspn(number, "\n"));
    return xvfb;
}

} // namespace QZTest
