// The widgets driven through a root window as the operator drives them: pointer sequences on
// buttons, check boxes and radio groups, the autorepeat of held arrows, the scroll bar's channel
// and thumb, keys a focused control leaves to the scroll bar beside it, Tab through nested panels,
// a pressed label, tab pages chosen by their buttons, a dropped token, and the tool tips of cut-off
// texts.
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/Utilities/Graphics/Font.h"

#include "../ControlBase/RootWindowFixture.h"
#include "GraphicsTestEnvironment.h"
#include "WidgetWindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LButton;
using QZ::LControl;
using QZ::LPanel;
using QZ::LScrollbar;
using QZ::LTabControl;
using QZ::RCPtr;
using QZ::String;
using QZTest::N;
using QZTest::Node;

class WidgetInputTest : public QZTest::WidgetWindowTest
{
protected:
    RCPtr<LControl> Top(std::vector<Node> children)
    {
        return Show(N("Framework.Panel", "top", 0, 0, kWidth, kHeight, std::move(children)).Looks(1));
    }
};

// One step of a pointer sequence and what it leaves.
struct PointerStep
{
    enum Kind
    {
        kMove,
        kPress,
        kRelease,
    } kind;
    int x;
    int y;
    int look;   // the button's look after the step
    int clicks; // "NID_LEFT_CLICK" so far
};

void Apply(QZTest::WidgetWindow& window, const PointerStep& step)
{
    switch (step.kind)
    {
    case PointerStep::kMove: window.Move(step.x, step.y); break;
    case PointerStep::kPress: window.Press(step.x, step.y); break;
    case PointerStep::kRelease: window.Release(step.x, step.y); break;
    }
}

TEST_F(WidgetInputTest, PushButtonLooksFollowThePointerAndOnlyAReleaseOnItClicks)
{
    // "b" is not focusable, "f" is: its looks are those of "b" plus 3 once the press gave it the
    // focus, which "other" holds before.
    RCPtr<LControl> top = Top({N("Framework.Button", "b", 10, 10, 40, 20).Looks(14).Param("NOT_FOCUSABLE", "true"),
                               N("Framework.Button", "f", 110, 10, 40, 20).Looks(14),
                               N("Framework.Button", "other", 300, 200, 20, 20).Looks(14)});
    struct Case
    {
        const char* name;
        int dx;          // where the button lies, from "b"
        int focusOffset; // added to the look once pressed
    };
    for (const Case& c : {Case{"b", 0, 0}, Case{"f", 100, 3}})
    {
        RCPtr<LButton> button = Find<LButton>(top, c.name);
        Find(top, "other")->SetFocus();
        RCPtr<QZTest::Recorder> clicks(new QZTest::Recorder());
        clicks->Listen(button.Get(), {QZ::NID_LEFT_CLICK});
        const int f = c.focusOffset;
        const PointerStep steps[] = {
            {PointerStep::kMove, 20, 20, 1, 0},       // hover
            {PointerStep::kPress, 20, 20, 0 + f, 0},  // held, not yet moved: normal
            {PointerStep::kMove, 22, 20, 2 + f, 0},   // dragged: pressed
            {PointerStep::kMove, 90, 90, 1 + f, 0},   // dragged off: hover
            {PointerStep::kMove, 21, 21, 2 + f, 0},   // back on: pressed again
            {PointerStep::kRelease, 21, 21, 1 + f, 1}, // released on it: a click
            {PointerStep::kPress, 20, 20, 0 + f, 1},
            {PointerStep::kMove, 23, 20, 2 + f, 1},
            {PointerStep::kMove, 90, 90, 1 + f, 1},
            {PointerStep::kRelease, 90, 90, 0 + f, 1}, // released off it: no click
        };
        int index = 0;
        for (const PointerStep& step : steps)
        {
            Tick(1000); // no two presses make a double click
            Apply(*this, {step.kind, step.x + c.dx, step.y, 0, 0});
            EXPECT_EQ(step.look, button->GetActiveLookIndex()) << c.name << " step " << index;
            EXPECT_EQ(step.clicks, clicks->Count(QZ::NID_LEFT_CLICK)) << c.name << " step " << index;
            ++index;
        }
        EXPECT_DOUBLE_EQ(0.0, button->GetValue()) << c.name << ": without the auto value a click keeps the value";
        Move(300, 200);
    }
}

