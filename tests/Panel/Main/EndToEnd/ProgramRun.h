#pragma once
// One run of the whole program on a PC, as the run command starts it: the build's program under a
// private virtual display of 1280 x 800, its settings, data and temporary folders in a fixture
// folder, the simulated unit and board it brings up driven through their outside control (a
// socket in the fixture folder). The test acts as the operator: taps and keys through xdotool,
// several fingers and the unit's controls through the control, and reads the screen from
// screenshots, every one of which is kept beside the test output. At the end it checks what the
// run left: no assertion line on standard error beyond those the test expects, nothing changed
// on the host, no process of the run alive.

#include "HostState.h"
#include "ScreenGrab.h"
#include "Simulation/PC/SimulationControl.h"
#include "StderrCapture.h"
#include "WindowProgramTest.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace QZTest {

class ProgramRun : public WindowProgramTest
{
public:
    static constexpr int kRunWidth = 1280;
    static constexpr int kRunHeight = 800;
    // Start-up pauses three seconds, resolves the unit's ports and brings up the bus first.
    static constexpr std::chrono::seconds kStartupTime{90};
    static constexpr int kStartAttempts = 3;
    static constexpr std::chrono::seconds kOtherRunTime{600};
    static constexpr const char* kProgramName = "QZFactoryTest";
    // The toolkit's assertion lines on standard error.
    static constexpr const char* kAssertionLine = "JUCE Assertion failure in ";
    // How often the screen is read while waiting for it to show something.
    static constexpr std::chrono::seconds kQuickLookTime{2};
    static constexpr std::chrono::milliseconds kQuickLookPause{200};
    static constexpr std::chrono::milliseconds kLookPause{500};

    ProgramRun()
        : WindowProgramTest(kRunWidth, kRunHeight, QZ_E2E_SCREENSHOTS)
    {
    }

    void SetUp() override
    {
        mHostBefore = HostState();
        mClockBefore = ClockOffset();
        mStarted = std::chrono::steady_clock::now();
        WindowProgramTest::SetUp();
        mGrab = std::make_unique<ScreenGrab>(mDisplay);
    }

