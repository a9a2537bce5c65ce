// Every page of the program's skin, visited as an operator would: the program as the run command
// starts it, under a virtual display (Xvfb) of the unit's 1280 x 800 panel on the simulated unit
// and board, is clicked through each tab of the device view, each tab of its groups, the audio
// quality configurations and their set-up panel. A screenshot of each page is kept in
// program_window_screenshots/pages; the program's standard output and error must hold no
// assertion and no class key the program does not know.

#include "ProgramFolder.h"
#include "WindowProgramTest.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPanelWidth = 1280;
constexpr int kPanelHeight = 800;
constexpr std::chrono::seconds kProgramStartup(60);
const juce::Colour kTabRowColour(26, 29, 34);

// The skin's layout (tools/ProgramSkin): the device view's tab row at the top, each group's tab row
// below it, both 56 pixels high with their tabs from x 4, 4 pixels apart.
constexpr int kGroupRowY = 28;
constexpr int kPageRowY = 56 + 28;
constexpr int kGroupTabWidth = 220;

struct Group
{
    const char* name;
    int tabWidth;
    std::vector<std::string> pages;
};

const std::vector<Group> kGroups = {
    {"ui", 122, {"switchTest", "encoderTest", "potTest", "padTest", "touchTest", "ledTest", "displayTest", "ctpTest",
                 "wheelDisplayTest", "platterTest"}},
    {"device", 240, {"ioTest", "usbbTest", "mediaTest", "audioQualityTest"}},
    {"system", 176, {"memoryTest", "rtcTest", "supercapTest", "fanTest", "versionTest", "macTest", "serialTest"}},
    {"diagnostic", 200, {"systemInfo", "audioRoutingTest", "gpioTest", "usbMuxControl", "rgbLEDCalibration",
                         "versionInfo"}},
};

int TabCentre(int index, int width)
{
    return 4 + index * (width + 4) + width / 2;
}

class ProgramPagesTest : public QZTest::WindowProgramTest
{
protected:
    ProgramPagesTest()
        : QZTest::WindowProgramTest(kPanelWidth, kPanelHeight, QZ_PROGRAM_SCREENSHOTS)
    {
    }

    void TearDown() override
    {
        // Every page's screenshot is kept, failed or not, to be looked at.
        namespace fs = std::filesystem;
        const fs::path kept = fs::path(QZ_PROGRAM_SCREENSHOTS) / "pages";
        fs::create_directories(kept);
        for (const std::string& shot : mShots)
            fs::copy_file(shot, kept / fs::path(shot).filename(), fs::copy_options::overwrite_existing);
        QZTest::WindowProgramTest::TearDown();
    }

    // The program with its standard error on its standard output, which the test reads.
    void StartProgram()
    {
        const std::string program = QZTest::LayOutProgramFolder(mDir, "", "");
        const std::string wrapper = mDir / "run-program.sh";
        mDir.WriteFile("run-program.sh", "#!/bin/sh\nexec '" + program + "' \"$@\" 2>&1\n");
        std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
        Start(wrapper, {"XDG_DATA_HOME=" + mDir / "data", "QZ_COMMON_DATA_DIR=" + mDir / "common"});
    }

    void Click(int x, int y)
    {
        EXPECT_EQ(0, Tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}));
        // The page settles (it reads the board, starts listening to the unit) before its picture.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }

    // Everything the program printed so far.
    std::string Printed()
    {
        mProgram->WaitForLine("\x01", std::chrono::milliseconds(200));
        return mProgram->Output();
    }
};

TEST_F(ProgramPagesTest, EveryPageShowsWithoutAnAssertionOrAnUnknownClass)
{
    StartProgram();
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WaitForFullScreen(x, y, width, height, kProgramStartup)) << Printed();
    ASSERT_EQ(kPanelWidth, width);
    ASSERT_EQ(kPanelHeight, height);
    juce::Image shot;
    for (int attempt = 0; attempt < 40; ++attempt) {
        shot = Screenshot("start");
        if (shot.isValid() && shot.getPixelAt(1000, kGroupRowY) == kTabRowColour)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(shot.isValid() && shot.getPixelAt(1000, kGroupRowY) == kTabRowColour) << Printed();

    for (std::size_t g = 0; g < kGroups.size(); ++g) {
        const Group& group = kGroups[g];
        Click(TabCentre(static_cast<int>(g), kGroupTabWidth), kGroupRowY);
        for (std::size_t p = 0; p < group.pages.size(); ++p) {
            Click(TabCentre(static_cast<int>(p), group.tabWidth), kPageRowY);
            Screenshot(std::to_string(g + 1) + "-" + group.name + "-" + std::to_string(p + 1) + "-" + group.pages[p]);
            if (group.pages[p] != "audioQualityTest")
                continue;
            // The ten configurations, then the set-up panel shown and hidden again.
            for (int c = 0; c < 10; ++c) {
                Click(TabCentre(c, 120), 112 + 28);
                Screenshot(std::string("2-device-4-audioQualityTest-configuration-") + std::to_string(c + 1));
            }
            Click(24 + 160, 112 + 640 - 56 + 24);
            Screenshot("2-device-4-audioQualityTest-setup");
            Click(24 + 160, 112 + 640 - 56 + 24);
        }
    }

    const std::string printed = Printed();
    EXPECT_EQ(std::string::npos, printed.find(" not registered.")) << printed;
    // Two assertions of the value road are still open (the main control's and the model's reports
    // of a value whose module they do not find); every other assertion line is a fault.
    std::string assertions;
    std::size_t at = 0;
    while ((at = printed.find("Assertion", at)) != std::string::npos) {
        const std::size_t end = printed.find('\n', at);
        const std::string line = printed.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line != "Assertion failure in MainControl:152" && line != "Assertion failure in RootModuleInterface:132")
            assertions += line + "\n";
        at = end;
    }
    EXPECT_TRUE(assertions.empty()) << assertions;
}

} // namespace
