/*
 * Tests how the touch-panel page steps through its follow-finger and match-finger sub-tests, from
 * encoder turns and from the results written into the model. The fixture shows the touch-panel
 * page of the UI pages window, finds the page and both sub-test views, and lets the model settle.
 * Shown() turns the page's state into one short text, so each test can compare it with a table of
 * expected texts. Results written at the sub-tests' ids move the page on and make up its combined
 * result.
 */
#include "Panel/UI/VK20Common/CTPTestView.h"

#include "UIPagesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZTest::kTouchPanelPage;

class CTPTestViewTest : public QZTest::UIPagesTest
{
protected:
    // `edit` may change the skin tree before it is read. The two sub-test views are found by bare
    // name and stay null when the skin lacks them. The result is false when the skin fails or no
    // page is found.
    bool ShowTouchPanel(const std::function<void(QZTest::SkinControl&)>& edit = {})
    {
        if (!ShowPages(kTouchPanelPage, edit))
            return false;
        mPage = Find<QZ::LCTPTestView>("viewDevice/ctpTest");
        mFollow = Find<QZ::LFollowFingerTestView>("followFingerTest");
        mMatch = Find<QZ::LMatchFingerTestView>("matchFingerTest");
        Model().Settle();
        return static_cast<bool>(mPage);
    }
    // The state and which sub-test view is shown, as one text ("1 ff" ...).
    std::string Shown() const
    {
        // The current sub-test index comes first, then a suffix for each visible view: index 1
        // with the follow view visible gives "1 ff".
        std::string text = std::to_string(mPage->GetCurrentSubTest());
        // The null checks cover skins without a view, as in
        // WithoutAFollowFingerViewThePageIsUntestedAndStillSteps.
        if (mFollow && mFollow->IsVisible(false))
            text += " ff";
        if (mMatch && mMatch->IsVisible(false))
            text += " mf";
        return text;
    }
    // The follow-finger verdict lives at its verdict panel's first id, while the match-finger
    // result lives at the match view's own id.
    std::int32_t FollowVerdictID() { return FirstID(mFollow->GetManualVerificationTest().Get()); }
    std::int32_t MatchID() { return FirstID(static_cast<IMatchFingerTest*>(mMatch.Get())); }

    QZ::RCPtr<QZ::LCTPTestView> mPage;
    QZ::RCPtr<QZ::LFollowFingerTestView> mFollow;
    QZ::RCPtr<QZ::LMatchFingerTestView> mMatch;
};

TEST_F(CTPTestViewTest, TurnsOfTheControlSurfaceStepThroughTheTable)
{
    ASSERT_TRUE(ShowTouchPanel()) << SkinError();
    ASSERT_EQ(0, Unit().mResolved);
    EXPECT_EQ("ctpButton", FocusedName());
    EXPECT_EQ("0", Shown()) << "binding hides both sub-test views";
    struct Step
    {
        int turn;
        const char* shown;
    };
    // Back at the page stays; forward wraps from the match-finger test to the page.
    const Step steps[] = {{-1, "0"}, {1, "1 ff"}, {1, "2 mf"}, {1, "0"}, {1, "1 ff"}, {-1, "0"},
                          {1, "1 ff"}, {1, "2 mf"}, {-1, "1 ff"}, {-1, "0"}, {-1, "0"}};
    // The index only labels failures and picks the third step, the first "2 mf", for the picture.
    int index = 0;
    for (const Step& step : steps)
    {
        ASSERT_TRUE(Turn(step.turn)) << index;
        EXPECT_EQ(step.shown, Shown()) << "step " << index;
        if (index == 2)
            Picture("match-finger shown");
        ++index;
    }
    // Several turns in a row are applied in the order they were sent.
    ASSERT_TRUE(Turn(5));
    // The table ends at "0", so five forward steps go 1, 2, 0, 1, 2 and end at "2 mf".
    EXPECT_EQ("2 mf", Shown());
}

