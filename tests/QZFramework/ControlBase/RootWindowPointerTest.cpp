// Pointer input through the root window: dispatch, hover, capture, clicks, drags' start, the
// wheel chain and hit testing, as scripted sequences against small trees.

#include "RootWindowFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using QZ::LRootWindow;
using QZ::PointT;
using QZ::RCPtr;
using QZTest::Log;
using QZTest::Probe;

class RootWindowPointer : public QZTest::RootWindowTest
{
protected:
    // top (200 x 100) holding a panel (10, 10, 80, 80) with a child "a" at (10, 10, 20, 20), and
    // "b" at (100, 10, 80, 80).
    void SetUp() override
    {
        mTop = MakeTop();
        mPanel = Make("panel", mTop.Get(), 10, 10, 80, 80);
        mA = Make("a", mPanel.Get(), 10, 10, 20, 20);
        mB = Make("b", mTop.Get(), 100, 10, 80, 80);
        mLog.clear();
    }

    RCPtr<Probe> mTop, mPanel, mA, mB;
};

TEST_F(RootWindowPointer, ClickSequenceInOrder)
{
    RCPtr<QZTest::LogClient> client(new QZTest::LogClient(mLog));
    client->Listen(mA.Get(), {QZ::NID_MOUSE_DOWN, QZ::NID_MOUSE_UP, QZ::NID_LEFT_CLICK});
    mWindow.mPointer = PointT<int>(0, 0);
    // The press lands away from the pointer's last position: a move comes first.
    Press(25, 25);
    Release(25, 25);
    const Log expected = {"a:enter", "a:move 5,5", "a:left down 5,5", "a:NID_MOUSE_DOWN", "a:left up", "a:NID_MOUSE_UP",
                          "a:click", "a:NID_LEFT_CLICK"};
    EXPECT_EQ(expected, mLog);
    EXPECT_FALSE(mRoot->GetCaptureControl());
    EXPECT_TRUE(mA->HasFocus());
}

TEST_F(RootWindowPointer, InactiveWindowDropsEveryPointerEvent)
{
    mWindow.mActive = false;
    Move(25, 25);
    Press(25, 25);
    Release(25, 25);
    mRoot->ProcessMouseWheel(PointT<int>(25, 25), 0, 1);
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(0, mRoot->CountPointersWithButtons(1));
}

TEST_F(RootWindowPointer, CaptureKeepsMovesAndReleaseOnThePressedControl)
{
    RCPtr<QZTest::LogClient> client(new QZTest::LogClient(mLog));
    client->Listen(mA.Get(), {QZ::NID_MOUSE_UP, QZ::NID_LEFT_CLICK});
    mA->SetDragThreshold(1000); // no drag: only the capture is under test
    Move(25, 25);
    Press(25, 25);
    mLog.clear();
    // Over b while a holds the capture: no hover change, the move arrives in a's coordinates.
    Move(150, 50);
    Release(150, 50);
    const Log expected = {"a:leave", "a:move 130,30", "a:left up", "a:NID_MOUSE_UP", "b:enter"};
    EXPECT_EQ(expected, mLog);
    EXPECT_FALSE(mRoot->GetCaptureControl());
    EXPECT_EQ(mB.Get(), mRoot->GetHoverControl().Get());
}

TEST_F(RootWindowPointer, MovesTraceBelowTheThresholdWhileFocusMismatchesAreWritten)
{
    mA->SetFocus();
    const struct
    {
        const char* what;
        std::function<void()> act;
        std::string written;
    } cases[] = {
        {"move", [this] { Move(25, 25); }, ""},
        {"move with capture", [this] { Press(25, 25); Move(150, 50); Release(150, 50); }, ""},
        {"focus loss of another control", [this] { mRoot->OnControlUnfocused(mB.Get()); },
         "LRootWindow::OnControlUnfocused: passed control: b  mCurFocusedControlRCPtr: a\n"},
    };
    mLog.clear();
    for (const auto& c : cases)
    {
        QZTest::StderrCapture err;
        c.act();
        EXPECT_EQ(c.written, err.Stop()) << c.what;
    }
    EXPECT_NE(std::find(mLog.begin(), mLog.end(), "a:move 130,30"), mLog.end()); // the moves still arrived
}

