// The scroll view: when its bars show, the bars and the offset in step, the extent from children.
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LControl;
using QZ::LScrollbar;
using QZ::LScrollView;
using QZ::PointT;
using QZ::RCPtr;
using QZTest::N;
using QZTest::Node;

// A view of 100 x 100 whose bars (16 thick, without a corner) lie along its right and bottom edges.
Node ViewWithBars(std::vector<Node> content = {})
{
    std::vector<Node> children = {QZTest::VerticalBar("vBar", 84, 0, 100).Dock(true, true),
                                  QZTest::HorizontalBar("hBar", 0, 84, 100).Dock(true, true)};
    for (Node& node : content)
        children.push_back(node);
    return N("Test.ScrollView", "view", 0, 0, 100, 100, children).Looks(1);
}

class ScrollViewTest : public QZTest::WidgetTest
{
};

TEST_F(ScrollViewTest, BarsShowOnlyWhileTheContentDoesNotFit)
{
    RCPtr<LScrollView> view = Make<LScrollView>(ViewWithBars());
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->GetVerticalBar());
    ASSERT_TRUE(view->GetHorizontalBar());
    struct Case
    {
        double width;
        double height;
        bool vertical;
        bool horizontal;
    };
    const Case cases[] = {
        {50, 50, false, false},
        {100, 100, false, false},
        {200, 50, false, true},  // the horizontal bar leaves 84 of height: 50 still fits
        {200, 90, true, true},   // ... 90 no longer does
        {95, 150, true, true},   // wider than the 84 left beside the vertical bar
        {80, 150, true, false},
        {50, 50, false, false},
    };
    QZTest::AssertionRecorder assertions;
    for (const Case& c : cases)
    {
        view->SetClientExtent(c.width, c.height);
        EXPECT_EQ(c.vertical, view->IsVerticalBarVisible()) << c.width << " x " << c.height;
        EXPECT_EQ(c.horizontal, view->IsHorizontalBarVisible()) << c.width << " x " << c.height;
        const QZ::RectT<double> client = view->GetClientRect();
        EXPECT_EQ(c.vertical ? 84.0 : 100.0, client.width) << c.width << " x " << c.height;
        EXPECT_EQ(c.horizontal ? 84.0 : 100.0, client.height) << c.width << " x " << c.height;
    }
    EXPECT_EQ(0u, assertions.Count()) << QZTest::Describe(assertions.Records());
}

TEST_F(ScrollViewTest, BarsAndOffsetStayInStepBothWays)
{
    RCPtr<LScrollView> view = Make<LScrollView>(ViewWithBars());
    view->SetClientExtent(84, 300); // fits beside the vertical bar: no horizontal one
    ASSERT_FALSE(view->IsHorizontalBarVisible());
    RCPtr<LScrollbar> bar = view->GetVerticalBar();
    EXPECT_DOUBLE_EQ(200.0, bar->MapNormalizedToValue(1.0));
    // Ratio and steps are worked out in single precision.
    EXPECT_FLOAT_EQ(1.0f / 3.0f, static_cast<float>(bar->GetThumbSizeRatio()));
    EXPECT_DOUBLE_EQ(0.5, bar->GetPageStep());
    EXPECT_FLOAT_EQ(0.05f, static_cast<float>(bar->GetLineStep()));

    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(view.Get(), {QZ::NID_SCROLL_OFFSET_CHANGE});
    view->SetScrollOffset(PointT<double>(0, 100));
    EXPECT_DOUBLE_EQ(0.5, bar->GetValue());
    EXPECT_EQ(1, recorder->Count(QZ::NID_SCROLL_OFFSET_CHANGE)) << "the bar's own change does not scroll again";

    bar->SetValue(1.0);
    EXPECT_EQ(200.0, view->GetScrollOffset().y);
    bar->StepLine(false);
    EXPECT_EQ(190.0, view->GetScrollOffset().y);
}

TEST_F(ScrollViewTest, SameExtentTwiceIsDeliveredOnce)
{
    RCPtr<LScrollView> view = Make<LScrollView>(N("Test.ScrollView", "view", 0, 0, 100, 100).Looks(1));
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(view.Get(), {QZ::NID_CLIENT_EXTENT_CHANGE});
    EXPECT_EQ(0, view->SetClientExtent(300, 400));
    EXPECT_EQ(1, view->SetClientExtent(300, 400));
    EXPECT_EQ(1, recorder->Count(QZ::NID_CLIENT_EXTENT_CHANGE));
    // Without bars the view scrolls only from code.
    view->SetScrollOffset(PointT<double>(20, 30));
    EXPECT_EQ(20.0, view->GetScrollOffset().x);
}

TEST_F(ScrollViewTest, AutomaticExtentFollowsTheChildren)
{
    RCPtr<LScrollView> view = Make<LScrollView>(
        N("Test.ScrollView", "view", 0, 0, 100, 100, {N("Framework.Panel", "child", 10, 20, 100, 30)})
            .Looks(1)
            .Param("AUTO_CLIENT_EXTENT_X", " true\t")
            .Param("AUTO_CLIENT_EXTENT_Y", "True"));
    EXPECT_EQ(110.0, view->GetClientExtent().x);
    EXPECT_EQ(0.0, view->GetClientExtent().y) << "only exactly \"true\" switches the height on";
    view->SetAutoClientExtent(3, 5, 5);
    EXPECT_EQ(115.0, view->GetClientExtent().x);
    EXPECT_EQ(55.0, view->GetClientExtent().y);
}

