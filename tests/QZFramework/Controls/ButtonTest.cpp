// The button: clicks that set the value, radio groups, looks, autorepeat timing, simulated presses.
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LButton;
using QZ::LControl;
using QZ::RCPtr;
using QZTest::N;
using QZTest::Node;

// Each click uses the same mouse-button parameter; only OnLeftClick's handling is under test.
RCPtr<QZ::LMouseButtonParam> LeftClick()
{
    return RCPtr<QZ::LMouseButtonParam>(new QZ::LMouseButtonParam(1, 1, 0, 0, 1, false, 0));
}

// Each button is 20 x 20 at x with 14 looks, the look indices 0 to 13 expected below.
Node Btn(const std::string& name, double x = 0)
{
    return N("Framework.Button", name, x, 0, 20, 20).Looks(14);
}

class ButtonTest : public QZTest::WidgetTest
{
};

TEST_F(ButtonTest, ClickingARadioTurnsItOnAndOnlyItsRadioSiblingsOff)
{
    // Three radios and a plain auto-value button sit 20 apart, with a label beside them, all under
    // one panel.
    RCPtr<LControl> root = Make(N("Framework.Panel", "root", 0, 0, 200, 50,
                                  {Btn("a", 0).Param("IS_RADIO", "true").Param("AUTO_VALUE_SET", "true"),
                                   Btn("b", 20).Param("IS_RADIO", "true").Param("AUTO_VALUE_SET", "true"),
                                   Btn("c", 40).Param("IS_RADIO", "true").Param("AUTO_VALUE_SET", "true"),
                                   Btn("plain", 60).Param("AUTO_VALUE_SET", "true"),
                                   N("Framework.Label", "label", 80, 0, 20, 20)}));
    RCPtr<LButton> a = Find<LButton>(root, "a");
    RCPtr<LButton> b = Find<LButton>(root, "b");
    RCPtr<LButton> c = Find<LButton>(root, "c");
    RCPtr<LButton> plain = Find<LButton>(root, "plain");
    RCPtr<LControl> label = Find(root, "label");
    // The plain button and the label are preset to show that radio clicks change only radio
    // siblings.
    plain->SetValue(1.0);
    label->SetValue(0.7);

    struct Step
    {
        RCPtr<LButton> clicked;
        double a, b, c;
    };
    // Clicking a twice keeps it on; clicking c turns a off; clicking b turns c off.
    const Step steps[] = {
        {a, 1, 0, 0},
        {a, 1, 0, 0}, // an "on" radio stays on
        {c, 0, 0, 1},
        {b, 0, 1, 0},
    };
    for (const Step& step : steps)
    {
        step.clicked->OnLeftClick(LeftClick());
        EXPECT_EQ(step.a, a->GetValue()) << step.clicked->GetName().GetCString();
        EXPECT_EQ(step.b, b->GetValue()) << step.clicked->GetName().GetCString();
        EXPECT_EQ(step.c, c->GetValue()) << step.clicked->GetName().GetCString();
    }
    EXPECT_EQ(1.0, plain->GetValue()) << "not a radio: left alone";
    EXPECT_DOUBLE_EQ(0.7, label->GetValue());
    // Setting a value from code has the effect of a click.
    a->SetChecked(true);
    EXPECT_EQ(0.0, b->GetValue());
}

TEST_F(ButtonTest, AutoValueSetOnlyForTheExactTextTrue)
{
    struct Case
    {
        const char* value; // null: parameter absent
        bool toggles;
    };
    // Only the exact text "true" enables toggling; a different case, a trailing space, "1" and an
    // absent parameter all leave the value at 0.
    const Case cases[] = {{"true", true}, {"True", false}, {"true ", false}, {"1", false}, {nullptr, false}};
    for (const Case& c : cases)
    {
        Node node = Btn("b");
        if (c.value != nullptr)
            node.Param("AUTO_VALUE_SET", c.value);
        RCPtr<LButton> button = Make<LButton>(node);
        RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
        recorder->Listen(button.Get(), {QZ::NID_VALUE_CHANGE});
        button->OnLeftClick(LeftClick());
        EXPECT_EQ(c.toggles ? 1.0 : 0.0, button->GetValue()) << (c.value ? c.value : "(absent)");
        // The second click toggles back to 0, so a toggling button sends two value-change
        // notifications and the others send none.
        button->OnLeftClick(LeftClick());
        EXPECT_EQ(0.0, button->GetValue()) << (c.value ? c.value : "(absent)");
        EXPECT_EQ(c.toggles ? 2 : 0, recorder->Count(QZ::NID_VALUE_CHANGE));
    }
}

