// Drags through the root window on the manual clock: moves and resizes inside the parent, drop
// targets, automatic edge scrolling, content scrolling with flicks and their deceleration.

#include "RootWindowFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QZ::PointT;
using QZ::RCPtr;
using QZTest::Log;
using QZTest::Probe;

class RootWindowDrag : public QZTest::RootWindowTest
{
public:
    void SetUp() override
    {
        mTop = MakeTop();
        mLog.clear();
    }

    // One pointer move at the application's clock moved on by ms.
    void MoveAfter(std::uint32_t ms, int x, int y)
    {
        mApp.Advance(ms);
        Move(x, y);
    }

    // Idle ticks of 10 ms for the given time, as the application's timer runs the pump.
    void Idle(std::uint32_t ms)
    {
        for (std::uint32_t t = 0; t < ms; t += 10)
        {
            mApp.Advance(10);
            mRoot->ProcessNotifications(true);
        }
    }

    // A content filling the window that scrolls with the finger (mode 6) on the axes of flags.
    RCPtr<Probe> Content(std::int32_t flags)
    {
        RCPtr<Probe> content = Make("content", mTop.Get(), 0, 0, 200, 100);
        content->mPressDragMode = 6;
        content->mPressDragFlags = flags;
        return content;
    }

    // Press at (x, y), a first pixel that starts the drag, then (dx, dy) more within ms; the
    // button stays down.
    void Swipe(int x, int y, int dx, int dy, std::uint32_t ms)
    {
        Move(x, y);
        Press(x, y);
        const int sx = dx < 0 ? -1 : dx > 0 ? 1 : 0;
        const int sy = dy < 0 ? -1 : dy > 0 ? 1 : 0;
        MoveAfter(5, x + sx, y + sy);
        MoveAfter(ms, x + sx + dx, y + sy + dy);
    }

    RCPtr<Probe> mTop;
};