    void TearDown() override
    {
        EndProgram();
        ExpectRecordingsInTheRunsTemporaryFolder();
        PrintDriverTime();
        if (mGrab)
            mGrab->Close();
        KeepScreenshots();
        EXPECT_EQ(mHostBefore, HostState()) << "the run changed the host";
        EXPECT_LE(std::llabs(ClockOffset() - mClockBefore), 1) << "the run set the host's clock";
        EXPECT_TRUE(ProcessesOfTheRun().empty()) << "processes of the run are left: " << ProcessesOfTheRun();
        WindowProgramTest::TearDown();
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStarted).count();
        std::printf("run time of %s: %.1f s\n", ::testing::UnitTest::GetInstance()->current_test_info()->name(), seconds);
    }

    // Starts the build's program as the run command does, with the folders it keeps in the fixture
    // and the control's commands for the whole run (a fault), and waits until its window fills the
    // display and the outside control answers.
    void StartProgram(const std::vector<std::string>& controlCommands = {})
    {
        std::string commands;
        for (const std::string& command : controlCommands)
            commands += (commands.empty() ? "" : ";") + command;
        const std::vector<std::string> environment{"DISPLAY=" + mDisplay, "HOME=" + mDir.Path(),
            "XDG_CONFIG_HOME=" + mDir.MakeDir("config"), "XDG_DATA_HOME=" + mDir / "data",
            "QZ_COMMON_DATA_DIR=" + mDir / "common", "TMPDIR=" + mDir.MakeDir("tmp"),
            "QZ_SIM_CONTROL_SOCKET=" + ControlSocket(), "QZ_SIM_CONTROL_COMMANDS=" + commands,
            // The X libraries leave allocations the leak checker cannot name; leaks are the unit
            // tests' business.
            "ASAN_OPTIONS=detect_leaks=0"};
        // The program runs once on a machine: the toolkit's single-instance lock is a file in
        // /var/tmp, whatever HOME says. The run gets a /var/tmp of its own (a private mount
        // namespace with the fixture's folder bound there), so that it neither waits for nor
        // disturbs other copies of the program. Where the machine refuses a mount namespace, other
        // runs of the program are waited for instead.
        const bool privateLock = PrivateMountsWork();
        const std::vector<std::string> argv = WithPrivateLock(QZ_E2E_PROGRAM);
        int x = -1, y = -1, width = 0, height = 0;
        for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
            if (!privateLock) {
                ASSERT_TRUE(WaitUntilNoProgramRuns(kOtherRunTime)) << "another run of the program does not end";
            }
            mProgram = std::make_unique<ChildProcess>(argv, environment, true, StandardErrorFile());
            ASSERT_TRUE(mProgram->Started());
            if (WaitForFullScreen(x, y, width, height, kStartupTime) || mProgram->WaitForExit(std::chrono::milliseconds(1)) < 0)
                break;
        }
        ASSERT_GT(width, 0) << StandardError();
        ASSERT_EQ(kRunWidth, width) << StandardError();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Control("hello") != "ok" && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ("ok", Control("hello")) << StandardError();
        // The window is on the display a moment before it is first drawn.
        const juce::Image shot = ShotWhen("00-start", [](const juce::Image& image) {
            return image.getPixelAt(kRunWidth / 2, kRunHeight / 2) != juce::Colours::black;
        });
        ASSERT_NE(juce::Colours::black, shot.getPixelAt(kRunWidth / 2, kRunHeight / 2)) << StandardError();
    }

    std::string ControlSocket() const { return mDir / "control.sock"; }
    std::string StandardErrorFile() const { return mDir / "stderr.txt"; }
    std::string StandardError() const { return StandardErrorText(); }
    // The program's standard error so far; only what was added since the last call is read.
    const std::string& StandardErrorText() const
    {
        std::ifstream in(StandardErrorFile(), std::ios::binary | std::ios::ate);
        // A program started again writes the file anew.
        if (static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)) < mStandardErrorRead.size())
            mStandardErrorRead.clear();
        in.seekg(static_cast<std::streamoff>(mStandardErrorRead.size()));
        char block[65536];
        while (in.read(block, sizeof block) || in.gcount() > 0)
            mStandardErrorRead.append(block, static_cast<std::size_t>(in.gcount()));
        return mStandardErrorRead;
    }
    // How often the text occurs on the program's standard error so far.
    std::size_t StandardErrorCount(const std::string& text) const { return Occurrences(StandardErrorText(), text); }
    // The rest of the line after the text's occurrence of that index (from 0), "" when there is none.
    std::string StandardErrorAfter(const std::string& text, std::size_t index) const
    {
        const std::string& all = StandardErrorText();
        std::size_t at = all.find(text);
        for (std::size_t i = 0; i < index && at != std::string::npos; ++i)
            at = all.find(text, at + text.size());
        if (at == std::string::npos)
            return std::string();
        at += text.size();
        return all.substr(at, all.find('\n', at) - at);
    }
    // Waits until the text has occurred count times on standard error; whether it has.
    bool WaitForStandardError(const std::string& text, std::size_t count, std::chrono::seconds timeout) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (StandardErrorCount(text) < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(kQuickLookPause);
        }
        return true;
    }

    // Runs one command of the outside control; its reply line ("" when the control is not there).
    std::string Control(const std::string& command)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", ControlSocket().c_str());
        std::string reply;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            const std::string line = command + "\n";
            if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
                char c = 0;
                while (::read(fd, &c, 1) == 1 && c != '\n')
                    reply += c;
            }
        }
        ::close(fd);
        return reply;
    }
    // Runs the command and expects it done.
    void Act(const std::string& command) { EXPECT_EQ(0u, Control(command).rfind("ok", 0)) << command; }

    // A tap of the one pointer Xvfb has, a key, or text typed as a keyboard (or a scanner) does.
    void Tap(int x, int y)
    {
        EXPECT_EQ(0, Tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}));
    }
    void MovePointerAway()
    {
        EXPECT_EQ(0, Tool({"xdotool", "mousemove", "--sync", std::to_string(kRunWidth - 2), std::to_string(kRunHeight - 2)}));
    }
    void Key(const std::string& key) { EXPECT_EQ(0, Tool({"xdotool", "key", key})); }
    void Type(const std::string& text) { EXPECT_EQ(0, Tool({"xdotool", "type", "--delay", "30", text})); }

    // The screen now, read from the display without keeping it.
    juce::Image Look() { return mGrab ? mGrab->Grab() : juce::Image(); }

    // The screen now, kept as a screenshot of that name (a PNG, beside the test output at the end).
    juce::Image Screenshot(const std::string& name)
    {
        const juce::Image shot = Look();
        Keep(name, shot);
        return shot;
    }

    // Looks at the screen until the check holds on what it shows (or the time is up); the last
    // look. The screen is read often at first, while the page answers an action, and every half
    // second in a longer wait.
    template <typename Check>
    juce::Image LookUntil(Check check, std::chrono::seconds timeout)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + timeout;
        for (;;) {
            juce::Image shot = Look();
            const auto now = std::chrono::steady_clock::now();
            if ((shot.isValid() && check(shot)) || now > end)
                return shot;
            std::this_thread::sleep_for(now - start < kQuickLookTime ? kQuickLookPause : kLookPause);
        }
    }

    // The same, keeping the last look as the screenshot of that name.
    template <typename Check>
    juce::Image ShotWhen(const std::string& name, Check check, std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        const juce::Image shot = LookUntil(check, timeout);
        Keep(name, shot);
        return shot;
    }

    // The assertion lines on standard error that are not among those expected.
    std::vector<std::string> UnexpectedAssertions(const std::vector<std::string>& expected = {}) const
    {
        std::vector<std::string> lines;
        std::istringstream text(StandardError());
        for (std::string line; std::getline(text, line);) {
            if (line.find(kAssertionLine) == std::string::npos)
                continue;
            bool known = false;
            for (const std::string& e : expected)
                known = known || line.find(e) != std::string::npos;
            if (!known)
                lines.push_back(line);
        }
        return lines;
    }

    // The board tools' calls the run made (the simulated board's tool log).
    std::string ToolLog()
    {
        const std::string reply = Control("tool-log");
        return reply.rfind("ok ", 0) == 0 ? QZSim::SimulationControl::Unescape(reply.substr(3)) : std::string();
    }

    // Ends the program as closing its window on a PC does (its exit request), so that it takes
    // the simulated unit and board down; a termination signal, then a kill, if it does not end.
    // Its exit code (-1 when it had to be stopped).
    int EndProgram()
    {
        if (!mProgram || mEnded)
            return mExitCode;
        mEnded = true;
        // The tools the driver ran are counted before the program joins them.
        ::getrusage(RUSAGE_CHILDREN, &mToolTime);
        Control("close-window");
        mExitCode = mProgram->WaitForExit(std::chrono::seconds(30));
        if (mExitCode < 0) {
            ::kill(mProgram->Pid(), SIGTERM);
            if (mProgram->WaitForExit(std::chrono::seconds(20)) < 0) {
                ::kill(mProgram->Pid(), SIGKILL);
                mProgram->WaitForExit(std::chrono::seconds(20));
            }
        }
        // The bus daemon and the stand-in BlueZ go with the program (they watch their parent).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ProcessesOfTheRun().empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return mExitCode;
    }

    // Waits until no process of the program's name runs on the machine; false when one still runs.
    bool WaitUntilNoProgramRuns(std::chrono::seconds timeout) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (ProgramRunsElsewhere()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return true;
    }

    static bool ProgramRunsElsewhere()
    {
        bool found = false;
        DIR* proc = ::opendir("/proc");
        if (proc == nullptr)
            return false;
        while (const dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') {
                const std::string comm = ReadHostFile(std::string("/proc/") + entry->d_name + "/comm");
                const std::string stat = ReadHostFile(std::string("/proc/") + entry->d_name + "/stat");
                // A zombie no longer holds the lock.
                const std::size_t close = stat.rfind(')');
                const bool zombie = close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0;
                found = found || (comm == std::string(kProgramName) + "\n" && !zombie);
            }
        }
        ::closedir(proc);
        return found;
    }

    // Processes whose environment names the fixture folder (every process the run started has it).
    std::string ProcessesOfTheRun() const { return ProcessesWithEnvironment("TMPDIR=" + mDir / "tmp"); }