TEST_F(ButtonTest, RadioWithoutParentIsReportedAndStillShowsOn)
{
    // A radio with no parent is reported when set on, yet shows look 7, the "on" look in the next
    // test's table.
    RCPtr<LButton> button = Make<LButton>(Btn("lonely").Param("IS_RADIO", "true"));
    QZTest::AssertionRecorder assertions;
    button->SetValue(1.0);
    EXPECT_TRUE(assertions.Fired(QZ::ButtonTexts::kSourcePath, QZ::ButtonTexts::kLineRadioWithoutParent));
    EXPECT_EQ(7, button->GetActiveLookIndex());
}

TEST_F(ButtonTest, LookFollowsValueFocusAndEnabledState)
{
    RCPtr<LControl> root = Make(N("Framework.Panel", "root", 0, 0, 100, 50, {Btn("b"), Btn("other", 30)}));
    RCPtr<LButton> button = Find<LButton>(root, "b");
    struct Case
    {
        bool on;
        bool focused;
        bool enabled;
        int look;
    };
    // Per the table, an enabled button shows 0 when off and 7 when on, and the focus adds 3 (3 and
    // 10); a disabled one shows 6 or 13 whatever its focus.
    const Case cases[] = {
        {false, false, true, 0}, {true, false, true, 7},  {false, true, true, 3},   {true, true, true, 10},
        {false, true, false, 6}, {true, true, false, 13}, {false, false, false, 6},
    };
    for (const Case& c : cases)
    {
        // Each case re-enables first so the focus can be taken, then sets the value, then
        // disables.
        button->SetEnabled(true);
        (c.focused ? button : Find<LButton>(root, "other"))->SetFocus();
        button->SetChecked(c.on);
        button->SetEnabled(c.enabled);
        EXPECT_EQ(c.look, button->GetActiveLookIndex()) << c.on << c.focused << c.enabled;
    }
}

TEST_F(ButtonTest, DisabledButtonIgnoresSimulateClickNotification)
{
    RCPtr<LButton> button = Make<LButton>(Btn("b"));
    button->SetEnabled(false);
    QZ::LNotificationDistributor::SendNotificationToClient(RCPtr<QZ::LNotificationReceiver>(button.Get()),
                                                           QZ::NID_SIMULATE_CLICK);
    EXPECT_FALSE(button->IsSimulatingPress());
    button->SetEnabled(true);
    QZ::LNotificationDistributor::SendNotificationToClient(RCPtr<QZ::LNotificationReceiver>(button.Get()),
                                                           QZ::NID_SIMULATE_CLICK);
    EXPECT_TRUE(button->IsSimulatingPress());
}

TEST_F(ButtonTest, ReturnShowsThePressAndEndsItAfterTheSimulatedDuration)
{
    RCPtr<LControl> root = Make(N("Framework.Panel", "root", 0, 0, 100, 50, {Btn("b")}));
    RCPtr<LButton> button = Find<LButton>(root, "b");
    button->SetChecked(true);
    const QZ::KeyCode ret(QZ::VirtualKey(13), 0);
    ASSERT_EQ(LButton::kReturnKey, ret.mCode);
    // With a modifier of 1 ProcessKey answers 1; plain Return answers 0 and starts a simulated
    // press.
    EXPECT_EQ(1, button->ProcessKey(RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(QZ::KeyCode(QZ::VirtualKey(13), 1), 1))))
        << "Ctrl+Return is not a press";
    EXPECT_EQ(0, button->ProcessKey(RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(ret, 1))));
    EXPECT_EQ(9, button->GetActiveLookIndex()) << "the pressed look, without the focus variant";
    EXPECT_TRUE(button->HasFocus());
    // The simulated press holds one idle request; it is still running at 140 ms and over by 150
    // ms, when the request is released.
    EXPECT_EQ(1, button->GetIdleRequests());
    Tick(140);
    EXPECT_TRUE(button->IsSimulatingPress());
    EXPECT_EQ(9, button->GetActiveLookIndex());
    Tick(10);
    EXPECT_FALSE(button->IsSimulatingPress());
    // Look 10 is on plus focus, as in the look table.
    EXPECT_EQ(10, button->GetActiveLookIndex()) << "normal, focused, on";
    EXPECT_EQ(0, button->GetIdleRequests());
}

// The button's conditions as the control base changes them, with the call it makes.
void SetConditions(const RCPtr<LButton>& button, std::int32_t bits)
{
    // The same conditions object is reused: the new bits become the old before the update, so
    // OnConditionsChanged sees the transition.
    const RCPtr<QZ::LConditionsParam>& c = button->GetConditionsParam();
    c->mOldConditions = c->mNewConditions;
    c->mNewConditions = bits;
    button->OnConditionsChanged(c);
}

