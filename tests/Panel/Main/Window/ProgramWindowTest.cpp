// The program as the run command starts it, under a virtual display (Xvfb) on a PC: its window
// comes up full screen after start-up ran against the simulated unit and board, the exit request
// "NID_APP_EXIT_REQ" (here the global hot key Escape, which the test adds to the program's string
// table) ends it with 0, and without "Skins.xml" start-up fails with the start-up alert and a
// non-zero exit code. Screenshots of a failing test are kept in program_window_screenshots.

#include "WindowProgramTest.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Start-up pauses three seconds and resolves the unit's MIDI ports before the window appears.
constexpr std::chrono::seconds kStartupTime(60);

// The program's string table with Escape as the exit request's hot key.
constexpr const char* kStringTablesWithExitKey = R"(<?xml version="1.0" encoding="UTF-8"?>
<StringTables>
  <StringTable ID="|QZFactoryTest">
    <String ID="GHK.NID_APP_EXIT_REQ"><Locale LCID="9">VKEY_ESCAPE</Locale></String>
  </StringTable>
</StringTables>
)";

class ProgramWindowTest : public QZTest::WindowProgramTest
{
protected:
    ProgramWindowTest()
        : QZTest::WindowProgramTest(kScreenWidth, kScreenHeight, QZ_PROGRAM_SCREENSHOTS)
    {
    }

    // The program's folder as the build makes it (executable, device-control library, Resources),
    // copied into the fixture; Skins.xml left out when asked.
    std::string LayOutProgram(bool withSkin)
    {
        const fs::path folder = mDir.MakeDir("program");
        const fs::path built = fs::path(QZ_PROGRAM).parent_path();
        fs::copy_file(QZ_PROGRAM, folder / "QZFactoryTest");
        fs::copy_file(QZ_DEVICE_CONTROL_LIBRARY, folder / fs::path(QZ_DEVICE_CONTROL_LIBRARY).filename());
        fs::create_directories(folder / "Resources");
        for (const auto& entry : fs::directory_iterator(built / "Resources"))
            if (withSkin || entry.path().filename() != "Skins.xml")
                fs::copy_file(entry.path(), folder / "Resources" / entry.path().filename());
        mDir.WriteFile("program/Resources/StringTables.xml", kStringTablesWithExitKey);
        return (folder / "QZFactoryTest").string();
    }

    // Everything the program keeps stays in the fixture folder (its common data folder too).
    void StartProgram(bool withSkin)
    {
        Start(LayOutProgram(withSkin), {"XDG_DATA_HOME=" + mDir / "data", "QZ_COMMON_DATA_DIR=" + mDir / "common"});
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
    // The main control's background is drawn.
    juce::Image shot;
    for (int attempt = 0; attempt < 20; ++attempt) {
        shot = Screenshot("main-window-" + std::to_string(attempt));
        if (shot.isValid() && shot.getPixelAt(kScreenWidth / 2, kScreenHeight / 2) == juce::Colour(32, 32, 32))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(shot.isValid());
    EXPECT_EQ(juce::Colour(32, 32, 32).toDisplayString(false),
              shot.getPixelAt(kScreenWidth / 2, kScreenHeight / 2).toDisplayString(false));

    Tool({"xdotool", "mousemove", "--sync", "100", "100", "click", "1"});
    EXPECT_EQ(0, Tool({"xdotool", "key", "Escape"}));
    EXPECT_EQ(0, mProgram->WaitForExit(std::chrono::seconds(30))) << mProgram->Output();
}

TEST_F(ProgramWindowTest, WithoutASkinStartupFailsWithTheAlertAndANonZeroExit)
{
    StartProgram(false);
    ASSERT_TRUE(AnswerStartupAlert(kStartupTime)) << mProgram->Output();
    EXPECT_EQ(1, mProgram->WaitForExit(std::chrono::seconds(30))) << mProgram->Output();
}

} // namespace
