/*
 * Shows the display page and drives its display test view by encoder turns and direct calls,
 * reading back the step, the backlight file, the overlay's look and the verification panel as one
 * string. ShowDisplay must run first in each test, since it fills mView and mOverlay. Tick
 * advances the clock in milliseconds, which the 50 ms restore after the last step relies on.
 */
#include "Panel/UI/VK20Common/DisplayTestView.h"

#include "UIPagesFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using QZTest::kBacklightFile;
using QZTest::kDisplayPage;
namespace DisplayTexts = QZ::DisplayTestViewTexts;

class DisplayTestViewTest : public QZTest::UIPagesTest
{
protected:
    // edit changes the skin before the pages are built. False comes back when the pages or the
    // view are missing, while a missing overlay still succeeds with mOverlay empty.
    bool ShowDisplay(const std::function<void(QZTest::SkinControl&)>& edit = {})
    {
        if (!ShowPages(kDisplayPage, edit))
            return false;
        mView = Find<QZ::LDisplayTestView>("viewDevice/displayTest");
        mOverlay = Find<QZ::LControl>("displayTest");
        Model().Settle();
        return static_cast<bool>(mView);
    }
    // The level in the backlight file (the XQ36 of PCB revision C: 0 to 120).
    std::string Backlight()
    {
        std::string level = Board().ReadFile(kBacklightFile);
        // Trailing newlines are dropped so that the file's "120\n" reads as "120".
        while (!level.empty() && level.back() == '\n')
            level.pop_back();
        return level;
    }
    bool PanelShown() { return Find<QZ::LControl>("viewDevice/displayTest/manualVerificationTest")->IsVisible(false); }
    // "<step> <backlight> <overlay look or -> <panel shown>"
    std::string State()
    {
        // Without a visible overlay the third field is "-", and the last field is empty unless the
        // panel shows, so most expected strings end in a space.
        return std::to_string(mView->GetCurrentStep()) + " " + Backlight() + " " +
               (mOverlay && mOverlay->IsVisible(false) ? std::to_string(mOverlay->GetActiveLookIndex()) : "-") + " " +
               (PanelShown() ? "panel" : "");
    }

    QZ::RCPtr<QZ::LDisplayTestView> mView;
    QZ::RCPtr<QZ::LControl> mOverlay;
};

TEST_F(DisplayTestViewTest, TurnsStepThroughPicturesBacklightAndQuestion)
{
    ASSERT_TRUE(ShowDisplay()) << SkinError();
    EXPECT_EQ("displayButton", FocusedName());
    EXPECT_EQ(100, mView->GetInitialBrightness());
    EXPECT_EQ("0 120 - ", State());
    struct Step
    {
        int turn;
        const char* state;
    };
    // Full backlight is level 120, a quarter 30; step 5 brings the start value back 50 ms later.
    const Step steps[] = {{-1, "0 120 - "}, {1, "1 120 0 "}, {1, "2 120 1 "}, {1, "3 120 2 "}, {1, "4 30 3 "},
                          {1, "5 120 - panel"}, {1, "5 120 - panel"}, {-1, "4 30 3 "}, {-1, "3 120 2 "},
                          {-1, "2 120 1 "}, {-1, "1 120 0 "}, {-1, "0 120 - "}, {-1, "0 120 - "}};
    // Row 5 is the first turn onto step 5, so the question picture is taken once. Rows 0, 6 and 12
    // turn past either end and change nothing.
    int index = 0;
    for (const Step& step : steps)
    {
        ASSERT_TRUE(Turn(step.turn)) << index;
        // 60 ms outlasts the 50 ms restore, so each row sees the settled level.
        Tick(60);
        EXPECT_EQ(step.state, State()) << "step " << index;
        const int look = mView->GetCurrentStep() - 1;
        if (step.turn > 0 && look >= 0 && look < 4)
        {
            const auto picture = Picture("picture " + std::to_string(look));
            EXPECT_EQ(QZTest::kOverlayLooks[look], Pixel(picture, 240, 160));
            EXPECT_EQ(QZTest::kOverlayLooks[look], Pixel(picture, 5, 315));
        }
        if (index == 5)
        {
            const auto picture = Picture("question");
            EXPECT_EQ(QZTest::kUIPageColour, Pixel(picture, 300, 30));
        }
        ++index;
    }
}

