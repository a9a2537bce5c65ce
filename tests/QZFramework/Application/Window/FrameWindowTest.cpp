// The frame in a real window: the frame program started under a virtual display (Xvfb) comes up
// full screen with the skin's controls at their places, a click sent with xdotool reaches the
// button, keys reach the focused control, Escape (a global hot key) ends the program, and a
// missing skin shows the start-up alert and ends with a failure exit code. Screenshots of a
// failing test are kept in frame_window_screenshots beside the test output.

#include "ChildProcess.h"
#include "FixtureDir.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QZTest::Clock;
using QZTest::ShellValue;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

class FrameWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mXvfb = QZTest::StartVirtualDisplay(kScreenWidth, kScreenHeight, mDisplay);
        ASSERT_TRUE(mXvfb) << "Xvfb did not start (scripts/install-deps.sh installs it)";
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
        mProgram = std::make_unique<QZTest::ChildProcess>(
            std::vector<std::string>{program},
            std::vector<std::string>{"DISPLAY=" + mDisplay, "HOME=" + mDir.Path(), "XDG_CONFIG_HOME=" + mDir / "config",
                                     "ASAN_OPTIONS=detect_leaks=0"},
            true);
        ASSERT_TRUE(mProgram->Started());
    }

    int Tool(const std::vector<std::string>& argv, std::string* output = nullptr)
    {
        return QZTest::RunTool(argv, mDisplay, output);
    }

    // The geometry of the first window the search finds (polled until one exists): a search by
    // exact title ("Error") or, for the main window (whose title is its root control's text), by
    // the program's process id.
    bool WindowGeometry(const std::string& title, int& x, int& y, int& width, int& height)
    {
        const std::vector<std::string> search = title.empty()
            ? std::vector<std::string>{"xdotool", "search", "--onlyvisible", "--pid", std::to_string(mProgram->Pid()), "--name", ""}
            : std::vector<std::string>{"xdotool", "search", "--name", "^" + title + "$"};
        const auto end = Clock::now() + std::chrono::seconds(30);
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

    // Ends the program with its exit hot key (Escape), pressed while the key probe has the focus
    // (a window without a focused control gives keys to nobody); its exit status.
    int EndWithEscape()
    {
        Tool({"xdotool", "mousemove", "--sync", "140", "240", "click", "1"});
        Tool({"xdotool", "key", "Escape"});
        return mProgram->WaitForExit(std::chrono::seconds(20));
    }

    // The ids of the windows shown on the display, one a line.
    std::string VisibleWindows()
    {
        std::string windows;
        Tool({"xdotool", "search", "--onlyvisible", "--name", ""}, &windows);
        return windows;
    }

    // The visible windows once the list has stayed the same for a second (at most 20 s).
    std::string SettledWindows()
    {
        std::string windows = VisibleWindows();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int sameReads = 0;
        while (sameReads < 4 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const std::string now = VisibleWindows();
            sameReads = now == windows ? sameReads + 1 : 0;
            windows = now;
        }
        return windows;
    }

    juce::Image Screenshot(const std::string& name)
    {
        const std::string path = mDir / (name + ".png");
        EXPECT_EQ(0, Tool({"import", "-window", "root", path}));
        mShots.push_back(path);
        return juce::ImageFileFormat::loadFrom(juce::File(path));
    }

    QZTest::FixtureDir mDir;
    std::string mDisplay;
    std::unique_ptr<QZTest::ChildProcess> mXvfb;
    std::unique_ptr<QZTest::ChildProcess> mProgram;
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
    ASSERT_TRUE(WindowGeometry("", x, y, width, height)) << mProgram->Output();
    // The window grows to the screen once the program showed it.
    for (int attempt = 0; attempt < 50 && width != kScreenWidth; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WindowGeometry("", x, y, width, height);
    }
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(kScreenWidth, width);
    EXPECT_EQ(kScreenHeight, height);
    Screenshot("main-window");
}

TEST_F(FrameWindowTest, ASecondStartEndsAtTheSingleInstanceCheckWithoutAWindow)
{
    const std::string program = LayOutProgram(true);
    Start(program);
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WindowGeometry("", x, y, width, height)) << mProgram->Output();

    // The first program's window settles (it is shown full screen a moment after it appears,
    // which can take seconds on a loaded machine).
    const std::string windowsBefore = SettledWindows();
    QZTest::ChildProcess second({program},
                                {"DISPLAY=" + mDisplay, "HOME=" + mDir.Path(), "ASAN_OPTIONS=detect_leaks=0"}, true);
    EXPECT_EQ(0, second.WaitForExit(std::chrono::seconds(30)));
    // The second program made no window of its own.
    // The display shows no more windows than before the second start.
    EXPECT_EQ(windowsBefore, VisibleWindows());
}

TEST_F(FrameWindowTest, TheSkinsControlsArePaintedAtTheirPlaces)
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

TEST_F(FrameWindowTest, AClickReachesTheButtonAndKeysReachTheFocusedControl)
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
    EXPECT_EQ(0, Tool({"xdotool", "key", "Escape"}));
    EXPECT_EQ(0, mProgram->WaitForExit(std::chrono::seconds(20))) << mProgram->Output();
}

TEST_F(FrameWindowTest, AMissingSkinShowsTheStartupAlertAndEndsWithAFailure)
{
    const std::string windowsBefore = VisibleWindows();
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
    // A failed start-up is told apart from a normal end.
    EXPECT_EQ(1, mProgram->WaitForExit(std::chrono::seconds(20))) << mProgram->Output();
    EXPECT_EQ(std::string::npos, mProgram->Output().find("FIRST_FRAME"));
    // Nothing of the program is left on the display.
    EXPECT_EQ(windowsBefore, VisibleWindows());
}

} // namespace
