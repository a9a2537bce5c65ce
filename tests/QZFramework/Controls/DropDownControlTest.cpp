/*
 * Tests a drop-down control inside a root window, and the placement arithmetic behind it.
 * TestDropDown opens and closes its part by showing or hiding a child named "part", so
 * IsDropDownOpen reads that child's visibility. The fixture makes the drop-down the root control
 * of a root window on a fake 400 x 300 OS window, because focus moves only inside a window. Press
 * replays focus, mouse-down and the condition change in that order. The placement tests call
 * DropDownPlacement::Choose and KeepInsideWidth directly with worked numbers.
 */
#include "QZFramework/Controls/DropDownControl.h"

#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "QZFramework/ControlBase/RootWindow.h"

#include "../ControlBase/ControlFixture.h"
#include "AssertionRecorder.h"
#include "FakeWindowOSServices.h"
#include "RootWindowTestApplication.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using QZ::DropDownPlacement;
using QZ::LConditionsParam;
using QZ::LControl;
using QZ::RCPtr;

// A drop-down whose part is a plain child control named "part".
class TestDropDown : public QZ::LDropDownControl
{
public:
    TestDropDown(LControl* parent, const QZ::String& name)
        : LDropDownControl(parent, name)
    {
    }
    bool IsDropDownOpen() override
    {
        // Open means the "part" child exists and is visible.
        const RCPtr<LControl> part = FindChildByName(QZ::String("part"));
        return part && part->IsVisible(false);
    }
    // Shows or hides the part, counts every call and always answers 0.
    QZ::QZRESULT ShowDropDown(bool show) override
    {
        const RCPtr<LControl> part = FindChildByName(QZ::String("part"));
        if (part)
            part->SetVisible(show);
        ++mShowCalls;
        return 0;
    }
    int mShowCalls = 0;
};

struct DropDownTest : ::testing::Test
{
    void SetUp() override
    {
        RCPtr<QZ::IControl> made;
        QZ::CreateControlT<TestDropDown>(made, nullptr, QZTest::SizedDescriptor("drop", 100, 20));
        mDrop = RCPtr<TestDropDown>(dynamic_cast<TestDropDown*>(made.Get()));
        // Made focusable so that Press can give it the focus.
        mDrop->SetNotFocusable(false);
        mPart = QZTest::Create(QZTest::SizedDescriptor("part", 100, 80), mDrop.Get());
        mPart->SetVisible(false);
        // Focus moves only inside a window: the drop-down is the root control of one.
        mRoot->AttachDistributor(RCPtr<QZ::LNotificationDistributor>(mRoot.Get()));
        mRoot->AdjustContainedRefCount(1);
        // Also listed among the application's root windows; TearDown clears the list.
        mApp.mRootWindows.push_back(mRoot.Get());
        mRoot->SetRootControl(RCPtr<LControl>(mDrop.Get()));
    }

    // What the control base does for a left press on the drop-down: focus, "NID_MOUSE_DOWN", then
    // the left-button-down condition.
    void Press()
    {
        mDrop->SetFocus();
        mDrop->DistributeNotification(QZ::LNotification::Create(QZ::NID_MOUSE_DOWN));
        // The condition values are passed as they are; the comment above calls this the
        // left-button-down condition.
        mDrop->OnConditionsChanged(RCPtr<LConditionsParam>(new LConditionsParam(0x400, 0x410, 5, 5)));
    }

    void TearDown() override
    {
        // Detaches the drop-down first, while the root window is still listed.
        mRoot->SetRootControl(RCPtr<LControl>());
        mApp.mRootWindows.clear();
    }

    QZTest::RootWindowTestApplication mApp;
    QZTest::FakeWindowOSServices mWindow{400, 300};
    // Declared after mWindow, so the window it points to is built first and destroyed last.
    RCPtr<QZ::LRootWindow> mRoot{new QZ::LRootWindow(RCPtr<QZ::LRenderer>(), &mWindow)};
    RCPtr<TestDropDown> mDrop;
    RCPtr<LControl> mPart;
};