TEST_F(RootWindowDrag, FlickStartsAKineticScrollOnlyWhenFastAndFresh)
{
    struct Case
    {
        const char* what;
        int dx;            // pointer travel of the measured step, leftwards
        std::uint32_t ms;  // its duration
        std::uint32_t pause; // from the last move to the release
        bool flick;
    };
    const Case cases[] = {
        {"1000 px/s released after 99 ms", 10, 10, 99, true},
        {"1000 px/s released after 100 ms", 10, 10, 100, false},
        {"999 px/s", 999, 1000, 0, false},
        {"2000 px/s right away", 20, 10, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RCPtr<Probe> content = Content(1);
        Swipe(100, 50, -c.dx, 0, c.ms);
        mApp.Advance(c.pause);
        Release(99 - c.dx, 50);
        EXPECT_EQ(c.flick, content->IsKineticScrolling(0));
        EXPECT_FALSE(content->IsKineticScrolling(1));
        if (c.flick)
        {
            EXPECT_DOUBLE_EQ(c.dx * 1000.0 / c.ms, content->GetKineticSpeed(0));
        }
        content->Detach();
    }
}

TEST_F(RootWindowDrag, VerticalMovementIsMeasuredButNeverScrollsAHorizontalContent)
{
    RCPtr<Probe> content = Content(1);
    Swipe(100, 50, 0, -20, 10);
    EXPECT_DOUBLE_EQ(2000.0, content->GetDragSpeed().y);
    EXPECT_EQ(0.0, content->GetScrollOffset().y);
    Release(100, 29);
    EXPECT_FALSE(content->IsKineticScrolling(1));
}

TEST_F(RootWindowDrag, FlickRunsOneSecondAtSpeedThenSlowsToAStop)
{
    RCPtr<Probe> content = Content(3);
    Swipe(150, 50, -20, 0, 10); // 2000 px/s
    Release(129, 50);
    const double start = content->GetScrollOffset().x;
    ASSERT_TRUE(content->IsKineticScrolling(0));
    Idle(1000);
    EXPECT_NEAR(2000.0, content->GetScrollOffset().x - start, 20.0);
    EXPECT_DOUBLE_EQ(2000.0, content->GetKineticSpeed(0));
    Idle(1000);
    EXPECT_NEAR(1000.0, content->GetKineticSpeed(0), 20.0);
    Idle(900);
    EXPECT_TRUE(content->IsKineticScrolling(0));
    Idle(200);
    EXPECT_FALSE(content->IsKineticScrolling(0));
    // 2000 px in the first second, then about 2000 more while slowing down over two seconds.
    EXPECT_NEAR(4000.0, content->GetScrollOffset().x - start, 60.0);
}

TEST_F(RootWindowDrag, PressingAFlickedContentStopsItAfterThePressIsReported)
{
    RCPtr<QZTest::LogClient> client(new QZTest::LogClient(mLog));
    RCPtr<Probe> content = Content(1);
    client->Listen(content.Get(), {QZ::NID_MOUSE_DOWN});
    Swipe(150, 50, -20, 0, 10);
    Release(129, 50);
    ASSERT_TRUE(content->IsKineticScrolling(0));
    mLog.clear();
    Press(129, 50);
    EXPECT_FALSE(content->IsKineticScrolling(0));
    EXPECT_EQ((Log{"content:left down 129,50", "content:NID_MOUSE_DOWN"}), QZTest::WithoutMoves(mLog));
    Release(129, 50);
}

TEST_F(RootWindowDrag, MovesAndResizesStayInsideTheParent)
{
    struct Case
    {
        const char* what;
        std::int32_t mode, flags;
        int toX;
        double x, width;
    };
    // A child at (40, 10) of 20 x 20 in a panel of 100 x 80 at (0, 0); pressed at (50, 20).
    const Case cases[] = {
        // The pointer, not the control, is kept inside the parent's client area.
        {"move right past the edge", 2, 1, 190, 90, 20},
        {"move left past the edge", 2, 1, -50, -10, 20},
        {"move within", 2, 1, 60, 50, 20},
        {"right edge to the left", 4, 4, -50, 40, 1},
        {"left edge to the right", 4, 8, 190, 59, 1},
        {"right edge within", 4, 4, 60, 40, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RCPtr<Probe> panel = Make("panel", mTop.Get(), 0, 0, 100, 80);
        RCPtr<Probe> child = Make("child", panel.Get(), 40, 10, 20, 20);
        child->mPressDragMode = c.mode;
        child->mPressDragFlags = c.flags;
        Move(50, 20);
        Press(50, 20);
        MoveAfter(10, c.toX, 20);
        EXPECT_DOUBLE_EQ(c.x, child->GetRect().x);
        EXPECT_DOUBLE_EQ(c.width, child->GetRect().width);
        Release(c.toX, 20);
        panel->Detach();
    }
}

TEST_F(RootWindowDrag, DropTargetsEnterOverLeaveAndDropInOrder)
{
    RCPtr<Probe> first = Make("first", mTop.Get(), 0, 50, 60, 50);
    RCPtr<Probe> second = Make("second", mTop.Get(), 100, 50, 60, 50);
    first->mAcceptsDrop = second->mAcceptsDrop = true;
    RCPtr<Probe> piece = Make("piece", mTop.Get(), 10, 10, 20, 20);
    piece->mPressDragMode = 1;
    piece->mPressDragFlags = 3;
    Move(20, 20);
    Press(20, 20);
    MoveAfter(10, 20, 40);  // over nothing that takes drops
    MoveAfter(10, 20, 70);  // over first
    MoveAfter(10, 120, 70); // over second
    EXPECT_EQ(110.0, piece->GetAbsoluteRect().x);
    Release(120, 70);
    const Log expected = {"piece:drag start",           "first:drag enter piece",  "first:drag over piece",
                          "first:drag leave piece",     "second:drag enter piece", "second:drag over piece",
                          "piece:drag end",             "second:drop piece",       "second:drag leave piece"};
    Log drags;
    for (const std::string& line : mLog)
        if (line.find("drag") != std::string::npos || line.find("drop") != std::string::npos)
            drags.push_back(line);
    EXPECT_EQ(expected, drags);
    const std::vector<std::string> cursors = {"UI_CURSOR_NO_DROP", "UI_CURSOR_DROP_MOVE", "UI_CURSOR_DROP_MOVE",
                                              "UI_CURSOR_ARROW"};
    EXPECT_EQ(cursors, mApp.mCursorIds);
    // After the drop the piece clips to its parent again and stays where it was dropped.
    EXPECT_TRUE(piece->GetLayout()->mClipToParent);
    EXPECT_EQ(110.0, piece->GetAbsoluteRect().x);
}

TEST_F(RootWindowDrag, DropTargetBeneathAFloatingControlIsFound)
{
    RCPtr<Probe> target = Make("target", mTop.Get(), 100, 50, 60, 50);
    target->mAcceptsDrop = true;
    RCPtr<Probe> floating = Make("float", mTop.Get(), 100, 50, 60, 50);
    floating->SetClipToParent(false);
    RCPtr<Probe> piece = Make("piece", mTop.Get(), 10, 10, 20, 20);
    piece->mPressDragMode = 1;
    piece->mPressDragFlags = 3;
    Move(20, 20);
    Press(20, 20);
    MoveAfter(10, 120, 70);
    EXPECT_EQ(target.Get(), piece->GetDropTarget());
    Release(120, 70);
}

TEST_F(RootWindowDrag, DraggingNearATargetsEdgeScrollsIt)
{
    RCPtr<Probe> target = Make("target", mTop.Get(), 100, 0, 100, 100);
    target->mAcceptsDrop = true;
    target->mDragEdges = 4; // the right edge
    RCPtr<Probe> piece = Make("piece", mTop.Get(), 10, 10, 20, 20);
    piece->mPressDragMode = 1;
    piece->mPressDragFlags = 3;
    Move(20, 20);
    Press(20, 20);
    MoveAfter(10, 190, 50); // 10 pixels inside the right edge
    ASSERT_TRUE(target->IsKineticScrolling(0));
    EXPECT_DOUBLE_EQ(315.0, target->GetKineticSpeed(0));
    Idle(100);
    EXPECT_NEAR(31.0, target->GetScrollOffset().x, 2.0);
    MoveAfter(10, 150, 50); // out of the zone
    EXPECT_FALSE(target->IsKineticScrolling(0));
    Release(150, 50);
}

} // namespace