TEST_F(ButtonTest, AutorepeatAtThePressAfterTheDelayThenEveryIntervalWhileOverTheButton)
{
    RCPtr<LButton> button = Make<LButton>(Btn("b"));
    button->SetAutoRepeat(true);
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(button.Get(), {QZ::NID_BUTTON_AUTOREPEAT});
    // held adds pressing bits to over, and heldOutside has those bits without the over bits; only
    // these named combinations are used.
    const std::int32_t idle = 0x400 | 0x800;
    const std::int32_t over = idle | 0x4 | 0x1000;
    const std::int32_t held = over | 0x8 | 0x10;
    const std::int32_t heldOutside = idle | 0x8 | 0x10;
    SetConditions(button, over);
    SetConditions(button, held);
    EXPECT_EQ(1, recorder->Count(QZ::NID_BUTTON_AUTOREPEAT)) << "the first comes with the press";

    struct Step
    {
        int milliseconds;
        std::int32_t bits; // 0: unchanged
        int total;
    };
    // Trace: 290 + 20 = 310 ms passes the delay, giving 2; 90 more is 2, 20 more gives 3. The 500
    // ms dragged off add nothing; back over, 40 + 50 = 90 ms are not enough and 20 more give 4,
    // then 110 ms give 5.
    const Step steps[] = {
        {290, 0, 1},           {20, 0, 2},            // 0.3 s after the press
        {90, 0, 2},            {20, 0, 3},            // then every 0.1 s
        {50, heldOutside, 3},  {500, 0, 3},           // dragged off: no time counts
        {0, held, 3},          {40, 0, 3},            // back over: the 0.1 s left when it went
        {50, 0, 3},            {20, 0, 4},            {110, 0, 5},
        {0, over & ~0x10, 5},  {500, 0, 5},           // released
    };
    for (const Step& step : steps)
    {
        if (step.bits != 0)
            SetConditions(button, step.bits);
        if (step.milliseconds > 0)
            Tick(step.milliseconds);
        EXPECT_EQ(step.total, recorder->Count(QZ::NID_BUTTON_AUTOREPEAT)) << "after " << step.milliseconds;
    }
    // After release the button stops repeating and holds no idle requests.
    EXPECT_FALSE(button->IsAutoRepeating());
    EXPECT_EQ(0, button->GetIdleRequests());
}

TEST_F(ButtonTest, PressedLookOnlyOnceDraggedAndHoverWhenDraggedOff)
{
    RCPtr<LButton> button = Make<LButton>(Btn("b"));
    // The same over combination as the autorepeat test.
    const std::int32_t over = 0x400 | 0x800 | 0x4 | 0x1000;
    struct Case
    {
        std::int32_t bits;
        bool showPressedOutside;
        int look;
    };
    // Look 5 with the focus is the dragging look 2 plus 3, matching the focus offset of the look
    // table.
    const Case cases[] = {
        {over, false, 1},                              // hover
        {over | 0x8 | 0x10, false, 0},                 // pressed, not moved yet: normal
        {over | 0x8 | 0x80, false, 2},                 // dragging over the button
        {0x400 | 0x800 | 0x8 | 0x80, false, 1},        // dragged off: hover
        {0x400 | 0x800 | 0x8 | 0x80, true, 2},         // unless pressed shows outside
        {over | 0x8 | 0x80 | 0x1, false, 5},           // with the focus
    };
    for (const Case& c : cases)
    {
        // The flag is set before the conditions change, so the look chosen for that change
        // reflects it.
        button->SetShowPressedOutside(c.showPressedOutside);
        SetConditions(button, c.bits);
        EXPECT_EQ(c.look, button->GetActiveLookIndex()) << std::hex << c.bits;
    }
}

TEST_F(ButtonTest, PointerTransparentButtonKeepsItsLookAndIsNeverHit)
{
    RCPtr<LButton> button = Make<LButton>(Btn("b"));
    // Once pointer transparent, the look chosen by SelectLook survives checking and disabling, and
    // the button reports no hit even inside its 20 x 20 area.
    button->SetPointerTransparent(true);
    button->SelectLook(5);
    button->SetChecked(true);
    button->SetEnabled(false);
    EXPECT_EQ(5, button->GetActiveLookIndex());
    EXPECT_FALSE(button->ContainsPoint(QZ::PointT<double>(5, 5)));
}

TEST_F(ButtonTest, LabelRefusesTheFocusWhateverItsSkinSays)
{
    // The skin's NOT_FOCUSABLE "false" is overridden: a label ends up not focusable both after
    // creation and after PostInitialize.
    RCPtr<LControl> label = Make(N("Framework.Label", "l", 0, 0, 20, 20).Param("NOT_FOCUSABLE", "false"));
    EXPECT_TRUE(label->IsNotFocusable());
    label->SetNotFocusable(false);
    label->PostInitialize(); // as after a skin change
    EXPECT_TRUE(label->IsNotFocusable());
}

} // namespace