TEST_F(DropDownTest, APressOpensAndTheNextPressClosesWithoutReopening)
{
    Press();
    EXPECT_TRUE(mDrop->IsDropDownOpen());

    // The open part holds the focus; a press on the control takes it back and closes the part.
    mPart->SetNotFocusable(false);
    mPart->SetFocus();
    Press();
    EXPECT_FALSE(mDrop->IsDropDownOpen());
    // The closing press is flagged as a close by focus, which keeps that same press from opening
    // the part again.
    EXPECT_TRUE(mDrop->WasClosedByFocus());

    // The press after that opens it again.
    Press();
    EXPECT_TRUE(mDrop->IsDropDownOpen());
}

TEST_F(DropDownTest, OnlyTheRisingLeftButtonOpensAndLosingTheFocusCloses)
{
    // Two condition changes other than the one Press sends must leave the part closed.
    mDrop->OnConditionsChanged(RCPtr<LConditionsParam>(new LConditionsParam(0x410, 0x411, 5, 5)));
    EXPECT_FALSE(mDrop->IsDropDownOpen());
    mDrop->OnConditionsChanged(RCPtr<LConditionsParam>(new LConditionsParam(0x400, 0x401, 5, 5)));
    EXPECT_FALSE(mDrop->IsDropDownOpen());
    Press();
    EXPECT_TRUE(mDrop->IsDropDownOpen());
    mDrop->OnFocusLost();
    EXPECT_FALSE(mDrop->IsDropDownOpen());
}

TEST_F(DropDownTest, APressOnAControlThatCannotTakeTheFocusIsReported)
{
    QZTest::AssertionRecorder asserts;
    mDrop->SetNotFocusable(true);
    mDrop->DistributeNotification(QZ::LNotification::Create(QZ::NID_MOUSE_DOWN));
    EXPECT_TRUE(asserts.Fired(QZ::DropDownControlTexts::kSourcePath, QZ::DropDownControlTexts::kLineNotFocusable));
}

TEST(DropDownPlacementTest, SideAndHeightFromTheRoomAboveAndBelow)
{
    // A window 600 high; the control is 20 high, so below = 600 - (top + 20) - 5, above = top - 5.
    struct Case
    {
        const char* name;
        double top;
        double full;
        double skinMaximum;
        bool liveMaximum;
        bool below;
        double available;
        double maximum;
        double height;
    };
    // Worked case: top 290 gives below = 600 - 310 - 5 = 285 and above = 290 - 5 = 285. A full
    // height of 400 fits neither side, the tie goes below, and the height is cut to 285.
    const std::vector<Case> cases = {
        {"fits below, more room above", 400, 100, 0, false, true, 175, 0, 100},
        {"fits above only", 400, 300, 0, false, false, 395, 0, 300},
        {"fits nowhere: the larger side, limited", 400, 500, 0, false, false, 395, 395, 395},
        {"fits nowhere, a tie: below", 290, 400, 0, false, true, 285, 285, 285},
        {"live maximum: skin maximum fits above only", 400, 100, 200, true, false, 395, 200, 100},
        {"no live maximum: skin maximum does not choose", 400, 100, 200, false, true, 175, 175, 100},
        {"live maximum fitting nowhere: by the items", 400, 100, 500, true, true, 175, 175, 100},
        {"live maximum fitting below", 100, 300, 150, true, true, 475, 150, 300},
    };
    for (const Case& c : cases)
    {
        const DropDownPlacement p = DropDownPlacement::Choose(c.top, 20, 600, c.full, c.skinMaximum, c.liveMaximum);
        EXPECT_EQ(c.below, p.mBelow) << c.name;
        EXPECT_DOUBLE_EQ(c.available, p.mAvailable) << c.name;
        EXPECT_DOUBLE_EQ(c.maximum, p.mMaximumHeight) << c.name;
        EXPECT_DOUBLE_EQ(c.height, p.mHeight) << c.name;
    }
}

TEST(DropDownPlacementTest, PanelsStayInsideTheWindowWidth)
{
    // A panel that fits stays put. At x 300 a 200-wide panel runs past 400, so it moves to 200. A
    // panel wider than the window goes to 0.
    EXPECT_DOUBLE_EQ(10, QZ::KeepInsideWidth(10, 100, 400));
    EXPECT_DOUBLE_EQ(200, QZ::KeepInsideWidth(300, 200, 400));
    EXPECT_DOUBLE_EQ(0, QZ::KeepInsideWidth(50, 500, 400));
}

} // namespace