TEST_F(WidgetInputTest, CheckBoxTogglesAndClickedRadioButtonTurnsItsSiblingsOff)
{
    auto radio = [](const char* name, double x) {
        return N("Framework.Button", name, x, 10, 20, 20).Looks(14).Param("AUTO_VALUE_SET", "true").Param("IS_RADIO", "true");
    };
    RCPtr<LControl> top = Top({N("Framework.Button", "check", 10, 10, 20, 20).Looks(14).Param("AUTO_VALUE_SET", "true"),
                               radio("r1", 40), radio("r2", 70), radio("r3", 100)});
    const std::vector<std::string> names = {"check", "r1", "r2", "r3"};
    auto values = [&] {
        std::string out;
        for (const std::string& name : names)
            out += Find<LButton>(top, name)->IsOn() ? '1' : '0';
        return out;
    };
    struct Case
    {
        int x;            // the click
        const char* after; // check, r1, r2, r3
    };
    const Case cases[] = {
        {20, "1000"}, // the check box turns on
        {50, "1100"}, // a radio button turns on; the check box keeps its value
        {80, "1010"}, // its sibling turns it off
        {80, "1010"}, // a click on the radio button that is on leaves it on
        {20, "0010"}, // the check box turns off again
        {110, "0001"},
    };
    for (const Case& c : cases)
    {
        Click(c.x, 20);
        EXPECT_EQ(c.after, values()) << "click at " << c.x;
    }
    // The pointer still rests on "r3", which is on and took the focus with the press: the focused
    // hover look of the "on" row.
    EXPECT_EQ(LButton::kLooksPerRow + LButton::kLookFocusOffset + LButton::kLookHover,
              Find<LButton>(top, "r3")->GetActiveLookIndex());
    EXPECT_EQ(LButton::kLookNormal, Find<LButton>(top, "check")->GetActiveLookIndex());
}

// A vertical bar at the top left: arrows at y 0..16 and 84..100, channel 16..84, thumb 16 long.
class ScrollBarInputTest : public WidgetInputTest
{
protected:
    void SetUp() override
    {
        mTop = Top({QZTest::VerticalBar()});
        mBar = Find<LScrollbar>(mTop, "bar");
        ASSERT_TRUE(mBar);
    }
    // Idle ticks of 10 ms for the milliseconds given, then the bar's value. The checks fall
    // between two due times, so that a tick that comes a little late does not matter.
    double After(std::uint32_t milliseconds)
    {
        for (std::uint32_t t = 0; t < milliseconds; t += 10)
            Tick(10);
        return mBar->GetValue();
    }
    RCPtr<LControl> mTop;
    RCPtr<LScrollbar> mBar;
};

TEST_F(ScrollBarInputTest, HeldArrowStepsAtOnceAfterThreeTenthsThenEveryTenthWhileThePointerIsOnIt)
{
    Press(8, 90);
    EXPECT_NEAR(0.02, mBar->GetValue(), 1e-9) << "the first step comes with the press";
    EXPECT_NEAR(0.02, After(250), 1e-9);
    EXPECT_NEAR(0.04, After(100), 1e-9) << "0.3 s after the press";
    EXPECT_NEAR(0.06, After(100), 1e-9) << "then every 0.1 s";
    // Off the arrow no time counts; back on it the rest of the interval (50 ms) runs.
    Move(8, 50);
    EXPECT_NEAR(0.06, After(1000), 1e-9);
    Move(8, 91);
    const double back = After(100);
    EXPECT_NEAR(0.08, back, 1e-9);
    Release(8, 91);
    EXPECT_NEAR(back, After(1000), 1e-9) << "the release ends the steps";
    // The other arrow steps back.
    Tick(1000);
    Press(8, 8);
    EXPECT_NEAR(back - 0.02, mBar->GetValue(), 1e-9);
    Release(8, 8);
}

