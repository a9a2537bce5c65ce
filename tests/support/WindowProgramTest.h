#pragma once
// The base of the real-window tests: a private virtual display (Xvfb) per test, a program started
// on it from an argument vector, tools (xdotool, import) run on it, the geometry of a window found
// by title or by the program's process, and screenshots that are kept beside the test output when
// the test fails.

#include "ChildProcess.h"
#include "FixtureDir.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QZTest {

class WindowProgramTest : public ::testing::Test
{
protected:
    // The display's size, and the folder below which a failing test's screenshots are kept.
    WindowProgramTest(int screenWidth, int screenHeight, std::string screenshotFolder)
        : mScreenWidth(screenWidth)
        , mScreenHeight(screenHeight)
        , mScreenshotFolder(std::move(screenshotFolder))
    {
    }

    void SetUp() override
    {
        mXvfb = StartVirtualDisplay(mScreenWidth, mScreenHeight, mDisplay);
        ASSERT_TRUE(mXvfb) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    }

    void TearDown() override
    {
        namespace fs = std::filesystem;
        if (HasFailure() && !mShots.empty()) {
            const fs::path kept = fs::path(mScreenshotFolder) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
            fs::create_directories(kept);
            for (const auto& shot : mShots)
                fs::copy_file(shot, kept / fs::path(shot).filename(), fs::copy_options::overwrite_existing);
            std::printf("screenshots kept in %s\n", kept.c_str());
        }
        mProgram.reset();
        mXvfb.reset();
    }

    // Starts the program on the display with its home and configuration folders in the fixture
    // folder, and the further environment given. The X libraries the toolkit loads at run time
    // leave allocations behind that the leak checker cannot name: the leak check belongs to the
    // unit tests, not to this process.
    void Start(const std::string& program, const std::vector<std::string>& environment = {})
    {
        StartArgv({program}, environment);
    }
    void StartArgv(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    {
        std::vector<std::string> all{"DISPLAY=" + mDisplay, "HOME=" + mDir.Path(), "XDG_CONFIG_HOME=" + mDir / "config",
                                     "ASAN_OPTIONS=detect_leaks=0"};
        all.insert(all.end(), environment.begin(), environment.end());
        mProgram = std::make_unique<ChildProcess>(argv, all, true);
        ASSERT_TRUE(mProgram->Started());
    }

    // Whether this process may give a child a mount namespace of its own with a folder bound over
    // /var/tmp (asked once).
    static bool PrivateMountsWork()
    {
        static const bool works = [] {
            const std::string probe = "unshare --mount --propagation private -- sh -c "
                                      "'mount --bind /tmp /var/tmp' >/dev/null 2>&1";
            return std::system(probe.c_str()) == 0;
        }();
        return works;
    }

    // The argument vector that starts the program with a /var/tmp of its own (the fixture's folder
    // bound there in a private mount namespace), so that the toolkit's single-instance lock, a
    // file in /var/tmp, neither waits for nor disturbs other copies of the program; the program
    // alone where the machine refuses the mount. The process keeps its id through the execs.
    std::vector<std::string> WithPrivateLock(const std::string& program)
    {
        if (!PrivateMountsWork())
            return {program};
        return {"unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                "mount --bind \"$0\" /var/tmp && exec \"$@\"", mDir.MakeDir("var-tmp"), program};
    }

    int Tool(const std::vector<std::string>& argv, std::string* output = nullptr)
    {
        return RunTool(argv, mDisplay, output);
    }

    // The geometry of the first window the search finds (polled until one exists or the time is
    // up): a search by exact title ("Error") or, for the main window (whose title is its root
    // control's text), by the program's process id.
    bool WindowGeometry(const std::string& title, int& x, int& y, int& width, int& height,
                        std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        // --all: every condition must hold (the display's own root window matches an empty name).
        const std::vector<std::string> search = title.empty()
            ? std::vector<std::string>{"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(mProgram->Pid()),
                                       "--name", ""}
            : std::vector<std::string>{"xdotool", "search", "--name", "^" + title + "$"};
        const auto end = Clock::now() + timeout;
        while (Tool(search) != 0) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::vector<std::string> query(search);
        query.insert(query.end(), {"getwindowgeometry", "--shell"});
        std::string text;
        Tool(query, &text);
        x = ShellValue(text, "X");
        y = ShellValue(text, "Y");
        width = ShellValue(text, "WIDTH");
        height = ShellValue(text, "HEIGHT");
        return width > 0;
    }

    // Waits until the program's main window has grown to the whole display (it is shown full
    // screen a moment after it appears); its geometry.
    bool WaitForFullScreen(int& x, int& y, int& width, int& height, std::chrono::seconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        if (!WindowGeometry("", x, y, width, height, timeout))
            return false;
        while ((width != mScreenWidth || height != mScreenHeight) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            WindowGeometry("", x, y, width, height);
        }
        return true;
    }

    // Clicks the alert's one button (in the middle of its bottom row) once the alert is drawn (its
    // middle no longer black); false when it never was.
    bool AnswerStartupAlert(std::chrono::seconds timeout)
    {
        int x = -1, y = -1, width = 0, height = 0;
        if (!WindowGeometry("Error", x, y, width, height, timeout))
            return false;
        juce::Image shot;
        for (int attempt = 0; attempt < 30; ++attempt) {
            // The window is placed after it was made: read its place again each time.
            WindowGeometry("Error", x, y, width, height);
            shot = Screenshot("startup-alert-" + std::to_string(attempt));
            if (shot.isValid() && shot.getPixelAt(x + width / 2, y + height / 4) != juce::Colours::black)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (!shot.isValid() || shot.getPixelAt(x + width / 2, y + height / 4) == juce::Colours::black)
            return false;
        return Tool({"xdotool", "mousemove", "--sync", std::to_string(x + width / 2), std::to_string(y + height - 38),
                     "click", "1"}) == 0;
    }

    juce::Image Screenshot(const std::string& name)
    {
        const std::string path = mDir / (name + ".png");
        EXPECT_EQ(0, Tool({"import", "-window", "root", path}));
        mShots.push_back(path);
        return juce::ImageFileFormat::loadFrom(juce::File(path));
    }

    const int mScreenWidth;
    const int mScreenHeight;
    const std::string mScreenshotFolder;
    FixtureDir mDir;
    std::string mDisplay;
    std::unique_ptr<ChildProcess> mXvfb;
    std::unique_ptr<ChildProcess> mProgram;
    std::vector<std::string> mShots;
};

} // namespace QZTest
