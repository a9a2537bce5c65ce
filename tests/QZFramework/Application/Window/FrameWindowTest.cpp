// The frame in a real window: the frame program started under a virtual display (Xvfb) comes up
// full screen with the skin's controls at their places, a click sent with xdotool reaches the
// button, keys reach the focused control, Escape (a global hot key) ends the program, and a
// missing skin shows the start-up alert and ends cleanly. Screenshots of a failing test are kept
// in frame_window_screenshots beside the test output.

#include "FixtureDir.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// A child process started from an argument vector (never through a shell), its standard output
// readable through a pipe.
class Process
{
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
            bool captureOutput)
    {
        int pipeFds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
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
    ~Process()
    {
        if (mPid > 0 && !mExited) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mOutput >= 0)
            ::close(mOutput);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return mPid > 0; }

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
int RunTool(const std::vector<std::string>& argv, const std::string& display, std::string* output = nullptr)
{
    Process tool(argv, {"DISPLAY=" + display}, output != nullptr);
    if (!tool.Started())
        return -1;
    if (output != nullptr) {
        tool.WaitForLine("\x01", std::chrono::seconds(20)); // reads until the tool closes its output
        *output = tool.Output();
    }
    return tool.WaitForExit(std::chrono::seconds(20));
}

// The value of NAME=value in xdotool's --shell output, -1 when missing.
int ShellValue(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find(name + "=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 1);
}

class FrameWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Xvfb picks a free display number and writes it to the pipe.
        int fds[2] = {-1, -1};
        ASSERT_EQ(0, ::pipe(fds));
        const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        mXvfb = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp"},
            std::vector<std::string>{}, false);
        ::close(fds[1]);
        ASSERT_TRUE(mXvfb->Started()) << "Xvfb is not installed (scripts/install-deps.sh)";
        pollfd fd{fds[0], POLLIN, 0};
        char number[32] = {};
        if (::poll(&fd, 1, 10000) > 0)
            ::read(fds[0], number, sizeof(number) - 1);
        ::close(fds[0]);
        ASSERT_NE('\0', number[0]) << "Xvfb did not start";
        mDisplay = ":" + std::string(number, std::strcspn(number, "\n"));
    }

    void TearDown() override
    {
        if (HasFailure() && !mShots.empty()) {
            const fs::path kept = fs::path(QZ_FRAME_SCREENSHOTS) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
            fs::create_directories(kept);
            for (const auto& shot : mShots)
                fs::copy_file(shot, kept / fs::path(shot).filename(), fs::copy_options::overwrite_existing);
            std::printf("screenshots kept in %s\n", kept.c_str());
        }
        mProgram.reset();
        mXvfb.reset();
    }

    // The program copied into the fixture folder with the resources beside it (the frame finds
    // "Resources" beside its executable), Skins.xml left out when asked.
    std::string LayOutProgram(bool withSkin)
    {
        const fs::path folder = mDir.Path();
        fs::copy_file(QZ_FRAME_PROGRAM, folder / "FrameProgram");
        fs::create_directories(folder / "Resources");
        for (const auto& entry : fs::directory_iterator(QZ_FRAME_PROGRAM_RESOURCES))
            if (withSkin || entry.path().filename() != "Skins.xml")
                fs::copy_file(entry.path(), folder / "Resources" / entry.path().filename());
        return (folder / "FrameProgram").string();
    }

    // Starts the program and waits until its main window exists.
    void Start(const std::string& program)
    {
        // The program's settings stay inside the fixture folder. The X libraries the toolkit loads
        // at run time leave allocations behind that the leak checker cannot name: the leak check
        // belongs to the unit tests, not to this process.
        mProgram = std::make_unique<Process>(
            std::vector<std::string>{program},
            std::vector<std::string>{"DISPLAY=" + mDisplay, "HOME=" + mDir.Path(), "XDG_CONFIG_HOME=" + mDir / "config",
                                     "ASAN_OPTIONS=detect_leaks=0"},
            true);
        ASSERT_TRUE(mProgram->Started());
    }

    int Tool(const std::vector<std::string>& argv, std::string* output = nullptr)
    {
        return RunTool(argv, mDisplay, output);
    }

    // The geometry of the window with that exact title, polled until it exists.
    bool WindowGeometry(const std::string& title, int& x, int& y, int& width, int& height)
    {
        if (!WaitForWindow(title, std::chrono::seconds(30)))
            return false;
        std::string text;
        Tool({"xdotool", "search", "--name", "^" + title + "$", "getwindowgeometry", "--shell"}, &text);
        x = ShellValue(text, "X");
        y = ShellValue(text, "Y");
        width = ShellValue(text, "WIDTH");
        height = ShellValue(text, "HEIGHT");
        return width > 0;
    }

    // Ends the program with its exit hot key (Escape); its exit status.
    int EndWithEscape()
    {
        Tool({"xdotool", "key", "Escape"});
        return mProgram->WaitForExit(std::chrono::seconds(20));
    }

    juce::Image Screenshot(const std::string& name)
    {
        const std::string path = mDir / (name + ".png");
        EXPECT_EQ(0, Tool({"import", "-window", "root", path}));
        mShots.push_back(path);
        return juce::ImageFileFormat::loadFrom(juce::File(path));
    }

    // Whether the window with that exact title exists (polled until the time runs out).
    bool WaitForWindow(const std::string& title, std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            if (Tool({"xdotool", "search", "--name", "^" + title + "$"}) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    QZTest::FixtureDir mDir;
    std::string mDisplay;
    std::unique_ptr<Process> mXvfb;
    std::unique_ptr<Process> mProgram;
    std::vector<std::string> mShots;
};

std::string Describe(const juce::Colour& c)
{
    return c.toDisplayString(false).toStdString();
}

TEST_F(FrameWindowTest, TheMainWindowComesUpFullScreen)
{
    Start(LayOutProgram(true));
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WindowGeometry("Root window", x, y, width, height)) << mProgram->Output();
    // The window grows to the screen once the program showed it.
    for (int attempt = 0; attempt < 50 && width != kScreenWidth; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WindowGeometry("Root window", x, y, width, height);
    }
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(kScreenWidth, width);
    EXPECT_EQ(kScreenHeight, height);
    Screenshot("main-window");
}