TEST_F(ScrollViewTest, SkinChangeKeepsBarsExtentAndOffset)
{
    RCPtr<LScrollView> view = Make<LScrollView>(
        ViewWithBars({N("Framework.Panel", "content", 0, 0, 80, 400)}).Param("AUTO_CLIENT_EXTENT_Y", "true"));
    EXPECT_EQ(400.0, view->GetClientExtent().y);
    EXPECT_TRUE(view->IsVerticalBarVisible());
    view->SetScrollOffset(PointT<double>(0, 150));
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(view.Get(), {QZ::NID_CLIENT_EXTENT_CHANGE});
    EXPECT_EQ(0, view->ApplyDescriptor(view->GetDescriptor()));
    EXPECT_TRUE(view->IsVerticalBarVisible());
    EXPECT_FALSE(view->IsHorizontalBarVisible());
    EXPECT_EQ(400.0, view->GetClientExtent().y);
    EXPECT_EQ(150.0, view->GetScrollOffset().y);
    EXPECT_DOUBLE_EQ(0.5, view->GetVerticalBar()->GetValue());
    EXPECT_EQ(0, recorder->Count(QZ::NID_CLIENT_EXTENT_CHANGE)) << "the extent did not change";
    // The bars keep their single subscription: one bar change scrolls once.
    RCPtr<QZTest::Recorder> scrolls(new QZTest::Recorder());
    scrolls->Listen(view.Get(), {QZ::NID_SCROLL_OFFSET_CHANGE});
    view->GetVerticalBar()->SetValue(1.0);
    EXPECT_EQ(1, scrolls->Count(QZ::NID_SCROLL_OFFSET_CHANGE));
    EXPECT_EQ(300.0, view->GetScrollOffset().y);
}

TEST_F(ScrollViewTest, WheelStepsTheBarThatShows)
{
    RCPtr<LScrollView> view = Make<LScrollView>(ViewWithBars());
    auto wheel = [&](std::int32_t direction, std::uint32_t modifiers) {
        RCPtr<QZ::LMouseWheelParam> p(new QZ::LMouseWheelParam(5, 5, modifiers, direction));
        return direction < 2 ? view->OnMouseWheelVertical(p) : view->OnMouseWheelHorizontalHook(p);
    };
    EXPECT_EQ(1, wheel(0, 0)) << "nothing to scroll";

    // Only the horizontal bar (range 200, page 0.5, line 0.05): vertical steps scroll it.
    view->SetClientExtent(300, 50);
    auto x = [&] { return view->GetScrollOffset().x; };
    auto y = [&] { return view->GetScrollOffset().y; };
    EXPECT_EQ(0, wheel(0, 0));
    EXPECT_EQ(10.0, x());
    EXPECT_EQ(0, wheel(1, 0));
    EXPECT_EQ(0.0, x());
    EXPECT_EQ(0, wheel(0, 0x8)); // Shift: a page
    EXPECT_EQ(100.0, x());

    view->SetClientExtent(300, 300); // both bars: Alt sends vertical steps to the horizontal bar
    const double before = x();
    wheel(0, 0);
    EXPECT_GT(y(), 0.0);
    EXPECT_EQ(before, x());
    wheel(0, 0x40);
    EXPECT_GT(x(), before);
    wheel(3, 0); // right is backward on the horizontal bar
    EXPECT_EQ(before, x());
}

TEST_F(ScrollViewTest, LineModeCountsWholeLines)
{
    RCPtr<LScrollView> view = Make<LScrollView>(ViewWithBars());
    view->SetUnitMode(1, LScrollView::kUnitLines);
    view->SetLineSize(1, 25);
    view->SetClientExtent(50, 250); // 10 lines of 25, 4 visible in 100
    RCPtr<LScrollbar> v = view->GetVerticalBar();
    EXPECT_DOUBLE_EQ(6.0, v->MapNormalizedToValue(1.0));
    EXPECT_DOUBLE_EQ(1.0 / 6.0, v->GetLineStep());
    EXPECT_DOUBLE_EQ(4.0 / 6.0, v->GetPageStep());
    EXPECT_DOUBLE_EQ(0.4, v->GetThumbSizeRatio());
    v->SetMappedValue(2.6);
    EXPECT_EQ(50.0, view->GetScrollOffset().y) << "line 2 (truncated) of 25 pixels";
}

TEST_F(ScrollViewTest, DragLimitsAreTheScrollRangeAndKineticDragIsOptIn)
{
    RCPtr<LScrollView> view = Make<LScrollView>(ViewWithBars());
    const QZ::RectT<double> unbounded = view->GetDragLimits(nullptr);
    EXPECT_EQ(4503599627370496.0, unbounded.width);
    view->SetClientExtent(84, 300);
    const QZ::RectT<double> limits = view->GetDragLimits(nullptr);
    EXPECT_EQ(0.0, limits.width);
    EXPECT_EQ(200.0, limits.height);

    RCPtr<QZ::LConditionsParam> drag(new QZ::LConditionsParam(0x400, 0x400 | 0x8 | 0x80, 1, 1));
    view->OnConditionsChanged(drag);
    EXPECT_EQ(0, view->GetDragMode());
    view->SetKineticScrolling(1);
    view->OnConditionsChanged(drag);
    EXPECT_EQ(6, view->GetDragMode());
    EXPECT_EQ(1, view->GetDragFlags());
}

} // namespace