TEST_F(ScrollBarInputTest, HeldChannelPagesUntilTheThumbReachesThePointer)
{
    // The channel is pressed at y 70 (54 into it), below the thumb at value 0, with no move before
    // the press, as a touch comes.
    Press(8, 70);
    const struct
    {
        std::uint32_t wait;
        double value;
        int region;
    } steps[] = {
        {0, 0.2, 2},    // a page at the press
        {350, 0.2, 2},  // nothing before 0.4 s
        {150, 0.4, 2},  // then a page
        {200, 0.6, 2},  // and every 0.2 s
        {200, 0.8, 2},  // the thumb (42..58 of the channel) now covers the pointer
        {1000, 0.8, 2}, // so the paging stops while the button is still held
    };
    for (const auto& step : steps)
    {
        EXPECT_NEAR(step.value, After(step.wait), 1e-9) << step.wait;
        EXPECT_EQ(step.region, mBar->GetPressedRegion());
    }
    Release(8, 70);
    EXPECT_EQ(0, mBar->GetPressedRegion());
    // Above the thumb a press pages back.
    Tick(1000);
    Press(8, 20);
    EXPECT_NEAR(0.6, mBar->GetValue(), 1e-9);
    EXPECT_EQ(1, mBar->GetPressedRegion());
    Release(8, 20);
}

TEST_F(ScrollBarInputTest, DraggedThumbSetsTheValueAndAValueSetMeanwhileWaitsForTheRelease)
{
    RCPtr<LControl> thumb = Find(mTop, "bar/channel/thumb");
    // The thumb lies at window y 16..32; it travels 52 pixels.
    Press(8, 20);
    Move(8, 46);
    EXPECT_TRUE(mBar->IsThumbDragging());
    EXPECT_NEAR(26.0 / 52.0, mBar->GetValue(), 1e-9);
    EXPECT_DOUBLE_EQ(26.0, thumb->GetRect().y);
    Move(8, 400);
    EXPECT_DOUBLE_EQ(1.0, mBar->GetValue()) << "the thumb stops at the end of the track";
    // Dragged off the bar the thumb still shows pressed.
    EXPECT_EQ(LButton::kLookPressed, thumb->GetActiveLookIndex());
    Move(8, 46);
    mBar->SetValue(0.25);
    EXPECT_NEAR(0.5, mBar->GetValue(), 1e-9) << "a value set during the drag waits";
    Release(8, 46);
    EXPECT_FALSE(mBar->IsThumbDragging());
    EXPECT_DOUBLE_EQ(0.25, mBar->GetValue());
    EXPECT_DOUBLE_EQ(13.0, thumb->GetRect().y);
    // Grabbed 11 pixels into the thumb, now at window y 29, it keeps that grip.
    Tick(1000);
    Press(8, 40);
    Move(8, 50);
    EXPECT_DOUBLE_EQ(23.0, thumb->GetRect().y);
    EXPECT_NEAR(23.0 / 52.0, mBar->GetValue(), 1e-9);
    Release(8, 50);
}

TEST_F(WidgetInputTest, PressedLabelPassesTheFocusToItsNearestFocusableAncestor)
{
    // The label's skin entry asks for the focus; a label never takes it.
    RCPtr<LControl> top = Top({N("Framework.Panel", "holder", 0, 0, 200, 100,
                                 {N("Framework.Label", "label", 10, 10, 60, 20).Looks(1).Param("NOT_FOCUSABLE", "false")})
                                   .Looks(1),
                               N("Framework.Button", "other", 300, 200, 20, 20).Looks(14)});
    Find(top, "other")->SetFocus();
    Click(20, 20);
    EXPECT_FALSE(Find(top, "holder/label")->HasFocus());
    EXPECT_TRUE(Find(top, "holder")->HasFocus());
}

