// The slider, the knob and the splitters driven by pointer sequences through a real root window on
// a fake OS window: what the operator's finger does, with the cursors the window is asked to show
// and the timing on the manual clock.

#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Controls/Knob.h"
#include "QZFramework/Controls/LevelMeter.h"
#include "QZFramework/Controls/Slider.h"
#include "QZFramework/Controls/Splitter.h"

#include "../ControlBase/RootWindowFixture.h"
#include "SkinnedWidgetFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using QZ::LControl;
using QZ::RCPtr;
using QZ::String;
using QZTest::At;

// Solid looks so every part is hit where it lies: one look, the button's fourteen, the
// splitter's seven, the knob's 128 frames.
std::string Looks()
{
    std::string text = "<Colorizers><Colorizer Name=\"grey\" ColorType=\"Solid\" Color=\"0xFF808080\"/></Colorizers>"
                       "<Parts><Part Name=\"fill\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"grey\"/></Parts>"
                       "<Looks><Look Name=\"solid\"><ClientPart Name=\"fill\" OffsetLeft=\"0\" OffsetTop=\"0\" "
                       "OffsetRight=\"0\" OffsetBottom=\"0\"/></Look></Looks><LookLists>";
    for (int count : {1, 7, 14, 128})
    {
        text += "<LookList Name=\"looks" + std::to_string(count) + "\" NumLooks=\"" + std::to_string(count) + "\">";
        for (int i = 0; i < count; ++i)
            text += "<Look Name=\"solid\" Index=\"" + std::to_string(i) + "\"/>";
        text += "</LookList>";
    }
    return text + "</LookLists>";
}

std::string Skin(int looks)
{
    return "<Skin Name=\"s\" LookList=\"looks" + std::to_string(looks) + "\"/>";
}

// A root window of 200 x 100 whose root control is the skin's "top", the widgets' factory, and
// an application object for the widgets' clock, keys and cursors. The root window keeps its own
// test application (cursor ids, clock), as the fixture of the control base's tests has it.
class WidgetPointer : public QZTest::RootWindowTest
{
public:
    WidgetPointer()
    {
        LControl::Factory() = mFactory.Get();
        QZTest::RegisterSkinnedWidgetCreators(*mFactory);
        QZ::LRootWindow::SetApplication(&mApp);
    }
    ~WidgetPointer() override
    {
        DropTop();
        LControl::Factory() = nullptr;
    }

    // Takes the tree out of the window and starts a fresh factory for the next skin.
    void Reset()
    {
        DropTop();
        mFactory = RCPtr<QZ::LControlFactory>(new QZ::LControlFactory(String("App")));
        LControl::Factory() = mFactory.Get();
        QZTest::RegisterSkinnedWidgetCreators(*mFactory);
    }
    void DropTop()
    {
        if (!mTop)
            return;
        mRoot->SetRootControl(RCPtr<LControl>());
        mTop->Destroy();
        mTop = RCPtr<LControl>();
    }

