// The frame in a real window: the frame program started under a virtual display (Xvfb) comes up
// full screen with the skin's controls at their places, a click sent with xdotool reaches the
// button, keys reach the focused control, Escape (a global hot key) ends the program, the window
// keeps being painted while the program prints much, and a missing skin shows the start-up alert
// and ends with a failure exit code. Screenshots of a
// failing test are kept in frame_window_screenshots beside the test output.

#include "WindowProgramTest.h"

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

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

class FrameWindowTest : public QZTest::WindowProgramTest
{
protected:
    FrameWindowTest()
        : QZTest::WindowProgramTest(kScreenWidth, kScreenHeight, QZ_FRAME_SCREENSHOTS)
    {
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

    // Ends the program with its exit hot key (Escape), pressed while the key probe has the focus
    // (a window without a focused control gives keys to nobody); its exit status.
    int EndWithEscape()
    {
        int x = -1, y = -1, width = 0, height = 0;
        WaitForSettledFullScreen(x, y, width, height);
        FocusKeyProbe();
        // A key the probe reports shows that keys reach the program before the one that ends it.
        for (int attempt = 0; attempt < 5; ++attempt) {
            Tool({"xdotool", "key", "F5"});
            if (mProgram->WaitForLine("KEY 20740000", std::chrono::seconds(2)))
                break;
        }
        Tool({"xdotool", "key", "Escape"});
        return mProgram->WaitForExit(std::chrono::seconds(20));
    }

    // Presses the key probe until the program says it took the focus. Keys sent before the program
    // handled the press reach no focused control; and in the ThreadSanitizer build a press that
    // follows another within a moment can find the window not yet active again (the toolkit
    // updates a window's active state from a timer) and is dropped, so the press is repeated.
    bool FocusKeyProbe()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Tool({"xdotool", "mousemove", "--sync", "140", "240", "click", "1"});
            if (mProgram->WaitForLine("PROBE_FOCUSED", std::chrono::seconds(2)))
                return true;
        }
        return false;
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

    // Waits for the full-screen window, then for the display's windows to settle: input sent
    // while the window is still changing (seconds later on a loaded machine) is lost. Whether the
    // window is full screen; the last geometry read in the arguments.
    bool WaitForSettledFullScreen(int& x, int& y, int& width, int& height)
    {
        const bool found = WaitForFullScreen(x, y, width, height, std::chrono::seconds(30));
        SettledWindows();
        return found && WindowGeometry("", x, y, width, height) && width == kScreenWidth && height == kScreenHeight;
    }
};

std::string Describe(const juce::Colour& c)
{
    return c.toDisplayString(false).toStdString();
}

TEST_F(FrameWindowTest, TheMainWindowComesUpFullScreen)
{
    Start(LayOutProgram(true));
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WaitForFullScreen(x, y, width, height, std::chrono::seconds(30))) << mProgram->Output();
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
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WaitForSettledFullScreen(x, y, width, height)) << width << " x " << height << "\n" << mProgram->Output();

    EXPECT_EQ(0, Tool({"xdotool", "mousemove", "--sync", "140", "80", "click", "1"}));
    EXPECT_TRUE(mProgram->WaitForLine("NOTIFY okButton NID_LEFT_CLICK", std::chrono::seconds(10))) << mProgram->Output();

    // The key probe takes the focus when pressed; F5 arrives as its virtual key (and no
    // character), 'a' as the virtual key and then the character.
    EXPECT_TRUE(FocusKeyProbe()) << mProgram->Output();
    EXPECT_EQ(0, Tool({"xdotool", "key", "F5", "a"}));
    EXPECT_TRUE(mProgram->WaitForLine("KEY 20740000", std::chrono::seconds(10))) << mProgram->Output();
    EXPECT_TRUE(mProgram->WaitForLine("KEY 20410000\nKEY 00000061", std::chrono::seconds(10))) << mProgram->Output();
    Screenshot("after-input");

    // Escape is the application's global hot key for the exit request.
    EXPECT_EQ(0, Tool({"xdotool", "key", "Escape"}));
    EXPECT_EQ(0, mProgram->WaitForExit(std::chrono::seconds(20))) << mProgram->Output();
}

// A program that prints more than a pipe holds between two looks at its window: the window shows
// the state after the last key, painted while nobody read the program's output.
TEST_F(FrameWindowTest, TheWindowShowsTheLastKeysMarkWhileTheProgramPrintsMoreThanAPipeHolds)
{
    Start(LayOutProgram(true), {"QZ_FRAME_PROGRAM_CHATTER=16384"});
    ASSERT_TRUE(mProgram->WaitForLine("FIRST_FRAME", std::chrono::seconds(30))) << mProgram->Output();
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WaitForSettledFullScreen(x, y, width, height)) << width << " x " << height << "\n" << mProgram->Output();
    ASSERT_TRUE(FocusKeyProbe()) << mProgram->Output();

    // Sixteen key reports of 16 KiB each; the digit n marks the probe's n-th tenth (20 pixels
    // from x 40) in white and clears the mark before.
    EXPECT_EQ(0, Tool({"xdotool", "key", "--delay", "50", "1", "2", "3", "4", "5", "6", "7", "8"}));
    const juce::Colour white(255, 255, 255);
    const juce::Colour probe(192, 0, 0);
    juce::Image shot;
    for (int attempt = 0; attempt < 40; ++attempt) {
        shot = Screenshot("digit-" + std::to_string(attempt));
        if (shot.isValid() && shot.getPixelAt(40 + 7 * 20 + 10, 240) == white)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(shot.isValid());
    EXPECT_EQ(Describe(white), Describe(shot.getPixelAt(40 + 7 * 20 + 10, 240))) << "mark of the last key";
    EXPECT_EQ(Describe(probe), Describe(shot.getPixelAt(40 + 6 * 20 + 10, 240))) << "mark of the key before";

    EXPECT_EQ(0, Tool({"xdotool", "key", "Escape"}));
    EXPECT_EQ(0, mProgram->WaitForExit(std::chrono::seconds(20)));
}

TEST_F(FrameWindowTest, AMissingSkinShowsTheStartupAlertAndEndsWithAFailure)
{
    const std::string windowsBefore = VisibleWindows();
    Start(LayOutProgram(false));
    ASSERT_TRUE(AnswerStartupAlert(std::chrono::seconds(30))) << mProgram->Output();
    // A failed start-up is told apart from a normal end.
    EXPECT_EQ(1, mProgram->WaitForExit(std::chrono::seconds(20))) << mProgram->Output();
    EXPECT_EQ(std::string::npos, mProgram->Output().find("FIRST_FRAME"));
    // Nothing of the program is left on the display.
    EXPECT_EQ(windowsBefore, VisibleWindows());
}

} // namespace
