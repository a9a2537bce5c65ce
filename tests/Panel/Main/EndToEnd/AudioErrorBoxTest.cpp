// The audio quality page's error box in the whole program: with the unit's sound card refusing to
// open, START ends in the box over the page, its CLOSE button takes it away, and the page answers
// taps again (its configuration tabs and START). The box runs a modal loop of its own: a box that
// does not show leaves the operator with a screen that ignores every tap.

#include "OperatorPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using QZTest::OperatorPages;

class ProgramAudioErrorBox : public QZTest::ProgramRun
{
protected:
    // The box's frame over the page's middle (the skin's box is 800 x 400 at 240, 200), clear of
    // its texts, and the page's own background there.
    static bool BoxShown(const juce::Image& shot) { return OperatorPages::AudioErrorCloseShown(shot); }
    static bool StartShown(const juce::Image& shot) { return OperatorPages::AudioStartShown(shot); }
};

TEST_F(ProgramAudioErrorBox, ShowsOverThePageAndClosesWithItsButton)
{
    StartProgram({"fault audio-card-busy"});
    OperatorPages pages(*this);
    const OperatorPages::Page& page = OperatorPages::AudioPage();
    pages.ShowAudioPage(page, "01-audio-page");
    ASSERT_TRUE(StartShown(ShotWhen("02-start", StartShown))) << "the page offers no START";

    pages.TapOnPage(OperatorPages::kAudioStartX + 120, OperatorPages::kAudioStartY + 24);
    ASSERT_TRUE(BoxShown(ShotWhen("03-error-box", BoxShown))) << "no error box over the page";

    Tap(OperatorPages::kAudioErrorCloseX, OperatorPages::kAudioErrorCloseY);
    const juce::Image closed = ShotWhen("04-closed", [](const juce::Image& shot) { return !BoxShown(shot); });
    EXPECT_FALSE(BoxShown(closed)) << "CLOSE left the box";

    // The page answers again: another configuration's tab is selected and offers START.
    const int configuration = 3;
    pages.TapOnPage(OperatorPages::TabLeft(configuration, OperatorPages::kAudioTabWidth)
            + OperatorPages::kAudioTabWidth / 2,
        OperatorPages::kRowHeight / 2);
    EXPECT_TRUE(StartShown(ShotWhen("05-configuration-4", StartShown))) << "the page does not answer taps";
    pages.TapOnPage(OperatorPages::kAudioStartX + 120, OperatorPages::kAudioStartY + 24);
    EXPECT_TRUE(BoxShown(ShotWhen("06-error-box-again", BoxShown))) << "START does not answer after the box";
    Tap(OperatorPages::kAudioErrorCloseX, OperatorPages::kAudioErrorCloseY);
    ShotWhen("07-closed-again", [](const juce::Image& shot) { return !BoxShown(shot); });

    EXPECT_EQ(0, EndProgram()) << StandardError();
}

} // namespace
