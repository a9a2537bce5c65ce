// The multi-state button: clicks cycle the states, one row of seven looks per state.
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LControl;
using QZ::LMultiStateButton;
using QZ::RCPtr;
using QZTest::N;
using QZTest::Node;

// Three states of seven looks each, hence 21 looks; AUTO_VALUE_SET lets a click move the state.
Node ThreeStates()
{
    return N("Test.MultiStateButton", "status", 0, 0, 20, 20)
        .Looks(21)
        .Param("NUMBER_OF_STATES", "3")
        .Param("AUTO_VALUE_SET", "true");
}

class MultiStateButtonTest : public QZTest::WidgetTest
{
};

TEST_F(MultiStateButtonTest, ClicksCycleTheStates)
{
    RCPtr<LMultiStateButton> button = Make<LMultiStateButton>(ThreeStates());
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(button.Get(), {QZ::NID_VALUE_CHANGE});
    RCPtr<QZ::LMouseButtonParam> click(new QZ::LMouseButtonParam(1, 1, 0, 0, 1, false, 0));
    std::vector<int> states;
    // From state 0, four clicks give 1, 2, a wrap to 0, then 1. Each click raises one value change
    // and puts the look at the first of its state's seven, 7 times the state.
    for (int i = 0; i < 4; ++i)
    {
        button->OnLeftClick(click);
        states.push_back(button->GetState());
        EXPECT_EQ(button->GetState() * 7, button->GetActiveLookIndex());
    }
    EXPECT_EQ((std::vector<int>{1, 2, 0, 1}), states);
    EXPECT_EQ(4, recorder->Count(QZ::NID_VALUE_CHANGE));
}

TEST_F(MultiStateButtonTest, LooksPerStateFocusAndDisabled)
{
    RCPtr<LMultiStateButton> button = Make<LMultiStateButton>(ThreeStates());
    // State 2 starts at look 14. Focus adds 3, giving 17. Disabling gives 20, the last of the row,
    // in place of the focused look.
    button->SetState(2);
    EXPECT_EQ(14, button->GetActiveLookIndex());
    button->SetFocus();
    EXPECT_EQ(17, button->GetActiveLookIndex());
    button->SetEnabled(false);
    EXPECT_EQ(20, button->GetActiveLookIndex());
}

TEST_F(MultiStateButtonTest, ReturnShowsThePressedLookOfTheStateThenAdvances)
{
    RCPtr<LMultiStateButton> button = Make<LMultiStateButton>(ThreeStates());
    button->SetState(1);
    button->SetFocus();
    // Returns 0 because the key is taken; the look is state 1's base 7 plus 5, the pressed focused
    // look.
    EXPECT_EQ(0, button->ProcessKey(RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(QZ::KeyCode(QZ::VirtualKey(13), 0), 1))));
    EXPECT_EQ(7 + 5, button->GetActiveLookIndex()) << "pressed, focused, state 1";
    // 150 ms on the fixture's clock ends the simulated press.
    Tick(150);
    EXPECT_FALSE(button->IsSimulatingPress());
}

TEST_F(MultiStateButtonTest, RadioModeIsRefused)
{
    QZTest::AssertionRecorder assertions;
    // The IS_RADIO parameter is dropped with an assertion; afterwards SetRadio(true) fails while
    // SetRadio(false) succeeds.
    RCPtr<LMultiStateButton> button = Make<LMultiStateButton>(ThreeStates().Param("IS_RADIO", "true"));
    EXPECT_FALSE(button->IsRadio());
    EXPECT_TRUE(assertions.Fired(QZ::MultiStateButtonTexts::kSourcePath, QZ::MultiStateButtonTexts::kLineRadio));
    EXPECT_EQ(QZ::kResultFailed, button->SetRadio(true));
    EXPECT_EQ(0, button->SetRadio(false));
}

TEST_F(MultiStateButtonTest, StateCountBelowOneIsReported)
{
    QZTest::AssertionRecorder assertions;
    // A count of 0 is below one, so the button raises the state-count assertion.
    Make<LMultiStateButton>(ThreeStates().Param("NUMBER_OF_STATES", "0"));
    EXPECT_TRUE(assertions.Fired(QZ::MultiStateButtonTexts::kSourcePath, QZ::MultiStateButtonTexts::kLineStateCount));
}

} // namespace
