/*
 * Tests a tooltip under a hovered panel. SetUp gives the panel its "Help" text through a string
 * table, reads a skin with a panel and a 120 by 18 tip, sets the clock to 100000 and clears the
 * shared last-dismissal time. The tests then drive the clock with Advance and Skip and check how a
 * tip moves from kWaiting to kShown to kInactive. A tip that appears and is then dismissed records
 * the dismissal time, and a tip activated within 49 ms of it shows at once. The hook test also
 * sets the control base's global popup hook and resets it to null before it ends.
 */
#include "QZFramework/Controls/ToolTip.h"

#include "SkinnedWidgetFixture.h"

namespace {

using QZ::LControl;
using QZ::LToolTip;
using QZ::RCPtr;
using QZ::String;
using QZTest::At;

// A tip made under a hovered control the way the control base makes it.
class ToolTip : public QZTest::SkinnedWidgetTest
{
protected:
    void SetUp() override
    {
        // The hovered control's tooltip text, as its string table gives it.
        mFactory->ParseStrings(String(QZTest::StringTables("Framework.Panel|hovered", "TOOLTIP", 1033, "Help").c_str()), 1033);
        ReadSkin(At("Framework.Panel", "hovered", 50, 50, 100, 40) + "</SubControl>" +
                 At("Framework.ToolTip", "toolTip", 0, 0, 120, 18) + "</SubControl>");
        mHovered = Make<LControl>("hovered");
        SetClock(100000);
        // The dismissal time is static and outlives each test. Resetting it to 0 with the clock at
        // 100000 puts the last dismissal far outside the 49 ms window, so a first tip always
        // waits.
        LToolTip::LastDismissalTime() = 0;
    }
    RCPtr<LToolTip> NewTip()
    {
        // The tip is made as a child of the hovered control, so dismissing it queues it for
        // removal from mHovered.
        RCPtr<LToolTip> tip = Make<LToolTip>("toolTip", mHovered.Get());
        tip->SetText(String("Help"));
        return tip;
    }
    // Ticks the idle clock in steps of 10 ms until `until` ms after now.
    void TickFor(std::uint32_t until)
    {
        for (std::uint32_t passed = 0; passed < until; passed += 10)
            Advance(10);
    }

