// The program as the run command starts it, under a virtual display (Xvfb) on a PC: its window
// comes up full screen after start-up ran against the simulated unit and board, the exit request
// "NID_APP_EXIT_REQ" (here the global hot key End, which the test adds to the program's string
// table) ends it with 0, and without "Skins.xml" start-up fails with the start-up alert and a
// non-zero exit code. Screenshots of a failing test are kept in program_window_screenshots.

#include "ProgramFolder.h"
#include "WindowProgramTest.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
// A point of the tab row beside the tabs, drawn in the skin's tab-holder colour.
constexpr int kHolderX = 1000;
constexpr int kHolderY = 30;
const juce::Colour kHolderColour(26, 29, 34);
// Start-up pauses three seconds and resolves the unit's MIDI ports before the window appears.
constexpr std::chrono::seconds kStartupTime(60);

class ProgramWindowTest : public QZTest::WindowProgramTest
{
protected:
    ProgramWindowTest()
        : QZTest::WindowProgramTest(kScreenWidth, kScreenHeight, QZ_PROGRAM_SCREENSHOTS)
    {
    }

    // Everything the program keeps stays in the fixture folder (its common data folder too).
    void StartProgram(bool withSkin)
    {
        Start(QZTest::LayOutProgramFolder(mDir, withSkin ? "" : "Skins.xml", QZTest::kExitKeyRow), {"XDG_DATA_HOME=" + mDir / "data", "QZ_COMMON_DATA_DIR=" + mDir / "common"});
    }
};

TEST_F(ProgramWindowTest, TheWindowComesUpFullScreenAndTheExitRequestEndsTheProgramWith0)
{
    StartProgram(true);
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WaitForFullScreen(x, y, width, height, kStartupTime)) << mProgram->Output();
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(kScreenWidth, width);
    EXPECT_EQ(kScreenHeight, height);
    // The main control's tree is drawn.
    juce::Image shot;
    for (int attempt = 0; attempt < 20; ++attempt) {
        shot = Screenshot("main-window-" + std::to_string(attempt));
        if (shot.isValid() && shot.getPixelAt(kHolderX, kHolderY) == kHolderColour)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(shot.isValid());
    EXPECT_EQ(kHolderColour.toDisplayString(false), shot.getPixelAt(kHolderX, kHolderY).toDisplayString(false));

    Tool({"xdotool", "mousemove", "--sync", "100", "100", "click", "1"});
    EXPECT_EQ(0, Tool({"xdotool", "key", "End"}));
    EXPECT_EQ(0, mProgram->WaitForExit(std::chrono::seconds(30))) << mProgram->Output();
}

TEST_F(ProgramWindowTest, WithoutASkinStartupFailsWithTheAlertAndANonZeroExit)
{
    StartProgram(false);
    ASSERT_TRUE(AnswerStartupAlert(kStartupTime)) << mProgram->Output();
    EXPECT_EQ(1, mProgram->WaitForExit(std::chrono::seconds(30))) << mProgram->Output();
}

} // namespace