TEST_F(CTPTestViewTest, EncoderIsHeardOnlyWhileThePageHasOrContainsTheFocus)
{
    ASSERT_TRUE(ShowTouchPanel([](QZTest::SkinControl& main) {
        // children[0] is viewDevice, so the new button is a sibling of the page, outside it.
        main.children[0].Add(QZTest::PageButton("outsideButton"));
    })) << SkinError();
    Find<QZ::LControl>("viewDevice/ctpTest/ctpButton")->SetFocus();
    ASSERT_TRUE(Turn(1));
    EXPECT_EQ("1 ff", Shown());
    // The focus moves to a button beside the page: the page stops listening.
    Find<QZ::LControl>("viewDevice/outsideButton")->SetFocus();
    ASSERT_EQ("outsideButton", FocusedName());
    EXPECT_TRUE(TurnUnheard(1));
    EXPECT_EQ("1 ff", Shown());
    Find<QZ::LControl>("viewDevice/ctpTest/ctpButton")->SetFocus();
    ASSERT_TRUE(Turn(1));
    EXPECT_EQ("2 mf", Shown());
}

TEST_F(CTPTestViewTest, OnlyBothEncoderParametersTogetherRegisterTheMessages)
{
    ASSERT_TRUE(ShowTouchPanel([](QZTest::SkinControl& main) {
        // Removing only the decrease message leaves the page deaf in both directions, as the two
        // unheard turns show.
        auto& page = main.children[0].children[0];
        page.texts.erase("ENCODER_VALUE_DECREASED_MESSAGE");
    })) << SkinError();
    EXPECT_TRUE(TurnUnheard(1));
    EXPECT_TRUE(TurnUnheard(-1));
    EXPECT_EQ("0", Shown());
}

TEST_F(CTPTestViewTest, FinalFollowFingerResultsMoveOnWhileThePageIsShown)
{
    struct Case
    {
        std::int8_t verdict;
        const char* shown;
    };
    // Failed moves on as passed does; testing and inconclusive move nothing.
    const Case cases[] = {{1, "2 mf"}, {2, "2 mf"}, {3, "1 ff"}, {4, "1 ff"}};
    ASSERT_TRUE(ShowTouchPanel()) << SkinError();
    for (const Case& c : cases)
    {
        // Each case re-selects step 1, so every verdict starts from the follow-finger step.
        mPage->SelectSubTest(1);
        Model().Settle();
        WriteModel(FollowVerdictID(), c.verdict);
        EXPECT_EQ(c.shown, Shown()) << int(c.verdict);
    }
    // A final match-finger result (every target tapped) goes back to the page.
    mPage->SelectSubTest(2);
    Model().Settle();
    // The targets sit at different depths, one inside targetBox; tapping the last one makes the
    // match-finger result final.
    for (const char* target : {"matchFingerTest/target0", "matchFingerTest/targetBox/target1", "matchFingerTest/target2"})
    {
        Click(*Find<QZ::LControl>(target));
        Model().Settle();
    }
    EXPECT_EQ("0", Shown());
}

TEST_F(CTPTestViewTest, ResultsWhileThePageIsHiddenMoveNothingButTravelUp)
{
    ASSERT_TRUE(ShowTouchPanel()) << SkinError();
    mPage->SelectSubTest(1);
    Model().Settle();
    // The counter is attached to the page before it is hidden, so it sees the announcements caused
    // by the write.
    QZ::RCPtr<QZTest::ResultCounter> counter(new QZTest::ResultCounter(mPage.Get()));
    mPage->SetVisible(false);
    WriteModel(FollowVerdictID(), 2);
    EXPECT_EQ("1 ff", Shown());
    EXPECT_GE(counter->mCount, 1) << "the page re-announces its own result";
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mPage->GetTestResult());
    counter->UnregisterAll();
}