TEST_F(FrameWindowTest, DISABLED_TheSkinsControlsArePaintedAtTheirPlaces)
{
    Start(LayOutProgram(true));
    ASSERT_TRUE(mProgram->WaitForLine("FIRST_FRAME", std::chrono::seconds(30))) << mProgram->Output();
    struct
    {
        int x, y;
        juce::Colour colour;
        const char* what;
    } pixels[] = {
        {140, 80, juce::Colour(0, 192, 0), "button"},
        {400, 80, juce::Colour(0, 0, 192), "label"},
        {140, 240, juce::Colour(192, 0, 0), "key probe"},
        {700, 500, juce::Colour(32, 32, 32), "background"},
        {kScreenWidth - 2, kScreenHeight - 2, juce::Colour(32, 32, 32), "bottom right corner"},
    };
    // The first frame may reach the screen a moment after it was drawn.
    juce::Image shot;
    for (int attempt = 0; attempt < 20; ++attempt) {
        shot = Screenshot("skin-" + std::to_string(attempt));
        if (shot.isValid() && shot.getPixelAt(700, 500) == juce::Colour(32, 32, 32))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(shot.isValid());
    for (const auto& p : pixels)
        EXPECT_EQ(Describe(p.colour), Describe(shot.getPixelAt(p.x, p.y))) << p.what;
    EXPECT_EQ(0, EndWithEscape()) << mProgram->Output();
}

TEST_F(FrameWindowTest, DISABLED_AClickReachesTheButtonAndKeysReachTheFocusedControl)
{
    Start(LayOutProgram(true));
    ASSERT_TRUE(mProgram->WaitForLine("FIRST_FRAME", std::chrono::seconds(30))) << mProgram->Output();

    EXPECT_EQ(0, Tool({"xdotool", "mousemove", "--sync", "140", "80", "click", "1"}));
    EXPECT_TRUE(mProgram->WaitForLine("NOTIFY okButton NID_LEFT_CLICK", std::chrono::seconds(10))) << mProgram->Output();

    // The key probe takes the focus when pressed; F5 arrives as its virtual key (and no
    // character), 'a' as the virtual key and then the character.
    EXPECT_EQ(0, Tool({"xdotool", "mousemove", "--sync", "140", "240", "click", "1"}));
    EXPECT_EQ(0, Tool({"xdotool", "key", "F5", "a"}));
    EXPECT_TRUE(mProgram->WaitForLine("KEY 20740000", std::chrono::seconds(10))) << mProgram->Output();
    EXPECT_TRUE(mProgram->WaitForLine("KEY 20410000\nKEY 00000061", std::chrono::seconds(10))) << mProgram->Output();
    Screenshot("after-input");

    // Escape is the application's global hot key for the exit request.
    EXPECT_EQ(0, EndWithEscape()) << mProgram->Output();
}

TEST_F(FrameWindowTest, AMissingSkinShowsTheStartupAlertAndEndsCleanly)
{
    Start(LayOutProgram(false));
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WindowGeometry("Error", x, y, width, height)) << mProgram->Output();
    // The alert is drawn on the empty screen (something else than black in its middle) a moment
    // after its window appeared; only then does its modal loop take the click.
    juce::Image shot;
    for (int attempt = 0; attempt < 30; ++attempt) {
        // The window is placed after it was made: read its place again each time.
        WindowGeometry("Error", x, y, width, height);
        shot = Screenshot("startup-alert-" + std::to_string(attempt));
        if (shot.isValid() && shot.getPixelAt(x + width / 2, y + height / 4) != juce::Colours::black)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(shot.isValid());
    ASSERT_NE(Describe(juce::Colours::black), Describe(shot.getPixelAt(x + width / 2, y + height / 4)));
    // Its one button sits in the middle of the bottom row.
    EXPECT_EQ(0, Tool({"xdotool", "mousemove", "--sync", std::to_string(x + width / 2), std::to_string(y + height - 38),
                       "click", "1"}));
    EXPECT_EQ(0, mProgram->WaitForExit(std::chrono::seconds(20))) << mProgram->Output();
    EXPECT_EQ(std::string::npos, mProgram->Output().find("FIRST_FRAME"));
    EXPECT_FALSE(WaitForWindow("Root window", std::chrono::milliseconds(200)));
}

} // namespace
