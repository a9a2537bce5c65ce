#pragma once
// Child processes for the tests and benchmarks that start programs: a process started from an
// argument vector (never through a shell) with its standard output readable, tools run to their
// end, and a private virtual display (Xvfb) for programs with windows.

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace QZTest {

using Clock = std::chrono::steady_clock;

// A child process started from an argument vector (never through a shell), its standard output
// readable through a pipe (its standard error written to a file when one is named). A reader
// thread drains the pipe from the start: a child that prints
// more than the pipe holds (64 KiB) while the test is busy elsewhere would otherwise block in its
// next write, and with it every thread of the child that waits for the writer (a program's
// tracer lock held across the write stops its message thread, and its window is painted no more).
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
        // The given entries replace the inherited ones of the same name: a shell between this
        // process and the program (a private mount's "sh -c") takes the last of two entries.
        std::vector<std::string> environment(extraEnvironment);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('=') + 1);
            const bool given = std::any_of(extraEnvironment.begin(), extraEnvironment.end(),
                                           [&](const std::string& x) { return x.compare(0, name.size(), name) == 0; });
            if (!given)
                environment.push_back(entry);
        }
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
        if (mOutput >= 0 && ::pipe2(mWake, O_CLOEXEC) == 0)
            mReader = std::thread([this] { ReadOutput(); });
        else
            mClosed = true;
    }
    ~ChildProcess()
    {
        if (mPid > 0 && !mExited) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        // The child's own children (a bus daemon) may still hold the pipe open: the reader is
        // woken rather than waiting for the pipe's end.
        if (mReader.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const ssize_t written = ::write(mWake[1], &stop, 1);
            mReader.join();
        }
        for (int fd : {mOutput, mWake[0], mWake[1]})
            if (fd >= 0)
                ::close(fd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return mPid > 0; }
    pid_t Pid() const { return mPid; }

    // Waits until a line containing text has arrived; false when the time ran out or the output
    // ended without it.
    bool WaitForLine(const std::string& text, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mTextMutex);
        return mTextArrived.wait_for(lock, timeout,
                                     [&] { return mText.find(text) != std::string::npos || mClosed; })
               && mText.find(text) != std::string::npos;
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

    // Everything the child printed so far.
    std::string Output() const
    {
        const std::lock_guard<std::mutex> lock(mTextMutex);
        return mText;
    }

private:
    void ReadOutput()
    {
        pollfd fds[2] = {{mOutput, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        while (true) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents != 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(mOutput, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            const std::lock_guard<std::mutex> lock(mTextMutex);
            mText.append(buffer, static_cast<std::size_t>(n));
            mTextArrived.notify_all();
        }
        const std::lock_guard<std::mutex> lock(mTextMutex);
        mClosed = true;
        mTextArrived.notify_all();
    }

    pid_t mPid = -1;
    int mOutput = -1;
    int mWake[2] = {-1, -1};
    bool mExited = false;
    std::thread mReader;
    mutable std::mutex mTextMutex;
    std::condition_variable mTextArrived;
    std::string mText;
    bool mClosed = false;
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

// The processes whose environment holds the entry ("TMPDIR=/..."), as their ids each followed by a
// space ("" when there is none): every process a run started, and what those started, inherit it.
inline std::string ProcessesWithEnvironment(const std::string& entry)
{
    std::string found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* process = ::readdir(proc)) {
        if (process->d_name[0] < '0' || process->d_name[0] > '9')
            continue;
        std::ifstream in(std::string("/proc/") + process->d_name + "/environ", std::ios::binary);
        for (std::string variable; std::getline(in, variable, '\0');) {
            if (variable == entry) {
                found += std::string(process->d_name) + " ";
                break;
            }
        }
    }
    ::closedir(proc);
    return found;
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