TEST_F(CTPTestViewTest, PageResultCombinesTheSubTests)
{
    struct Case
    {
        std::int8_t follow;
        std::int8_t match;
        QZ::ITestModule::TestResult page;
    };
    // A failed sub-test fails the page, two passes pass it, and anything else is untested. For
    // example, {2, 1} gives failed and {2, 0} gives untested.
    const Case cases[] = {{2, 0, QZ::ITestModule::kTestResultUntested}, {0, 2, QZ::ITestModule::kTestResultUntested},
                          {2, 2, QZ::ITestModule::kTestResultPassed},   {1, 0, QZ::ITestModule::kTestResultFailed},
                          {0, 1, QZ::ITestModule::kTestResultFailed},   {2, 1, QZ::ITestModule::kTestResultFailed}};
    ASSERT_TRUE(ShowTouchPanel()) << SkinError();
    for (const Case& c : cases)
    {
        WriteModel(FollowVerdictID(), c.follow);
        WriteModel(MatchID(), c.match);
        EXPECT_EQ(c.page, mPage->GetTestResult()) << int(c.follow) << " " << int(c.match);
    }
    // Reset clears both and leaves the step where it is.
    mPage->SelectSubTest(2);
    mPage->ResetTest();
    Model().Settle();
    Model().Settle();
    EXPECT_EQ(0, Model().Value(FollowVerdictID()).GetInt8());
    EXPECT_EQ(0, Model().Value(MatchID()).GetInt8());
    EXPECT_EQ("2 mf", Shown());
}

TEST_F(CTPTestViewTest, WithoutAFollowFingerViewThePageIsUntestedAndStillSteps)
{
    ASSERT_TRUE(ShowTouchPanel([](QZTest::SkinControl& main) {
        // The loop breaks right after erase, because erase invalidates the iterator it was using.
        for (auto it = main.children.begin(); it != main.children.end(); ++it)
            if (it->name == "followFingerTest")
            {
                main.children.erase(it);
                break;
            }
    })) << SkinError();
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mPage->GetTestResult());
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mPage->GetTestResult());
    EXPECT_FALSE(mPage->GetFollowFingerTest());
    EXPECT_FALSE(mPage->GetMatchFingerTest()) << "bound only together";
    // Binding reports failure because one view is missing, yet the turn below still moves the step
    // to 1.
    EXPECT_EQ(QZ::kResultFailed, mPage->BindSubTestViews());
    ASSERT_TRUE(Turn(1));
    EXPECT_EQ(1, mPage->GetCurrentSubTest());
}

// Turns arrive on the MIDI thread while the message thread feeds pointer input and idle ticks to
// the same controls: every step is applied on the message thread, in order (run it under
// ThreadSanitizer to see that the callback touches no control).
TEST_F(CTPTestViewTest, TurnsWhileTheMessageThreadWorks)
{
    ASSERT_TRUE(ShowTouchPanel()) << SkinError();
    // Steps already counted before this test are kept in `before`, so the wait counts only the new
    // turns.
    const int before = mSteps->mSteps;
    constexpr int kTurns = 30;
    // All 30 turns are sent in one call in the forward direction.
    Unit().Midi().TurnStepEncoder(QZSim::kControlSurfaceName, kTurns, 1);
    int x = 0;
    ASSERT_TRUE(PumpUntil([&] {
        // On each pump the pointer moves 7 pixels along x, wrapping within 40..439 at y 100, so
        // pointer input keeps arriving while the turns are applied.
        x = (x + 7) % 400;
        Move(40 + x, 100);
        return mSteps->mSteps >= before + kTurns;
    }));
    // Thirty forward steps from "0" go through whole cycles of three, since 30 % 3 is 0, so the
    // expected text is "0".
    EXPECT_EQ(std::to_string(kTurns % 3) + (kTurns % 3 == 1 ? " ff" : kTurns % 3 == 2 ? " mf" : ""), Shown());
}

} // namespace