TEST_F(RootWindowPointer, ReleaseWithoutCaptureReachesNobodyButClearsThePointer)
{
    // The OS window shows no button held, so the press takes no capture.
    mWindow.mPointer = PointT<int>(195, 95);
    mRoot->ProcessMouseEvent(LRootWindow::kPress, 1, 0, PointT<int>(195, 95), 3);
    EXPECT_FALSE(mRoot->GetCaptureControl());
    EXPECT_EQ(1, mRoot->CountPointersWithButtons(1));
    mLog.clear();
    mRoot->ProcessMouseEvent(LRootWindow::kRelease, 1, 0, PointT<int>(195, 95), 3);
    EXPECT_TRUE(mLog.empty()) << ::testing::PrintToString(mLog);
    EXPECT_EQ(0, mRoot->CountPointersWithButtons(1));
}

TEST_F(RootWindowPointer, PointerIndexesAndTheirButtons)
{
    QZTest::AssertionRecorder asserts;
    mRoot->ProcessMouseEvent(LRootWindow::kPress, 1, 0, PointT<int>(195, 95), 0);
    mRoot->ProcessMouseEvent(LRootWindow::kPress, 1, 0, PointT<int>(195, 95), 9);
    mRoot->ProcessMouseEvent(LRootWindow::kPress, 4, 0, PointT<int>(195, 95), 9);
    EXPECT_EQ(2, mRoot->CountPointersWithButtons(1));
    EXPECT_EQ(1, mRoot->CountPointersWithButtons(1 | 4));
    // An index of 10 asserts, leaves the masks alone, and the event is still dispatched.
    mLog.clear();
    mRoot->ProcessMouseEvent(LRootWindow::kPress, 1, 0, PointT<int>(195, 95), 10);
    EXPECT_TRUE(asserts.Fired("QZFramework/ControlBase/RootWindow", QZ::RootWindowTexts::kLinePointerIndex));
    EXPECT_EQ(2, mRoot->CountPointersWithButtons(1));
}

TEST_F(RootWindowPointer, DoubleClickFlagGoesToTheNextReleaseOnly)
{
    Move(25, 25);
    Press(25, 25);
    Release(25, 25);
    Press(25, 25, 1, LRootWindow::kDoubleClickPress);
    EXPECT_EQ(0, mRoot->CountPointersWithButtons(1)); // a double-click press leaves the masks alone
    Release(25, 25);
    Press(25, 25);
    Release(25, 25);
    Log ups;
    for (const std::string& line : mLog)
        if (line.find("left up") != std::string::npos)
            ups.push_back(line);
    const Log expected = {"a:left up", "a:left up double", "a:left up"};
    EXPECT_EQ(expected, ups);
}

TEST_F(RootWindowPointer, DragStartsAtTheThresholdWithAMoveAtThePressPoint)
{
    struct Case
    {
        std::int32_t threshold;
        int moveTo; // x of the move after the press, 0 for none
        Log expected;
    };
    const Case cases[] = {
        // The default threshold of one pixel: the first move of a pixel starts the drag, after
        // a move at the press point.
        {1, 26, {"a:left down 5,5", "a:move 5,5", "a:move 6,5"}},
        // Threshold 0: the drag starts within the press.
        {0, 0, {"a:left down 5,5"}},
        // A move shorter than the threshold: no drag.
        {3, 27, {"a:left down 5,5", "a:move 7,5"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.threshold);
        mA->SetDragThreshold(c.threshold);
        Move(25, 25);
        mLog.clear();
        Press(25, 25);
        const bool dragAtPress = mA->IsButtonDragging(1);
        if (c.moveTo != 0)
            Move(c.moveTo, 25);
        EXPECT_EQ(c.expected, mLog);
        EXPECT_EQ(c.threshold == 0, dragAtPress);
        EXPECT_EQ(c.threshold <= 1, mA->IsButtonDragging(1));
        Release(c.moveTo != 0 ? c.moveTo : 25, 25);
        EXPECT_FALSE(mA->IsButtonDragging(1));
    }
}

TEST_F(RootWindowPointer, ClickDecisionAfterDrags)
{
    struct Case
    {
        const char* what;
        std::int32_t dragMode;
        bool backOver;
        bool click;
    };
    const Case cases[] = {
        {"drag off and back without drag mode", 0, true, true},
        {"release outside", 0, false, false},
        {"drag off and back with a drag mode", 2, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RCPtr<QZTest::LogClient> client(new QZTest::LogClient(mLog));
        client->Listen(mA.Get(), {QZ::NID_MOUSE_UP, QZ::NID_LEFT_CLICK});
        Move(25, 25);
        Press(25, 25);
        mA->SetDragMode(c.dragMode, 3);
        Move(60, 60);
        if (c.backOver)
            Move(mA->GetAbsoluteRect().x + 5, mA->GetAbsoluteRect().y + 5);
        mLog.clear();
        const PointT<int> at = mWindow.mPointer;
        Release(at.x, at.y);
        const bool clicked = std::find(mLog.begin(), mLog.end(), "a:NID_LEFT_CLICK") != mLog.end();
        EXPECT_EQ(c.click, clicked);
        EXPECT_NE(mLog.end(), std::find(mLog.begin(), mLog.end(), "a:NID_MOUSE_UP"));
        mA->SetDragMode(0, 0);
        client->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(mA.Get()), QZ::NID_MOUSE_UP);
        client->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(mA.Get()), QZ::NID_LEFT_CLICK);
    }
}