    // Reads the skin: a "top" panel filling the window around `children`, and makes it the root
    // window's root control.
    void MakeTop(const std::string& children)
    {
        const std::string text = "<Resources><Application Name=\"App\"/>" + Looks() + "<Skins><Skin Name=\"s\">" +
                                 At("Framework.Panel", "top", 0, 0, kWidth, kHeight) + children +
                                 "</SubControl></Skin></Skins></Resources>";
        ASSERT_EQ(QZ::kResultOk, mFactory->ParseXml(text.c_str(), static_cast<std::uint32_t>(text.size())));
        RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, mFactory->FindControlDescriptor(String("top")), nullptr);
        mTop = RCPtr<LControl>(dynamic_cast<LControl*>(made.Get()));
        ASSERT_TRUE(mTop);
        mRoot->SetRootControl(mTop);
    }

    // A descendant of the top by a path of names ("box/slider").
    template <class T>
    RCPtr<T> Find(const std::string& path)
    {
        RCPtr<LControl> at = mTop;
        std::string rest = path;
        while (at && !rest.empty())
        {
            const std::size_t slash = rest.find('/');
            at = at->FindChildByName(String(rest.substr(0, slash).c_str()));
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        }
        return RCPtr<T>(dynamic_cast<T*>(at.Get()));
    }

    // Both clocks on by ms, with one pass of the root window's queue and idle ticks.
    void Tick(std::uint32_t ms)
    {
        mApp.Advance(ms);
        mFrameworkApp->AdvanceMilliseconds(ms);
        mRoot->ProcessNotifications(true);
    }

    // A press at `from`, moves through `path` and a release at the last point.
    void DragThrough(QZ::PointT<int> from, std::initializer_list<QZ::PointT<int>> path)
    {
        Move(from.x, from.y);
        Press(from.x, from.y);
        QZ::PointT<int> last = from;
        for (const QZ::PointT<int>& p : path)
        {
            Move(p.x, p.y);
            last = p;
        }
        Release(last.x, last.y);
    }

    QZ::RCPtr<QZ::LControlFactory> mFactory{new QZ::LControlFactory(String("App"))};
    QZTest::FixtureDir mDir;
    QZ::RCPtr<QZTest::TestApplication> mFrameworkApp{new QZTest::TestApplication(mDir.Path(), mFactory)};
    RCPtr<LControl> mTop;
};

// ------------------------------------------------------------------ splitters

// Panes side by side (or stacked) with a splitter of 4 pixels tied to the first pane's far edge;
// the first pane is 100 (or 50) long and at least 30 long.
std::string Panes(bool vertical)
{
    const std::string axis = vertical ? "X" : "Y";
    const int length = vertical ? 100 : 50;
    const int w = vertical ? length : 200, h = vertical ? 100 : length;
    return At("Framework.Panel", "first", 0, 0, w, h, {{axis + "MinSizeAbs", "30"}, {"LayoutOrder", "0"}}) +
           Skin(1) + "</SubControl>" +
           At(vertical ? "Framework.SplitterV" : "Framework.SplitterH", "split", 0, 0, vertical ? 4 : 200,
              vertical ? 100 : 4, {{axis + "PositionToControl", "first"}, {axis + "PositionRel", "1"}, {"LayoutOrder", "1"}}) +
           Skin(7) + "</SubControl>";
}

TEST_F(WidgetPointer, SplittersShowTheirSizingCursorWhileHoveredAndDragged)
{
    const struct
    {
        bool vertical;
        const char* cursor;
        QZ::PointT<int> away, over, beyondLimit;
    } cases[] = {
        {true, "UI_CURSOR_SIZE_WE", {50, 50}, {101, 50}, {5, 50}},
        {false, "UI_CURSOR_SIZE_NS", {100, 20}, {100, 51}, {100, 5}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cursor);
        MakeTop(Panes(c.vertical));
        const QZ::CursorHandle sizing = mFrameworkApp->LoadCursor(String(c.cursor));
        ASSERT_EQ(sizing, Find<LControl>("split")->GetCursor());

        Move(c.away.x, c.away.y);
        EXPECT_TRUE(mWindow.mCursors.empty() || mWindow.mCursors.back() != sizing);
        Move(c.over.x, c.over.y);
        ASSERT_FALSE(mWindow.mCursors.empty());
        EXPECT_EQ(sizing, mWindow.mCursors.back());

        // Dragged past the first pane's least size the pointer leaves the splitter, which stops at
        // the limit; the captured splitter keeps its cursor until the release.
        Press(c.over.x, c.over.y);
        Move(c.beyondLimit.x, c.beyondLimit.y);
        EXPECT_EQ(sizing, mWindow.mCursors.back());
        const QZ::RectT<double>& split = Find<LControl>("split")->GetRect();
        EXPECT_EQ(30, c.vertical ? split.x : split.y);
        Release(c.beyondLimit.x, c.beyondLimit.y);
        EXPECT_NE(sizing, mWindow.mCursors.back());

        Reset();
        mWindow.mCursors.clear();
    }
}