// Return on a button shows the press for 0.15 s and clicks then. A second Return while the press
// still shows clicks it at once and goes where that click left the focus: to the next button when
// the click moves the focus there (as a tab button entering its page does), else to the same
// button, which shows a new press.
TEST_F(WidgetInputTest, ReturnWhileAPressShowsGoesWhereThatClickLeavesTheFocus)
{
    struct Case
    {
        const char* what;
        bool clickMovesFocus;
        int firstClicks, secondClicks;
    };
    const Case cases[] = {
        {"the first click focuses the second button", true, 1, 1},
        {"the focus stays", false, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RCPtr<LControl> top = Top({N("Framework.Button", "first", 10, 10, 40, 20).Looks(14),
                                   N("Framework.Button", "second", 60, 10, 40, 20).Looks(14)});
        const RCPtr<LControl> second = Find(top, "second");
        RCPtr<QZTest::Recorder> firstClicks(new QZTest::Recorder());
        RCPtr<QZTest::Recorder> secondClicks(new QZTest::Recorder());
        firstClicks->Listen(Find(top, "first").Get(), {QZ::NID_LEFT_CLICK});
        secondClicks->Listen(second.Get(), {QZ::NID_LEFT_CLICK});
        if (c.clickMovesFocus)
            firstClicks->mOnReceive = [&](const QZ::ConstRCPtr<QZ::LNotification>&) { second->SetFocus(); };
        Find(top, "first")->SetFocus();
        Key(13);
        Tick(10);
        Key(13);
        for (int i = 0; i < 4; ++i)
            Tick(100);
        EXPECT_EQ(c.firstClicks, firstClicks->Count(QZ::NID_LEFT_CLICK));
        EXPECT_EQ(c.secondClicks, secondClicks->Count(QZ::NID_LEFT_CLICK));
        firstClicks->UnregisterAll();
        secondClicks->UnregisterAll();
    }
}

TEST_F(WidgetInputTest, KeysAFocusedButtonLeavesMoveTheScrollBarBesideIt)
{
    RCPtr<LControl> top = Top({N("Framework.Panel", "page", 0, 0, 200, 200,
                                 {N("Framework.Button", "b", 10, 10, 40, 20).Looks(14), QZTest::VerticalBar("bar", 100, 0)})
                                   .Looks(1)});
    RCPtr<LScrollbar> bar = Find<LScrollbar>(top, "page/bar");
    Find(top, "page/b")->SetFocus();
    struct Case
    {
        std::uint32_t key;
        double value;
    };
    const Case cases[] = {
        {40, 0.02}, // Down: a line
        {34, 0.22}, // Page Down: a page
        {38, 0.20}, // Up
        {39, 0.20}, // Right: not on a vertical bar
        {35, 1.0},  // End
        {36, 0.0},  // Home
    };
    for (const Case& c : cases)
    {
        Key(c.key);
        EXPECT_NEAR(c.value, bar->GetValue(), 1e-9) << c.key;
    }
    Key(40, QZ::kModifierCtrl);
    EXPECT_DOUBLE_EQ(0.0, bar->GetValue()) << "keys with a modifier are left";
}

TEST_F(WidgetInputTest, TabMovesThroughNestedPanelsAndWrapsInsideAKeepInsidePanel)
{
    auto button = [](const char* name, double x, int tab) {
        return N("Framework.Button", name, x, 10, 20, 20).Looks(14).Param("NOT_FOCUSABLE", "false").Tab(tab);
    };
    RCPtr<LControl> top = Top({N("Framework.Panel", "left", 0, 0, 100, 50, {button("a1", 0, 1), button("a2", 30, 2)})
                                   .Looks(1)
                                   .Tab(1),
                               N("Framework.Panel", "right", 100, 0, 100, 50, {button("b1", 0, 1)}).Looks(1).Tab(2)});
    auto focused = [&]() -> std::string {
        for (const char* path : {"left/a1", "left/a2", "right/b1"})
            if (Find(top, path)->HasFocus())
                return path;
        return "none";
    };
    constexpr std::int32_t kShift = QZ::kModifierShift;
    struct Case
    {
        bool keepInside;
        const char* from;
        std::int32_t modifiers;
        const char* to;
    };
    const Case cases[] = {
        {false, "left/a1", 0, "left/a2"},
        {false, "left/a2", 0, "right/b1"},     // on past the end of the panel
        {false, "right/b1", kShift, "left/a2"}, // and back
        {false, "left/a2", kShift, "left/a1"},
        {true, "left/a2", 0, "left/a1"},       // wraps inside the panel
        {true, "left/a1", kShift, "left/a2"},
    };
    for (const Case& c : cases)
    {
        Find<LPanel>(top, "left")->SetKeepTabInside(c.keepInside);
        Find(top, c.from)->SetFocus();
        Key(9, c.modifiers);
        EXPECT_EQ(c.to, focused()) << c.from << (c.modifiers != 0 ? " Shift+Tab" : " Tab") << (c.keepInside ? " kept inside" : "");
    }
}

TEST_F(WidgetInputTest, PressingATabButtonShowsItsPage)
{
    std::vector<Node> buttons;
    std::vector<Node> pages;
    const std::vector<std::string> names = {"one", "two", "three"};
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        buttons.push_back(N("Framework.Button", names[i], 30.0 * i, 0, 30, 20).Looks(14));
        pages.push_back(N("Framework.Panel", names[i], 0, 0, 100, 80).Looks(1));
    }
    RCPtr<LControl> top = Top({N("Framework.TabControl", "tabs", 0, 0, 100, 100,
                                 {N("Framework.Panel", "buttonHolder", 0, 0, 100, 20, buttons).Looks(1),
                                  N("Framework.Panel", "pageHolder", 0, 20, 100, 80, pages).Looks(1)})
                                   .Looks(1)});
    RCPtr<LTabControl> tabs = Find<LTabControl>(top, "tabs");
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(tabs.Get(), {QZ::NID_TAB_SELECTED});
    for (const auto& c : std::vector<std::pair<int, std::string>>{{45, "two"}, {75, "three"}, {15, "one"}, {15, "one"}})
    {
        Click(c.first, 10);
        EXPECT_EQ(c.second, tabs->GetSelectedTabName().GetCString());
        for (const std::string& name : names)
            EXPECT_EQ(name == c.second, Find(top, "tabs/pageHolder/" + name)->IsVisible(false)) << name;
    }
    EXPECT_EQ(4, recorder->Count(QZ::NID_TAB_SELECTED));
}

