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
// A selected tab button (and the focused one) is framed in white; the others are not.
const juce::Colour kSelectedFrame(255, 255, 255);
// The audio quality test's set-up panel over the page's own colour.
const juce::Colour kPageColour(38, 43, 51);
const juce::Colour kSetUpColour(46, 52, 61);

// The skin's layout (tools/ProgramSkin): the device view's tab row at the top, each group's tab row
// below it, and the audio quality test's configuration tabs below that; each row 56 pixels high
// with its 48-pixel tabs from x 4, 4 pixels apart.
constexpr int kGroupRowY = 28;
constexpr int kPageRowY = 56 + 28;
constexpr int kConfigurationRowY = 112 + 28;
constexpr int kGroupTabWidth = 220;
constexpr int kConfigurationTabWidth = 120;
constexpr int kConfigurations = 10;
// The set-up button at the bottom left of the audio quality page, and a point of the set-up panel.
constexpr int kSetUpButtonX = 24 + 160;
constexpr int kSetUpButtonY = 112 + 640 - 56 + 24;
constexpr int kSetUpPanelX = 1240;
constexpr int kSetUpPanelY = 560;

// The one page that is no test: its tab button shows no selection.
const std::string kPageWithoutResult = "versionInfo";
// The pages' area, between the tab rows and the status row.
constexpr int kPageTop = 112;
constexpr int kPageBottom = 752;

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

// A tab of a row: its index, its width and the row's middle.
struct Tab
{
    int index;
    int width;
    int rowY;

    int Left() const { return 4 + index * (width + 4); }
    int Centre() const { return Left() + width / 2; }
};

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
        for (const std::string& shot : mPageShots)
            fs::copy_file(shot, kept / fs::path(shot).filename(), fs::copy_options::overwrite_existing);
        QZTest::WindowProgramTest::TearDown();
    }

    // The program with its standard error on its standard output, which the test reads.
    void StartProgram()
    {
        // The exit key only added: the test ends the program as a PC's window is closed, so that
        // its simulated unit and board go down and leave nothing behind on this machine.
        const std::string program = QZTest::LayOutProgramFolder(mDir, "", QZTest::kExitKeyRow);
        const std::string wrapper = mDir / "run-program.sh";
        mDir.WriteFile("run-program.sh", "#!/bin/sh\nexec '" + program + "' \"$@\" 2>&1\n");
        std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
        Start(wrapper, {"XDG_DATA_HOME=" + mDir / "data", "QZ_COMMON_DATA_DIR=" + mDir / "common"});
    }

    void Click(int x, int y)
    {
        EXPECT_EQ(0, Tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}));
    }

    static bool Framed(const juce::Image& shot, const Tab& tab)
    {
        return shot.isValid() && shot.getPixelAt(tab.Left() + 1, tab.rowY) == kSelectedFrame;
    }

    // Whether the pages' area of two screenshots differs (sampled every 8 pixels).
    static bool PageChanged(const juce::Image& before, const juce::Image& after)
    {
        if (!before.isValid() || !after.isValid())
            return false;
        for (int y = kPageTop; y < kPageBottom; y += 8)
            for (int x = 0; x < kPanelWidth; x += 8)
                if (before.getPixelAt(x, y) != after.getPixelAt(x, y))
                    return true;
        return false;
    }

    // Screenshots until the condition holds, within five seconds; then, after the time the page
    // takes to settle (it reads the board, starts listening to the unit, fills its texts), the one
    // kept under the name given.
    template <class Condition>
    juce::Image ShotWhen(const std::string& name, Condition condition)
    {
        juce::Image shot;
        for (int attempt = 0; attempt < 20; ++attempt) {
            shot = Screenshot(name + "-" + std::to_string(attempt));
            if (condition(shot))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        shot = Screenshot(name + "-settled");
        const std::string kept = mDir / (name + ".png");
        std::filesystem::copy_file(mShots.back(), kept, std::filesystem::copy_options::overwrite_existing);
        mPageShots.push_back(kept);
        return shot;
    }

    // Clicks a tab; its page is shown when the pages' area changed (unless the page was shown
    // already: no tab before it), the tab is framed as selected (unless its page has no result to
    // show) and the row's tab selected before it no longer is. The page's screenshot, which the next
    // page is compared with.
    juce::Image SelectTab(const Tab& tab, const Tab* before, const std::string& name, bool framed = true)
    {
        Click(tab.Centre(), tab.rowY);
        const juce::Image previous = mLastPage;
        const auto shown = [&](const juce::Image& s) {
            return (before == nullptr || (PageChanged(previous, s) && !Framed(s, *before))) && (!framed || Framed(s, tab));
        };
        mLastPage = ShotWhen(name, shown);
        if (framed) {
            EXPECT_TRUE(Framed(mLastPage, tab)) << name << ": the tab is not selected";
        }
        if (before != nullptr) {
            EXPECT_TRUE(PageChanged(previous, mLastPage)) << name << ": the page did not change";
            EXPECT_FALSE(Framed(mLastPage, *before)) << name << ": the tab before is still selected";
        }
        return mLastPage;
    }

    // Clicks the set-up button; the set-up panel shows or hides.
    void ToggleSetUp(bool shown, const std::string& name)
    {
        Click(kSetUpButtonX, kSetUpButtonY);
        const juce::Colour expected = shown ? kSetUpColour : kPageColour;
        mLastPage = ShotWhen(
            name, [&](const juce::Image& s) { return s.isValid() && s.getPixelAt(kSetUpPanelX, kSetUpPanelY) == expected; });
        EXPECT_EQ(expected, mLastPage.getPixelAt(kSetUpPanelX, kSetUpPanelY)) << name;
    }

    // Everything the program printed so far.
    std::string Printed()
    {
        mProgram->WaitForLine("\x01", std::chrono::milliseconds(200));
        return mProgram->Output();
    }

    std::vector<std::string> mPageShots;
    juce::Image mLastPage;
};