TEST_F(WidgetPointer, DraggingAVerticalSplitterResizesThePaneAndTiesToItAfterwards)
{
    MakeTop(Panes(true));
    RCPtr<LControl> first = Find<LControl>("first");
    RCPtr<LControl> split = Find<LControl>("split");
    ASSERT_EQ(100, split->GetRect().x);
    // Pressed 2 pixels into the splitter; it keeps that grip while the pane follows.
    DragThrough({102, 50}, {{120, 50}, {150, 60}});
    EXPECT_EQ(148, split->GetRect().x);
    EXPECT_EQ(148, first->GetRect().width);
    EXPECT_EQ(QZ::LLayoutDescriptor::kPositionControl, split->GetLayout()->mPosition[0].mReference);
    DragThrough({150, 50}, {{0, 50}});
    EXPECT_EQ(30, split->GetRect().x);
    EXPECT_EQ(30, first->GetRect().width);
}

TEST_F(WidgetPointer, ANarrowerWindowNarrowsThePaneBeforeTheOneBeyondTheSplitter)
{
    // Beyond the splitter a pane from it to the window's edge, at least 60 wide.
    MakeTop(Panes(true) + At("Framework.Panel", "second", 0, 0, 0, 100,
                             {{"XPositionToControl", "split"}, {"XPositionRel", "1"}, {"XSizeToControl", "Client"},
                              {"XSizeRel", "1"}, {"XMinSizeAbs", "60"}, {"LayoutOrder", "2"}}) +
            Skin(1) + "</SubControl>");
    RCPtr<LControl> first = Find<LControl>("first");
    RCPtr<LControl> split = Find<LControl>("split");
    RCPtr<LControl> second = Find<LControl>("second");
    ASSERT_EQ(96, second->GetRect().width);
    const struct
    {
        int windowWidth;
        double firstWidth; // the splitter stands right of it
    } cases[] = {
        {180, 100}, // room enough: only the second pane narrows
        {150, 86},  // the second pane keeps its 60: the first gives way
        {200, 86},  // wider again: the first keeps what it has
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.windowWidth);
        mRoot->SetWindowBounds(QZ::RectT<int>(0, 0, c.windowWidth, kHeight));
        mRoot->OnWindowMoved(QZ::PointT<int>(c.windowWidth, kHeight));
        EXPECT_EQ(c.firstWidth, first->GetRect().width);
        EXPECT_EQ(c.firstWidth, split->GetRect().x);
        EXPECT_EQ(c.windowWidth - c.firstWidth - 4, second->GetRect().width);
    }
}

// ------------------------------------------------------------------ slider

// A horizontal slider of 120 x 20 at (40, 30), inside a panel at (10, 10): the segment from
// (0, 0) to (100, 0), a thumb of 10 x 20.
std::string SliderInPanel()
{
    return At("Framework.Panel", "box", 10, 10, 180, 80) + At("Framework.Slider", "slider", 40, 30, 120, 20) +
           Skin(1) + At("Framework.Button", "thumbStart", 0, 0, 10, 20) + Skin(14) + "</SubControl>" +
           At("Framework.Button", "thumbEnd", 100, 0, 10, 20) + "</SubControl></SubControl></SubControl>";
}

