// The program as the run command starts it, under a virtual display (Xvfb) on a PC: its window
// comes up full screen after start-up ran against the simulated unit and board, the exit request
// "NID_APP_EXIT_REQ" (here the global hot key Escape, which the test adds to the program's string
// table) ends it with 0, and without "Skins.xml" start-up fails with the start-up alert and a
// non-zero exit code. Screenshots of a failing test are kept in program_window_screenshots.

#include "ChildProcess.h"
#include "FixtureDir.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

// The program's string table with Escape as the exit request's hot key.
constexpr const char* kStringTablesWithExitKey = R"(<?xml version="1.0" encoding="UTF-8"?>
<StringTables>
  <StringTable ID="|QZFactoryTest">
    <String ID="GHK.NID_APP_EXIT_REQ"><Locale LCID="9">VKEY_ESCAPE</Locale></String>
  </StringTable>
</StringTables>
)";

class ProgramWindowTest : public ::testing::Test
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
            const fs::path kept = fs::path(QZ_PROGRAM_SCREENSHOTS) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
            fs::create_directories(kept);
            for (const auto& shot : mShots)
                fs::copy_file(shot, kept / fs::path(shot).filename(), fs::copy_options::overwrite_existing);
            std::printf("screenshots kept in %s\n", kept.c_str());
        }
        mProgram.reset();
        mXvfb.reset();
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

    void Start(const std::string& program)
    {
        // Everything the program keeps stays in the fixture folder. The X libraries leave
        // allocations behind that the leak checker cannot name: the leak check belongs to the
        // unit tests.
        mProgram = std::make_unique<QZTest::ChildProcess>(
            std::vector<std::string>{program},
            std::vector<std::string>{"DISPLAY=" + mDisplay, "HOME=" + mDir.Path(), "XDG_CONFIG_HOME=" + mDir / "config",
                                     "XDG_DATA_HOME=" + mDir / "data", "QZ_COMMON_DATA_DIR=" + mDir / "common",
                                     "ASAN_OPTIONS=detect_leaks=0"},
            true);
        ASSERT_TRUE(mProgram->Started());
    }

    int Tool(const std::vector<std::string>& argv, std::string* output = nullptr)
    {
        return QZTest::RunTool(argv, mDisplay, output);
    }

    // The geometry of the first window found (polled for up to a minute: start-up pauses three
    // seconds and resolves the unit's MIDI ports first): by exact title, or the program's own (all
    // conditions: the display's own root window matches an empty name too).
    bool WindowGeometry(const std::string& title, int& x, int& y, int& width, int& height)
    {
        const std::vector<std::string> search = title.empty()
            ? std::vector<std::string>{"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(mProgram->Pid()), "--name", ""}
            : std::vector<std::string>{"xdotool", "search", "--name", "^" + title + "$"};
        const auto end = Clock::now() + std::chrono::seconds(60);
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

TEST_F(ProgramWindowTest, TheWindowComesUpFullScreenAndTheExitRequestEndsTheProgramWith0)
{
    Start(LayOutProgram(true));
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WindowGeometry("", x, y, width, height)) << mProgram->Output();
    for (int attempt = 0; attempt < 50 && width != kScreenWidth; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WindowGeometry("", x, y, width, height);
    }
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
    Start(LayOutProgram(false));
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WindowGeometry("Error", x, y, width, height)) << mProgram->Output();
    juce::Image shot;
    for (int attempt = 0; attempt < 30; ++attempt) {
        WindowGeometry("Error", x, y, width, height);
        shot = Screenshot("startup-alert-" + std::to_string(attempt));
        if (shot.isValid() && shot.getPixelAt(x + width / 2, y + height / 4) != juce::Colours::black)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(shot.isValid());
    // Its one button sits in the middle of the bottom row.
    EXPECT_EQ(0, Tool({"xdotool", "mousemove", "--sync", std::to_string(x + width / 2), std::to_string(y + height - 38),
                       "click", "1"}));
    EXPECT_EQ(1, mProgram->WaitForExit(std::chrono::seconds(30))) << mProgram->Output();
}

} // namespace