TEST_F(ProgramPagesTest, EveryPageShowsWithoutAnAssertionOrAnUnknownClass)
{
    StartProgram();
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WaitForFullScreen(x, y, width, height, kProgramStartup)) << Printed();
    ASSERT_EQ(kPanelWidth, width);
    ASSERT_EQ(kPanelHeight, height);
    mLastPage = ShotWhen("start", [](const juce::Image& s) {
        return s.isValid() && s.getPixelAt(1000, kGroupRowY) == kTabRowColour;
    });
    ASSERT_TRUE(mLastPage.isValid() && mLastPage.getPixelAt(1000, kGroupRowY) == kTabRowColour) << Printed();

    for (std::size_t g = 0; g < kGroups.size(); ++g) {
        const Group& group = kGroups[g];
        const Tab groupTab{static_cast<int>(g), kGroupTabWidth, kGroupRowY};
        const Tab groupBefore{static_cast<int>(g) - 1, kGroupTabWidth, kGroupRowY};
        // The first group is shown at the start.
        if (g > 0)
            SelectTab(groupTab, &groupBefore, std::to_string(g + 1) + "-" + group.name);
        for (std::size_t p = 0; p < group.pages.size(); ++p) {
            const std::string name = std::to_string(g + 1) + "-" + group.name + "-" + std::to_string(p + 1) + "-" + group.pages[p];
            const Tab pageTab{static_cast<int>(p), group.tabWidth, kPageRowY};
            const Tab pageBefore{static_cast<int>(p) - 1, group.tabWidth, kPageRowY};
            // A group's first page is shown with its group.
            SelectTab(pageTab, p == 0 ? nullptr : &pageBefore, name, group.pages[p] != kPageWithoutResult);
            if (group.pages[p] != "audioQualityTest")
                continue;
            // Each configuration; then the set-up panel toggled with its button and back.
            juce::Image last;
            for (int c = 0; c < kConfigurations; ++c) {
                const Tab configuration{c, kConfigurationTabWidth, kConfigurationRowY};
                const Tab configurationBefore{c - 1, kConfigurationTabWidth, kConfigurationRowY};
                last = SelectTab(configuration, c == 0 ? nullptr : &configurationBefore,
                                 name + "-configuration-" + std::to_string(c + 1));
            }
            const bool shown = last.getPixelAt(kSetUpPanelX, kSetUpPanelY) == kSetUpColour;
            ToggleSetUp(!shown, name + "-setup-" + (shown ? "hidden" : "shown"));
            ToggleSetUp(shown, name + "-setup-" + (shown ? "shown" : "hidden") + "-again");
        }
    }

    const std::string printed = Printed();
    EXPECT_EQ(std::string::npos, printed.find(" not registered.")) << printed;
    // Every assertion line is a fault.
    std::string assertions;
    std::size_t at = 0;
    while ((at = printed.find("Assertion", at)) != std::string::npos) {
        const std::size_t end = printed.find('\n', at);
        assertions += printed.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
        at = end;
    }
    EXPECT_TRUE(assertions.empty()) << assertions;

    EXPECT_EQ(0, Tool({"xdotool", "key", "End"}));
    EXPECT_EQ(0, mProgram->WaitForExit(std::chrono::seconds(30))) << Printed();
}

} // namespace