TEST_F(WidgetPointer, SliderThumbFollowsThePointerAndLooksHeldOffIt)
{
    MakeTop(SliderInPanel());
    RCPtr<QZ::LSlider> slider = Find<QZ::LSlider>("box/slider");
    ASSERT_TRUE(slider);
    RCPtr<QZ::LButton> thumb = slider->GetThumb();
    slider->SetValue(0.2); // the thumb at x 20 of the slider: window x 70 to 80
    ASSERT_EQ(20, thumb->GetRect().x);
    RCPtr<QZTest::PayloadLog> log(new QZTest::PayloadLog());
    log->Listen(slider.Get(), {QZ::NID_VALUE_CHANGE_CAPTURE});

    // Grabbed 3 pixels right of the thumb's corner, the grip stays under the pointer.
    Move(73, 45);
    Press(73, 45);
    const struct
    {
        int x, y;
        double thumbX;
        bool over; // the pointer over the thumb
    } moves[] = {
        {83, 45, 30, true},
        {113, 45, 60, true},
        {113, 95, 60, false},  // straight down off the slider: the thumb stays, looking held
        {143, 95, 90, false},
        {400, 45, 100, false}, // beyond the end marker
    };
    for (const auto& m : moves)
    {
        SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y));
        Move(m.x, m.y);
        EXPECT_EQ(m.thumbX, thumb->GetRect().x);
        EXPECT_NEAR(m.thumbX / 100.0, slider->GetValue(), 1e-9);
        // Held (the pressed thumb also holds the focus).
        EXPECT_EQ(QZ::LButton::kLookPressed + QZ::LButton::kLookFocusOffset, thumb->GetActiveLookIndex());
    }
    Release(400, 45);
    EXPECT_EQ(QZ::LButton::kLookNormal + QZ::LButton::kLookFocusOffset, thumb->GetActiveLookIndex());
    EXPECT_EQ(2u, log->mEntries.size());
    log->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(slider.Get()), QZ::NID_VALUE_CHANGE_CAPTURE);
}

TEST_F(WidgetPointer, HeldTrackRepeatsOnTheApplicationsClock)
{
    MakeTop(SliderInPanel());
    RCPtr<QZ::LSlider> slider = Find<QZ::LSlider>("box/slider");
    ASSERT_TRUE(slider);
    // Held on the track far right of the thumb (value 0): a step every 0.1 s once 0.3 s have
    // passed, and the click's own step at the release.
    Move(150, 40);
    Press(150, 40);
    const struct
    {
        std::uint32_t held; // ms since the press, clear of the 10 ms tick boundaries
        double value;
    } checks[] = {{290, 0.0}, {320, 0.1}, {390, 0.1}, {430, 0.2}, {540, 0.3}};
    // Only the application's clock moves: the slider times itself on it, not on the window's.
    std::uint32_t held = 0;
    for (const auto& c : checks)
    {
        for (; held < c.held; held += 10)
        {
            mFrameworkApp->AdvanceMilliseconds(10);
            mRoot->ProcessNotifications(true);
        }
        EXPECT_NEAR(c.value, slider->GetValue(), 1e-9) << c.held << " ms";
    }
    Release(150, 40);
    EXPECT_NEAR(0.4, slider->GetValue(), 1e-9);
    for (int i = 0; i < 50; ++i)
        Tick(10);
    EXPECT_NEAR(0.4, slider->GetValue(), 1e-9);
}

// ------------------------------------------------------------------ knob

