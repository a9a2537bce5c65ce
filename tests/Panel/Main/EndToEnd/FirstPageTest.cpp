// The page the program shows first, left alone by the operator: start-up ends with two injected
// Return presses, the second of which hands the buttons page its focus, and a page with the focus
// listens to the unit. Every start must get there (a start that leaves the page deaf never shows
// the labels' "SetEnableMidiInput(true)"), and a button pressed on the unit from then on is judged
// on that page without a tap on the screen. Started again and again (--gtest_repeat).
//
// The press waits for the page to listen: the second Return's click completes a moment after its
// trace line, and a press in between belongs to start-up, not to the page the operator was given.

#include "OperatorPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using QZTest::OperatorPages;

constexpr const char* kStartupKeyTrace = "LDeviceView::ProcessIdle Sending Key: ";
// Deck 1's and deck 2's PLAY/PAUSE labels switched on by the page's focus.
constexpr const char* kListeningTrace = "LMidiCommunicatingTestModuleMultiLookLabel button12PlayPause SetEnableMidiInput(true)";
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
    ASSERT_TRUE(WaitForStandardError(kListeningTrace, 2, std::chrono::seconds(30)))
        << "the first page never listened\n" << StandardError();

    // Pressed and held: the label tests the control (its release would pass it).
    Act("control button player1ButtonGroup button12PlayPause press");
    const juce::Image after = ShotWhen("02-pressed", PlayPauseTesting);
    EXPECT_TRUE(PlayPauseTesting(after)) << "the press was not judged\n" << StandardError();

    EXPECT_EQ(0, EndProgram()) << StandardError();
    EXPECT_EQ(std::vector<std::string>{}, UnexpectedAssertions()) << StandardError();
}

} // namespace