TEST_F(WidgetInputTest, DraggedTokenIsDroppedOnTheTargetAndLeavesItsParent)
{
    Register<QZTest::Probe>("Test.Probe");
    for (const char* key : {"Framework.Dropper", "Framework.FileDropper"})
    {
        RCPtr<LControl> top = Top({N(key, "token", 10, 10, 20, 20).Looks(1), N("Test.Probe", "target", 200, 100, 50, 50).Looks(1)});
        RCPtr<QZTest::Probe> target = Find<QZTest::Probe>(top, "target");
        RCPtr<LControl> token = Find(top, "token");
        QZTest::Log log;
        target->mLog = &log;
        target->mAcceptsDrop = true;

        Tick(1000);
        Press(15, 15);
        Move(100, 60);
        EXPECT_DOUBLE_EQ(95.0, token->GetRect().x) << key << ": the token follows the pointer";
        EXPECT_DOUBLE_EQ(55.0, token->GetRect().y) << key;
        Move(220, 120);
        Release(220, 120);
        const QZTest::Log seen = QZTest::WithoutMoves(log);
        ASSERT_GE(seen.size(), 3u) << key;
        EXPECT_EQ((QZTest::Log{"target:drag enter token", "target:drag over token", "target:drop token"}),
                  QZTest::Log(seen.begin(), seen.begin() + 3))
            << key;
        EXPECT_FALSE(token->IsVisible(false)) << key;
        Tick(10);
        EXPECT_FALSE(top->FindChildByName(String("token"))) << key << ": gone at the next idle tick";
        target->mLog = nullptr;
    }
}

} // namespace