TEST_F(WidgetPointer, KnobFollowsLinearAndRadialDragsWhereverItSits)
{
    const struct
    {
        const char* what;
        std::map<std::string, std::string> params;
        QZ::PointT<int> press;
        std::vector<QZ::PointT<int>> path;
        double value;
    } cases[] = {
        // The knob at (60, 30) of 40 x 40 in a panel at (10, 10): window (70, 40) to (110, 80).
        {"right 10 pixels", {}, {90, 60}, {{95, 60}, {100, 60}}, 10.0 / 127.0},
        {"up 20 pixels", {}, {90, 60}, {{90, 50}, {90, 40}}, 20.0 / 127.0},
        {"radial: pointing up", {{"RADIAL_GESTURE_START_ANGLE", "225"}, {"RADIAL_GESTURE_END_ANGLE", "135"}},
         {90, 45}, {{90, 44}}, 0.5},
        {"radial: to 3 o'clock", {{"RADIAL_GESTURE_START_ANGLE", "225"}, {"RADIAL_GESTURE_END_ANGLE", "135"}},
         {90, 45}, {{95, 50}, {105, 60}}, 0.5 + 90.0 / 270.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string params;
        if (!c.params.empty())
            params = QZTest::Params(c.params);
        MakeTop(At("Framework.Panel", "box", 10, 10, 180, 80) + At("Framework.Knob", "knob", 60, 30, 40, 40) +
                Skin(128) + params + "</SubControl></SubControl>");
        RCPtr<QZ::LKnob> knob = Find<QZ::LKnob>("box/knob");
        ASSERT_TRUE(knob);
        Move(c.press.x, c.press.y);
        Press(c.press.x, c.press.y);
        for (const QZ::PointT<int>& p : c.path)
            Move(p.x, p.y);
        EXPECT_NEAR(c.value, knob->GetValue(), 1e-9);
        Release(c.path.back().x, c.path.back().y);

        Reset();
    }
}

TEST_F(WidgetPointer, KnobDragWithCtrlMovesInQuarterSteps)
{
    MakeTop(At("Framework.Knob", "knob", 80, 30, 40, 40) + Skin(128) + "</SubControl>");
    RCPtr<QZ::LKnob> knob = Find<QZ::LKnob>("knob");
    ASSERT_TRUE(knob);
    Move(100, 50);
    Press(100, 50);
    mFrameworkApp->SetKeyDown(17, true);
    for (int x = 101; x <= 104; ++x)
        Move(x, 50);
    mFrameworkApp->SetKeyDown(17, false);
    Release(104, 50);
    // Four pixels at a quarter step each, on the fine grid of 511 steps.
    EXPECT_NEAR(4.0 / 511.0, knob->GetValue(), 1e-9);
}

// ------------------------------------------------------------------ level meter

// A meter that has a tool tip of its own.
class TippedMeter : public QZ::LLevelMeter
{
public:
    using LLevelMeter::LLevelMeter;
    String GetToolTipText() const override { return String("Input level"); }
};

// Records which control the root window asks to show a tool tip.
std::vector<std::string>* gTipsShown = nullptr;
QZ::QZRESULT RecordTip(LControl& owner, bool show, const QZ::PointT<double>&)
{
    if (gTipsShown != nullptr && show)
        gTipsShown->push_back(owner.GetName().GetCString());
    return 0;
}

TEST_F(WidgetPointer, MeterBarAndPeakMarkerShowTheMetersToolTip)
{
    mFactory->RegisterCreator(String("Test.LevelMeter"), &QZ::CreateControlT<TippedMeter>);
    // A meter of 100 x 10 at (10, 10): the bar from its left end, the peak marker's home at 0 and
    // its far end at 90, the clip light at its right end.
    MakeTop(At("Test.LevelMeter", "meter", 10, 10, 100, 10) + Skin(1) + At("Framework.Panel", "activeOverlay", 0, 0, 2, 10) +
            Skin(1) + "</SubControl>" + At("Framework.Panel", "peakLo", 0, 0, 2, 10) + Skin(1) + "</SubControl>" +
            At("Framework.Panel", "peakHi", 90, 0, 2, 10) + "</SubControl>" +
            At("Framework.Button", "clipButton", 96, 0, 4, 10) + Skin(14) + "</SubControl></SubControl>");
    RCPtr<QZ::LLevelMeter> meter = Find<QZ::LLevelMeter>("meter");
    ASSERT_TRUE(meter);
    meter->SetLevel(0, 0.3, 0.5); // the bar to x 30, the marker at 45

    std::vector<std::string> shown;
    gTipsShown = &shown;
    const auto previous = LControl::GetPopupHooks().showToolTip;
    LControl::GetPopupHooks().showToolTip = &RecordTip;
    const struct
    {
        const char* what;
        int x;
        std::vector<std::string> tips;
    } cases[] = {
        {"the bar", 25, {"meter"}},
        {"the peak marker", 56, {"meter"}},
        {"the meter past the bar", 80, {"meter"}},
        {"the clip light, which has no tip of its own", 107, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Move(150, 80); // off the meter first
        shown.clear();
        Move(c.x, 15);
        EXPECT_EQ(c.tips, shown);
    }
    LControl::GetPopupHooks().showToolTip = previous;
    gTipsShown = nullptr;
}

} // namespace