    RCPtr<LControl> mHovered;
};

TEST_F(ToolTip, AppearsAfterTheDelayAndGoesAfterItsTime)
{
    RCPtr<LToolTip> tip = NewTip();
    EXPECT_FALSE(tip->IsVisible(false)); // created hidden
    EXPECT_TRUE(tip->IsNotFocusable());
    EXPECT_EQ(0, tip->Activate());
    EXPECT_EQ(LToolTip::kWaiting, tip->GetState());
    const struct
    {
        std::uint32_t step; // ms
        int state;
        bool visible;
    } steps[] = {
        {500, LToolTip::kWaiting, false}, // exactly 500 ms: still waiting
        {1, LToolTip::kShown, true},      // the first tick after 500 ms
        {5000, LToolTip::kShown, true},   // exactly 5000 ms shown
        {1, LToolTip::kInactive, false},  // gone at the first tick after
    };
    // The steps add up: the tip is checked 500, 501, 5501 and 5502 ms after activation.
    for (const auto& step : steps)
    {
        Advance(step.step);
        EXPECT_EQ(step.state, tip->GetState()) << mApp->GetMillisecondCounter();
        EXPECT_EQ(step.visible, tip->IsVisible(false)) << mApp->GetMillisecondCounter();
    }
    // A finished tip leaves its parent, asks for no more idle time and stamps the dismissal with
    // the current clock.
    EXPECT_TRUE(mHovered->IsPendingRemoval(tip.Get())); // out of its parent
    EXPECT_EQ(0, tip->GetIdleRequests());
    EXPECT_EQ(mApp->GetMillisecondCounter(), LToolTip::LastDismissalTime());
}

TEST_F(ToolTip, FollowingTipShowsAtOnceWithin49Milliseconds)
{
    const struct
    {
        std::int64_t gap;
        int state;
    } cases[] = {{0, LToolTip::kShown}, {49, LToolTip::kShown}, {50, LToolTip::kWaiting}};
    // For a gap of 49 ms the second tip shows without waiting. At 50 ms it is back to kWaiting,
    // since the first tip's dismissal is then too old.
    for (const auto& c : cases)
    {
        RCPtr<LToolTip> first = NewTip();
        first->Activate();
        Advance(501);
        ASSERT_TRUE(first->IsVisible(false));
        first->Dismiss();
        Skip(static_cast<std::uint32_t>(c.gap));
        RCPtr<LToolTip> second = NewTip();
        second->Activate();
        EXPECT_EQ(c.state, second->GetState()) << c.gap;
        EXPECT_EQ(c.state == LToolTip::kShown, second->IsVisible(false)) << c.gap;
        second->Dismiss();
        // Puts 1000 ms after the second tip's dismissal, far beyond the 49 ms window, before the
        // next case starts.
        Skip(1000);
        Advance(10);
    }
}

TEST_F(ToolTip, DismissingAHiddenTipKeepsTheNextOneWaiting)
{
    RCPtr<LToolTip> first = NewTip();
    first->Activate();
    Advance(100);
    // A tip dismissed before it appeared leaves the dismissal time at 0, so the next tip gets no
    // instant show.
    first->Dismiss(); // never shown
    EXPECT_EQ(0u, LToolTip::LastDismissalTime());
    RCPtr<LToolTip> second = NewTip();
    second->Activate();
    EXPECT_EQ(LToolTip::kWaiting, second->GetState());
}

TEST_F(ToolTip, WidthBoundedByTheWindowAndHitTestingStopsAtTheTip)
{
    RCPtr<LToolTip> tip = NewTip();
    LControl* tipControl = tip.Get();
    tip->Activate();
    // The tip's largest layout width is 392, which is 400 less 8.
    EXPECT_EQ(400 - 8, tipControl->GetLayout()->mMaxSize[0].mAbs);
    // The points x 0, 60 and 119 at y 9 cover the whole 120 by 18 tip, and none of them lets hit
    // testing pass through it.
    for (int x : {0, 60, 119})
        EXPECT_FALSE(tip->IsTransparentAt(QZ::PointT<int>(x, 9)));
}

TEST_F(ToolTip, TheControlBaseHookMakesAndDismissesTheTip)
{
    LToolTip::InstallHook();
    EXPECT_EQ(&LToolTip::ShowFor, QZ::LControl::GetPopupHooks().showToolTip);
    EXPECT_STREQ("Help", mHovered->GetToolTipText().GetCString());
    // ShowFor with true makes a tip named "toolTip" under the control, holding the control's
    // tooltip text. With false it dismisses that tip.
    EXPECT_EQ(0, LToolTip::ShowFor(*mHovered, true, QZ::PointT<double>(60, 60)));
    RCPtr<LToolTip> tip(dynamic_cast<LToolTip*>(mHovered->FindChildByName(String("toolTip")).Get()));
    ASSERT_TRUE(tip);
    EXPECT_STREQ("Help", tip->GetText().GetCString());
    EXPECT_EQ(LToolTip::kWaiting, tip->GetState());
    EXPECT_EQ(0, LToolTip::ShowFor(*mHovered, false, QZ::PointT<double>()));
    EXPECT_EQ(LToolTip::kInactive, tip->GetState());
    EXPECT_TRUE(mHovered->IsPendingRemoval(tip.Get()));

    // A control without tooltip text shows none.
    QZTest::AssertionRecorder asserts;
    // Root has no tooltip text, so ShowFor fires the no-text assertion, still returns 0 and makes
    // no child.
    EXPECT_EQ(0, LToolTip::ShowFor(*Root(), true, QZ::PointT<double>()));
    EXPECT_TRUE(asserts.Fired(QZ::ToolTipTexts::kSourcePath, QZ::ToolTipTexts::kLineNoText));
    EXPECT_FALSE(Root()->FindChildByName(String("toolTip")));
    // The hook is global, so it is cleared here to keep it out of later tests.
    QZ::LControl::GetPopupHooks().showToolTip = nullptr;
}

TEST_F(ToolTip, DismissWithoutParentIsReported)
{
    RCPtr<QZ::IControl> made;
    // Passing a null parent gives a tip that belongs to no control.
    mFactory->CreateControl(made, mFactory->FindControlDescriptor(String("toolTip")), nullptr);
    RCPtr<LToolTip> orphan(dynamic_cast<LToolTip*>(made.Get()));
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(0, orphan->Dismiss());
    EXPECT_TRUE(asserts.Fired(QZ::ToolTipTexts::kSourcePath, QZ::ToolTipTexts::kLineNoParent));
}

} // namespace