TEST_F(RootWindowPointer, SecondButtonWhileHeldRunsOnlyItsHookAndTheCaptureWaitsForTheLastRelease)
{
    RCPtr<QZTest::LogClient> client(new QZTest::LogClient(mLog));
    client->Listen(mA.Get(), {QZ::NID_MOUSE_DOWN});
    mA->SetDragThreshold(100);
    Move(25, 25);
    Press(25, 25, 1);
    mLog.clear();
    Press(25, 25, 4);
    const Log expected = {"a:right down", "a:NID_MOUSE_DOWN"};
    EXPECT_EQ(expected, mLog);
    Release(25, 25, 4);
    EXPECT_TRUE(mA->HoldsCapture());
    Release(25, 25, 1);
    EXPECT_FALSE(mA->HoldsCapture());
}

TEST_F(RootWindowPointer, CaptureControlDisabledOrHiddenStillGetsTheRelease)
{
    for (bool hide : {false, true})
    {
        SCOPED_TRACE(hide ? "hidden" : "disabled");
        RCPtr<QZTest::LogClient> client(new QZTest::LogClient(mLog));
        client->Listen(mA.Get(), {QZ::NID_MOUSE_UP, QZ::NID_LEFT_CLICK});
        mA->SetDragThreshold(100);
        Move(25, 25);
        Press(25, 25);
        if (hide)
            mA->SetVisible(false);
        else
            mA->SetEnabled(false);
        mLog.clear();
        Release(25, 25);
        EXPECT_NE(mLog.end(), std::find(mLog.begin(), mLog.end(), "a:NID_MOUSE_UP"));
        // Only a disabled control is denied the click.
        if (!hide)
        {
            EXPECT_EQ(mLog.end(), std::find(mLog.begin(), mLog.end(), "a:NID_LEFT_CLICK"));
        }
        mA->SetVisible(true);
        mA->SetEnabled(true);
        client->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(mA.Get()), QZ::NID_MOUSE_UP);
        client->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(mA.Get()), QZ::NID_LEFT_CLICK);
    }
}

TEST_F(RootWindowPointer, AControlLeavingTheTreeGivesUpItsCapture)
{
    mA->SetDragThreshold(100);
    Move(25, 25);
    Press(25, 25);
    ASSERT_EQ(mA.Get(), mRoot->GetCaptureControl().Get());
    mA->Detach();
    EXPECT_FALSE(mRoot->GetCaptureControl());
    EXPECT_FALSE(mA->HoldsCapture());
    mLog.clear();
    Move(150, 50);
    EXPECT_EQ(mB.Get(), mRoot->GetHoverControl().Get());
    Release(150, 50);
}

TEST_F(RootWindowPointer, CaptureRefusedWhenThePressIsAlreadyOver)
{
    Move(25, 25);
    mWindow.mButtons = 0; // released before the control asked for the capture
    mRoot->ProcessMouseEvent(LRootWindow::kPress, 1, 0, PointT<int>(25, 25), 0);
    EXPECT_FALSE(mA->HoldsCapture());
    EXPECT_FALSE(mA->IsButtonDown(1));
    EXPECT_FALSE(mRoot->GetCaptureControl());
}

