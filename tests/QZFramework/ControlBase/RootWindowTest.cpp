// The root window's window services: size and bounds, pointer state of an inactive window,
// activation, cursors, and what is left once it has no OS window.

#include "RootWindowFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;

class RootWindowServices : public QZTest::RootWindowTest
{
};

// While the window is active, the position and buttons come from the window itself, (7, 8) and 4.
// Once inactive, they come from the application: its screen pointer (130, 70) minus the window's
// screen origin (100, 50) gives (30, 20), and its buttons give 1.
TEST_F(RootWindowServices, PointerStateOfAnInactiveWindowComesFromTheApplication)
{
    mWindow.mScreenOrigin = PointT<int>(100, 50);
    mWindow.mPointer = PointT<int>(7, 8);
    mWindow.mButtons = 4;
    mApp.mScreenPointer = PointT<int>(130, 70);
    mApp.mButtons = 1;
    EXPECT_EQ(PointT<int>(7, 8), mRoot->GetMousePosition());
    EXPECT_EQ(4u, mRoot->GetMouseButtonState());
    mWindow.mActive = false;
    EXPECT_EQ(PointT<int>(30, 20), mRoot->GetMousePosition());
    EXPECT_EQ(1u, mRoot->GetMouseButtonState());
    EXPECT_EQ(RectT<int>(100, 50, kWidth, kHeight), mRoot->GetWindowRect());
}

// Activate answers 1 for an active window and 0 for an inactive one, yet the window's focus is set
// only once. A null cursor is asked of the application as the arrow id before the hand is
// requested by its id.
TEST_F(RootWindowServices, ActivationCursorsAndModifiers)
{
    EXPECT_EQ(1, mRoot->Activate());
    mWindow.mActive = false;
    EXPECT_EQ(0, mRoot->Activate());
    EXPECT_EQ(1, mWindow.mSetFocusCalls);
    mRoot->SetCursor(nullptr);
    mRoot->SetCursorById(QZ::String("UI_CURSOR_HAND"));
    EXPECT_EQ((std::vector<std::string>{"UI_CURSOR_ARROW", "UI_CURSOR_HAND"}), mApp.mCursorIds);
    EXPECT_EQ(mApp.Cursor("UI_CURSOR_HAND"), mWindow.mCursors.back());
    mApp.mKeysDown = {0x11, 0x12};
    EXPECT_EQ(static_cast<std::uint32_t>(QZ::kModifierCtrl | QZ::kModifierAlt), mRoot->GetKeyModifiers());
}

// A requested size of (0, -5) comes back at least one pixel in each axis, and the call returns 1.
TEST_F(RootWindowServices, SizeConstraintNeverBelowOnePixel)
{
    RCPtr<QZTest::Probe> top = MakeTop();
    PointT<int> size(0, -5);
    EXPECT_EQ(1, mRoot->ConstrainWindowSize(size));
    EXPECT_GE(size.x, 1);
    EXPECT_GE(size.y, 1);
}

// Bounds equal to the current ones make no window call. The top control takes the new size only
// once OnWindowMoved reports it.
TEST_F(RootWindowServices, BoundsChangesGoToTheWindowAndTheTreeFollowsItsSize)
{
    RCPtr<QZTest::Probe> top = MakeTop();
    mRoot->SetWindowBounds(RectT<int>(0, 0, kWidth, kHeight));
    EXPECT_TRUE(mWindow.mWindowRects.empty()); // unchanged: no call
    mRoot->SetWindowBounds(RectT<int>(10, 20, 300, 150));
    ASSERT_EQ(1u, mWindow.mWindowRects.size());
    mRoot->OnWindowMoved(PointT<int>(300, 150));
    EXPECT_EQ(300.0, top->GetRect().width);
    EXPECT_EQ(150.0, top->GetRect().height);
    EXPECT_EQ(PointT<double>(300, 150), mRoot->GetClientSize());
}

// With no OS window, every call fails or returns empty values, while the size held from
// construction is still reported.
TEST_F(RootWindowServices, WithoutOSWindowNothingReachesIt)
{
    QZTest::AssertionRecorder asserts;
    RCPtr<QZ::LRootWindow> orphan(new QZ::LRootWindow(RCPtr<QZ::LRenderer>(), nullptr));
    EXPECT_EQ(QZ::kResultFailed, orphan->RequestClose(0));
    EXPECT_EQ(QZ::kResultFailed, orphan->Activate());
    EXPECT_EQ(PointT<int>(), orphan->GetMousePosition());
    EXPECT_EQ(0u, orphan->GetMouseButtonState());
    EXPECT_EQ(nullptr, orphan->SetCursor(nullptr));
    EXPECT_EQ(0, orphan->ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, PointT<int>(1, 1), 0));
    EXPECT_EQ(1024, orphan->GetWindowSize().x); // the stored size stays
}

} // namespace