// The tool tips of labels and buttons, with text measured at 10 pixels a character: a control
// 40 wide whose text box is inset by 5 holds three characters.
class ClippedTextToolTipTest : public WidgetInputTest
{
protected:
    ClippedTextToolTipTest()
    {
        QZ::LControl::DefaultFont() = QZ::LFont::Get(String("Test"), 0, 10.0f);
        sShown = &mShown;
        mPreviousHook = LControl::GetPopupHooks().showToolTip;
        LControl::GetPopupHooks().showToolTip = &Record;
    }
    ~ClippedTextToolTipTest() override
    {
        LControl::GetPopupHooks().showToolTip = mPreviousHook;
        sShown = nullptr;
        QZ::LControl::DefaultFont() = RCPtr<QZ::LFont>();
    }

    // A control of the class with text looks (as many as the class chooses among) and a tool tip.
    template <class T>
    RCPtr<T> Make(LControl* parent, const char* name, double x, const char* tip)
    {
        std::vector<RCPtr<QZ::LLookDescriptor>> looks(
            14, QZTest::TextLook(QZ::Color(1, 1, 1, 1), QZ::Color(0, 0, 0, 1), 5));
        RCPtr<QZ::LControlDescriptor> descriptor = QZTest::SizedDescriptor(name, 40, 20, looks);
        descriptor->mLayoutDescriptor->mPosition[0].mAbs = x;
        RCPtr<QZ::IControl> made;
        QZ::CreateControlT<Tipped<T>>(made, parent, descriptor);
        RCPtr<Tipped<T>> control(dynamic_cast<Tipped<T>*>(made.Get()));
        control->SetTip(tip);
        return RCPtr<T>(control.Get());
    }

    template <class T>
    class Tipped : public T
    {
    public:
        using T::T;
        void SetTip(const char* text) { this->mToolTipText = String(text); }
    };

    static QZ::QZRESULT Record(LControl& owner, bool show, const QZ::PointT<double>&)
    {
        if (show && sShown != nullptr)
            sShown->push_back(std::string(owner.GetName().GetCString()) + ":" + owner.GetToolTipText().GetCString());
        return 0;
    }

    QZTest::ScopedGraphicsEnvironment mEnvironment{RCPtr<QZ::LMeasurementRenderer>(new QZTest::FixedMetricsRenderer())};
    std::vector<std::string> mShown;
    static std::vector<std::string>* sShown;
    QZ::QZRESULT (*mPreviousHook)(LControl&, bool, const QZ::PointT<double>&) = nullptr;
};

std::vector<std::string>* ClippedTextToolTipTest::sShown = nullptr;

TEST_F(ClippedTextToolTipTest, CutOffTextIsShownWholeAndTheToolTipTextOnceItFits)
{
    RCPtr<LControl> top = Top({});
    const RCPtr<LControl> controls[] = {
        RCPtr<LControl>(Make<QZ::LLabel>(top.Get(), "label", 0, "label tip").Get()),
        RCPtr<LControl>(Make<LButton>(top.Get(), "button", 100, "button tip").Get()),
        RCPtr<LControl>(Make<QZ::LLabel>(top.Get(), "bare", 200, "").Get()),
    };
    struct Case
    {
        const char* text;
        const char* shown; // the tool tips shown over label, button and bare, in that order
    };
    const Case cases[] = {
        {"abcd", "label:abcd button:abcd bare:abcd "},
        {"abc", "label:label tip button:button tip "}, // fits: the set text, none for "bare"
        {"", "label:label tip button:button tip "},
    };
    for (const Case& c : cases)
    {
        mShown.clear();
        for (const RCPtr<LControl>& control : controls)
        {
            control->SetText(String(c.text));
            const QZ::RectT<double>& at = control->GetRect();
            Move(static_cast<int>(at.x) + 20, 10);
            Move(390, 290);
        }
        std::string shown;
        for (const std::string& tip : mShown)
            shown += tip + " ";
        EXPECT_EQ(c.shown, shown) << '"' << c.text << '"';
    }
}