TEST_F(RootWindowPointer, HitTestTable)
{
    // Overlapping children of b: "low" under "high" (later in the Z order); "float" does not clip
    // to b and reaches outside it; "glass" is transparent (no look).
    RCPtr<Probe> low = Make("low", mB.Get(), 10, 10, 40, 40);
    RCPtr<Probe> high = Make("high", mB.Get(), 30, 30, 40, 40);
    RCPtr<Probe> floating = Make("float", mB.Get(), -20, 60, 40, 40);
    floating->SetClipToParent(false);
    floating->SetZOrder(5);
    RCPtr<QZ::LControl> glass = QZTest::Create(QZTest::SizedDescriptor("glass", 10, 10), mPanel.Get());
    struct Case
    {
        int x, y;
        const char* hit;
        int cx, cy;
    };
    const Case cases[] = {
        {115, 25, "low", 5, 5},
        {135, 45, "high", 5, 5}, // both overlap here
        {90, 75, "float", 10, 5}, // outside b, inside the floating child
        {29, 29, "a", 9, 9},
        {40, 40, "panel", 30, 30}, // right and bottom edges are outside a
        {12, 12, "panel", 2, 2},   // the transparent glass lets the hit through
        {199, 99, "top", 199, 99},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        PointT<double> point;
        RCPtr<QZ::LControl> hit = mRoot->HitTest(PointT<double>(c.x, c.y), point, false);
        ASSERT_TRUE(hit);
        EXPECT_STREQ(c.hit, hit->GetName().GetCString());
        EXPECT_EQ(PointT<double>(c.cx, c.cy), point);
    }
}

TEST_F(RootWindowPointer, ToolTipFollowsTheHoverAndAChildMayShareItsParents)
{
    mPanel->SetToolTip("panel tip");
    mA->SetToolTip("", true);
    Move(15, 15); // over the panel
    Move(25, 25); // over a, which uses the panel's tip
    Move(150, 50);
    const Log expected = {"panel:tip shown", "panel:enter", "panel:leave", "a:enter", "panel:tip hidden", "a:leave",
                          "b:enter"};
    EXPECT_EQ(expected, QZTest::WithoutMoves(mLog));
    EXPECT_FALSE(mRoot->GetToolTipControl());
}

TEST_F(RootWindowPointer, HoverControlTakenOutOfItsTreeIsDroppedWithoutLeave)
{
    Move(150, 50);
    mB->SetParent(nullptr); // out of the tree without being hidden first
    mLog.clear();
    Move(15, 15);
    const Log expected = {"panel:enter"};
    EXPECT_EQ(expected, QZTest::WithoutMoves(mLog));
}

TEST_F(RootWindowPointer, WheelWalksUpUntilAControlUsesIt)
{
    mPanel->mUsesWheel = true;
    mRoot->ProcessMouseWheel(PointT<int>(25, 25), 0, 1);
    const Log expected = {"a:enter", "a:wheel", "panel:wheel"};
    EXPECT_EQ(expected, mLog);
    // Nobody uses it: the focused control is offered it next.
    mPanel->mUsesWheel = false;
    mA->SetFocus(true);
    mLog.clear();
    mRoot->ProcessMouseWheel(PointT<int>(150, 50), 0, 0);
    const Log second = {"a:leave", "b:enter", "b:wheel", "top:wheel", "a:wheel", "panel:wheel", "top:wheel"};
    EXPECT_EQ(second, mLog);
}

} // namespace

namespace {

// A control's own cursor shows while the pointer is over it and the window's earlier one comes
// back when it leaves; under a capture the control's cursor stays until the release away from it.
TEST_F(RootWindowPointer, AControlsCursorShowsWhileThePointerIsOverIt)
{
    const QZ::CursorHandle sizing = mApp.Cursor("UI_CURSOR_SIZEWE");
    const QZ::CursorHandle beam = mApp.Cursor("UI_CURSOR_IBEAM");
    mWindow.SetCursor(beam); // the window's cursor before the pointer comes
    mA->SetCursor(sizing);
    EXPECT_EQ(beam, mWindow.mCursors.back()) << "set away from the pointer: nothing shown yet";

    Move(25, 25);
    EXPECT_EQ(sizing, mWindow.mCursors.back());
    Move(150, 50); // over "b", which has no cursor of its own
    EXPECT_EQ(beam, mWindow.mCursors.back());

    // A press on "a" captures the pointer: leaving keeps its cursor, the release away restores.
    Move(25, 25);
    Press(25, 25);
    Move(150, 50);
    EXPECT_EQ(sizing, mWindow.mCursors.back());
    Release(150, 50);
    EXPECT_EQ(beam, mWindow.mCursors.back());

    // Changing the cursor while the pointer is over the control shows it at once.
    Move(25, 25);
    mA->SetCursor(beam);
    EXPECT_EQ(beam, mWindow.mCursors.back());
    mA->SetCursor(sizing);
    Move(150, 50);
    EXPECT_EQ(beam, mWindow.mCursors.back());
}

} // namespace
