// The scroll view: when its bars show, the bars and the offset in step, the extent from children.
#include "QZFramework/Notification/NotificationIds.h"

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
    for (const Case& c : cases)
    {
        view->SetClientExtent(c.width, c.height);
        EXPECT_EQ(c.vertical, view->IsVerticalBarVisible()) << c.width << " x " << c.height;
        EXPECT_EQ(c.horizontal, view->IsHorizontalBarVisible()) << c.width << " x " << c.height;
        const QZ::RectT<double> client = view->GetClientRect();
        EXPECT_EQ(c.vertical ? 84.0 : 100.0, client.width) << c.width << " x " << c.height;
        EXPECT_EQ(c.horizontal ? 84.0 : 100.0, client.height) << c.width << " x " << c.height;
    }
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

} // namespace