private:
    // The program keeps its audio recordings for whoever looks at them, in a private folder it
    // makes in the temporary folder the environment names, and names in its trace: the run's
    // folders are in the fixture and go with it, so that the host is left as it was.
    void ExpectRecordingsInTheRunsTemporaryFolder() const
    {
        const std::string trace = "Audio quality recordings folder: ";
        const std::string prefix = mDir / "tmp/aqt2-recordings-";
        const std::size_t count = StandardErrorCount(trace);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(0u, StandardErrorAfter(trace, i).rfind(prefix, 0)) << StandardErrorAfter(trace, i);
    }

    // Writes the image as the screenshot of that name (a later one of the same name replaces it).
    void Keep(const std::string& name, const juce::Image& shot)
    {
        const std::string path = mDir / (name + ".png");
        juce::File file(path);
        file.deleteFile();
        if (shot.isValid()) {
            juce::FileOutputStream out(file);
            juce::PNGImageFormat png;
            EXPECT_TRUE(out.openedOk() && png.writeImageToStream(shot, out)) << path;
        }
        if (std::find(mShots.begin(), mShots.end(), path) == mShots.end())
            mShots.push_back(path);
    }

    // What the driver itself took of the processor (its own threads and the tools it ran), so
    // that its share beside the program's real-time audio shows in the output.
    void PrintDriverTime() const
    {
        rusage self{};
        ::getrusage(RUSAGE_SELF, &self);
        const rusage& tools = mToolTime;
        const auto seconds = [](const rusage& usage) {
            return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        };
        std::printf("processor time of the driver: %.1f s, of its tools: %.1f s\n", seconds(self), seconds(tools));
    }

    // Every screenshot of the run, kept below the test's name.
    void KeepScreenshots()
    {
        namespace fs = std::filesystem;
        const fs::path kept = fs::path(mScreenshotFolder) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ignored;
        fs::remove_all(kept, ignored);
        fs::create_directories(kept);
        for (const auto& shot : mShots)
            fs::copy_file(shot, kept / fs::path(shot).filename(), fs::copy_options::overwrite_existing, ignored);
        fs::copy_file(StandardErrorFile(), kept / "stderr.txt", fs::copy_options::overwrite_existing, ignored);
        mShots.clear(); // kept already
    }

    std::unique_ptr<ScreenGrab> mGrab;
    mutable std::string mStandardErrorRead;
    rusage mToolTime{};
    std::map<std::string, std::string> mHostBefore;
    long long mClockBefore = 0;
    std::chrono::steady_clock::time_point mStarted;
    bool mEnded = false;
    int mExitCode = -1;
};

} // namespace QZTest
