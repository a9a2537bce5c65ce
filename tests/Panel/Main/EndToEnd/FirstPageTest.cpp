// The page the program shows first, left alone by the operator: once start-up is done (its two
// Return presses made), a button pressed on the unit is judged on that page without a tap on the
// screen. Started again and again (--gtest_repeat), every start must judge the press: a start
// that leaves the page deaf shows no "SetEnableMidiInput(true)" and leaves the pressed control's
// label untested.

#include "OperatorPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using QZTest::OperatorPages;

constexpr const char* kStartupKeyTrace = "LDeviceView::ProcessIdle Sending Key: ";
constexpr const char* kListeningTrace = "SetEnableMidiInput(true)";
// Deck 1's PLAY/PAUSE label on the buttons page (the skin's place for it), and the look of a
// control under test.
constexpr int kPlayPauseLeft = 16;
constexpr int kPlayPauseTop = 506;
constexpr int kPlayPauseWidth = 108;
constexpr int kPlayPauseHeight = 40;
constexpr juce::uint32 kTestingColour = 0xFFC89A10;

// Whether most of the label shows the testing look (its text and any mark aside).
bool PlayPauseTesting(const juce::Image& shot)
{
    int testing = 0;
    for (int y = kPlayPauseTop; y < kPlayPauseTop + kPlayPauseHeight; ++y)
        for (int x = kPlayPauseLeft; x < kPlayPauseLeft + kPlayPauseWidth; ++x)
            testing += shot.getPixelAt(x, y).getARGB() == kTestingColour ? 1 : 0;
    return testing > kPlayPauseWidth * kPlayPauseHeight / 2;
}

class ProgramFirstPage : public QZTest::ProgramRun
{
};

TEST_F(ProgramFirstPage, JudgesAButtonPressedOnTheUnitWithoutATapOnTheScreen)
{
    StartProgram();
    // The buttons page is shown first; start-up ends with the second injected Return.
    const int uiGroup = 0;
    ASSERT_TRUE(WaitForStandardError(kStartupKeyTrace, 2, std::chrono::seconds(60))) << StandardError();
    const juce::Image before = ShotWhen("01-first-page", [&](const juce::Image& shot) {
        return OperatorPages::GroupShown(shot, uiGroup);
    });
    ASSERT_TRUE(OperatorPages::GroupShown(before, uiGroup)) << "the buttons page is not shown";
    ASSERT_FALSE(PlayPauseTesting(before));

    // Pressed and held: the label tests the control (its release would pass it).
    Act("control button player1ButtonGroup button12PlayPause press");
    const juce::Image after = ShotWhen("02-pressed", PlayPauseTesting);
    EXPECT_TRUE(PlayPauseTesting(after)) << "the press was not judged";
    EXPECT_NE(std::string::npos, StandardError().find(kListeningTrace)) << "the first page never listened";

    EXPECT_EQ(0, EndProgram()) << StandardError();
    EXPECT_EQ(std::vector<std::string>{}, UnexpectedAssertions()) << StandardError();
}

} // namespace