TEST_F(DisplayTestViewTest, StartValueComesBackFiftyMillisecondsAfterTheLastStep)
{
    ASSERT_TRUE(ShowDisplay()) << SkinError();
    // Step 4 sets level 30. The encoder step to 5 shows the panel, while 30 holds until the
    // restore fires at exactly 50 ms.
    mView->ShowStep(4);
    mView->ApplyEncoderStep(true);
    EXPECT_EQ("5 30 - panel", State());
    EXPECT_TRUE(mView->IsBrightnessRestorePending());
    Tick(49);
    EXPECT_EQ("30", Backlight());
    Tick(1);
    EXPECT_EQ("120", Backlight());
    EXPECT_FALSE(mView->IsBrightnessRestorePending());
    EXPECT_EQ(0, mView->GetIdleRequests());
}

// Going back from the question within 50 ms: the quarter backlight of step 4 stays.
TEST_F(DisplayTestViewTest, AStepCancelsTheDelayedChangeStillWaiting)
{
    ASSERT_TRUE(ShowDisplay()) << SkinError();
    mView->ShowStep(4);
    mView->ApplyEncoderStep(true);
    Tick(10);
    // Turning back at 10 ms drops the pending restore, so step 4's level of 30 stays.
    mView->ApplyEncoderStep(false);
    EXPECT_FALSE(mView->IsBrightnessRestorePending());
    EXPECT_EQ(0, mView->GetIdleRequests());
    Tick(100);
    EXPECT_EQ("4 30 3 ", State());
}

TEST_F(DisplayTestViewTest, ResetFromAnyStepGoesBackToTheStartAtOnce)
{
    ASSERT_TRUE(ShowDisplay()) << SkinError();
    for (int step = 1; step <= DisplayTexts::kLastStep; ++step)
    {
        // Every step, step 4's lowered level included, goes back at once to step 0 at 120 with no
        // restore pending.
        mView->ShowStep(step);
        mView->ResetTest();
        EXPECT_EQ("0 120 - ", State()) << step;
        EXPECT_FALSE(mView->IsBrightnessRestorePending()) << step;
    }
    Model().Settle();
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mView->GetTestResult());
}

TEST_F(DisplayTestViewTest, StartValueIsReadOnce)
{
    // 60 is half of 120, so the view reports 50. The later 90 is ignored because step 0 restores
    // the value read when the page was shown.
    Board().WriteFile(kBacklightFile, "60");
    ASSERT_TRUE(ShowDisplay()) << SkinError();
    EXPECT_EQ(50, mView->GetInitialBrightness());
    Board().WriteFile(kBacklightFile, "90");
    mView->ShowStep(1);
    mView->ShowStep(0);
    EXPECT_EQ("60", Backlight());
}

TEST_F(DisplayTestViewTest, UnreadableBacklightStartsFromFull)
{
    // With the file gone the start counts as 100, and step 0 writes 120.
    std::remove(Board().Path(kBacklightFile).c_str());
    ASSERT_TRUE(ShowDisplay()) << SkinError();
    EXPECT_EQ(100, mView->GetInitialBrightness());
    mView->ShowStep(4);
    mView->ShowStep(0);
    EXPECT_EQ("120", Backlight());
}

TEST_F(DisplayTestViewTest, WithoutTheOverlayNoStepChanges)
{
    // Popping main's last child removes the overlay. The turn then fires the assertion, keeps step
    // 0 and leaves the backlight alone.
    ASSERT_TRUE(ShowDisplay([](QZTest::SkinControl& main) { main.children.pop_back(); })) << SkinError();
    ASSERT_FALSE(mOverlay);
    QZTest::AssertionRecorder assertions;
    ASSERT_TRUE(Turn(1));
    EXPECT_EQ(0, mView->GetCurrentStep());
    EXPECT_TRUE(assertions.Fired(DisplayTexts::kSourcePath, DisplayTexts::kLineNoOverlay));
    EXPECT_EQ("120", Backlight());
}

} // namespace
